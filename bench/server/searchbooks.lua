-- wrk script: POST /api/searchbooks as the search tab sends it: words that occur in titles and
-- authors of the demo catalogue (SEARCH_WORDS=rare adds words that match nothing, which must
-- look at every row), first pages and later pages.
local common = { "الاسلام", "المختصر", "الفقه", "شرح", "الرسالة", "تاريخ", "النحو", "البغدادي", "الادب", "الكوفي", "الفوائد", "في" }
local rare = { "لا يوجد", "zzzz", "مخطوطة نادرة" }
local words = common
if os.getenv("SEARCH_WORDS") == "rare" then words = rare end

local function encode(s)
  return (s:gsub("[^%w%-_%.~]", function(c) return string.format("%%%02X", string.byte(c)) end))
end

wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Accept"] = "application/json"

request = function()
  local word = words[math.random(#words)]
  local lastID = math.random(2) == 2 and math.random(90000) or 0
  return wrk.format(nil, "/api/searchbooks", nil, "search=" .. encode(word) .. "&limit=20&lastID=" .. lastID)
end
