-- wrk script: POST /api/viewbooks as the book list sends it, over random subcategories, the
-- three orders and both kinds of page (first page, and a later page with cursors).
-- SUBCATEGORIES (environment) is the number of subcategories in the catalogue (ids 1..N).
local subcategories = tonumber(os.getenv("SUBCATEGORIES") or "100")
local orders = { "id", "id", "death_date", "created_at" }
local cursors = { death_date = { "300", "700", "1100", "معاصر" }, created_at = { "2021-06-01T00:00:00.000000Z", "2024-01-01T00:00:00.000000Z" } }

local function encode(s)
  return (s:gsub("[^%w%-_%.~]", function(c) return string.format("%%%02X", string.byte(c)) end))
end

wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Accept"] = "application/json"

request = function()
  local filter = orders[math.random(#orders)]
  local fields = "category_id=" .. math.random(subcategories) .. "&limit=20"
  local later = math.random(2) == 2
  if filter == "id" then
    fields = fields .. "&lastID=" .. (later and math.random(100000) or 0) .. "&filter=id&modern=" .. (math.random(5) == 1 and "1" or "0")
  else
    fields = fields .. "&lastID=" .. (later and math.random(100000) or 0) .. "&filter=" .. filter .. "&modern=0"
    if later then
      local list = cursors[filter]
      fields = fields .. "&cursor_value=" .. encode(list[math.random(#list)])
    end
  end
  return wrk.format(nil, "/api/viewbooks", nil, fields)
end
