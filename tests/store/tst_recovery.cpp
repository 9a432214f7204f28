// Opening damaged boxes: recovery of a damaged tail, undecodable frames, leftover compaction files.
#include "store/framecodec.h"
#include "store/boxfile.h"

#include "storetestutil.h"

#include <regex>

using namespace vell;
using namespace storetest;

namespace {

// Builds one encoded frame; the recovery tests join such frames into a box file's bytes.
Bytes frameOf(const Key &key, const Value &value)
{
    std::string out, error;
    EXPECT_TRUE(FrameCodec::append(out, key, &value, &error)) << error;
    return toBytes(out);
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kFirst = frameOf(Key::text("theme_mode"), Value::text("dark"));
const Bytes kSecond = frameOf(Key::integer(7), Value::text("ab"));
// The last frame holds a map with non-ASCII text, so damage anywhere in it hits a frame longer and
// richer than the first two.
const Bytes kLast = frameOf(Key::text("42"), Value::map({{Value::text("title"), Value::text("كتاب")},
                                                         {Value::text("count"), Value::integer(3)},
                                                         {Value::text("favorite"), Value::boolean(true)}}));

// Opens the box and checks it holds the first two frames only and kept `dropped` aside.
void expectRecovered(const TempDir &dir, const Bytes &dropped)
{
    std::string error;
    auto box = BoxFile::open(dir.path(), "books", &error);
    ASSERT_TRUE(box) << error;
    EXPECT_EQ(box->count(), 2u);
    EXPECT_EQ(box->get(Key::text("theme_mode")), Value::text("dark"));
    EXPECT_EQ(box->get(Key::integer(7)), Value::text("ab"));
    EXPECT_FALSE(box->contains(Key::text("42")));
    // Recovery truncates the box file on disk to the two good frames, not just the view in memory.
    EXPECT_EQ(readFile(dir / "books.vell"), concat({kFirst, kSecond}));
    EXPECT_TRUE(box->recovery().happened);
    // The recovery offset is where the good frames end, the start of the dropped bytes.
    EXPECT_EQ(box->recovery().offset, kFirst.size() + kSecond.size());

    const auto side = filesStartingWith(dir.path(), "books.vell.damaged-");
    ASSERT_EQ(side.size(), 1u);
    EXPECT_EQ(side[0], box->recovery().keptAside);
    // The side file's name is the box file's name with a suffix of 8 digits, a "T", 6 digits and a
    // "Z".
    EXPECT_TRUE(std::regex_match(side[0].filename().string(), std::regex(R"(books\.vell\.damaged-\d{8}T\d{6}Z)")));
    EXPECT_EQ(readFile(side[0]), dropped);
    // Removing the side file keeps the next round's check that exactly one side file exists.
    std::filesystem::remove(side[0]);
}

}  // namespace

TEST(BoxRecovery, ACutAtAnyByteOfTheLastFrameKeepsEveryEarlierFrame)
{
    TempDir dir;
    const Bytes whole = concat({kFirst, kSecond, kLast});
    const std::size_t lastStart = kFirst.size() + kSecond.size();
    // Every cut keeps at least one byte of the last frame and removes at least one, so each
    // partial length is tried.
    for (std::size_t cut = lastStart + 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        writeFile(dir / "books.vell", Bytes(whole.begin(), whole.begin() + cut));
        // Every round rewrites the full cut file, because the previous open truncated it to the
        // good frames.
        expectRecovered(dir, Bytes(whole.begin() + lastStart, whole.begin() + cut));
    }

    // The cut file now opens cleanly and takes new writes after its last good frame.
    std::string error;
    auto box = BoxFile::open(dir.path(), "books", &error);
    ASSERT_TRUE(box) << error;
    EXPECT_FALSE(box->recovery().happened);
    ASSERT_TRUE(box->put(Key::text("42"), Value::boolean(false), &error));
    // Closes the box so that the reopening below reads back what was written.
    box.reset();
    box = BoxFile::open(dir.path(), "books", &error);
    EXPECT_EQ(box->count(), 3u);
    EXPECT_EQ(box->get(Key::text("42")), Value::boolean(false));
}

TEST(BoxRecovery, AFlippedBitDropsItsFrameAndAllAfterIntoTheSideFile)
{
    TempDir dir;
    const std::size_t damagedStart = kFirst.size() + kSecond.size();
    const Bytes after = frameOf(Key::text("later"), Value::integer(1));
    const Bytes whole = concat({kFirst, kSecond, kLast, after});
    // One bit in every byte of the third frame (length field, key, value and checksum),
    // a different bit position from byte to byte.
    for (std::size_t byte = damagedStart; byte < damagedStart + kLast.size(); ++byte) {
        // The bit position cycles with the byte index, so all eight bit positions get used across
        // the frame.
        const int bit = static_cast<int>(byte % 8);
        SCOPED_TRACE(std::to_string(byte) + ":" + std::to_string(bit));
        Bytes damaged = whole;
        damaged[byte] ^= static_cast<std::uint8_t>(1u << bit);
        writeFile(dir / "books.vell", damaged);
        // The intact frame after the damaged one is dropped as well: everything from the damaged
        // frame onward goes to the side file.
        expectRecovered(dir, Bytes(damaged.begin() + damagedStart, damaged.end()));
    }
}

TEST(BoxRecovery, AReadableChecksumOverUnreadableContentFailsTheOpenAndTouchesNothing)
{
    TempDir dir;
    // Value type 13 does not exist; the checksum is right.
    Bytes bad{1, 1, 'x', 13};
    const std::uint32_t length = static_cast<std::uint32_t>(bad.size() + 8);
    bad.insert(bad.begin(), {std::uint8_t(length), 0, 0, 0});
    const std::uint32_t crc = FrameCodec::checksum(bad.data(), bad.size());
    for (int i = 0; i < 4; ++i) bad.push_back(std::uint8_t(crc >> (8 * i)));
    // The stray bytes after the last frame would look like a damaged tail, but the open must stop
    // at the undecodable frame before reaching them.
    const Bytes whole = concat({kFirst, bad, kSecond, Bytes{1, 2, 3}});
    writeFile(dir / "books.vell", whole);

    // A second attempt shows the first failed open left nothing behind that changes the result.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        EXPECT_FALSE(BoxFile::open(dir.path(), "books", &error));
        EXPECT_NE(error.find((dir / "books.vell").string()), std::string::npos) << error;
        // The error names the offset where the unreadable frame starts, just after the first
        // frame.
        EXPECT_NE(error.find("offset " + std::to_string(kFirst.size())), std::string::npos) << error;
        EXPECT_EQ(readFile(dir / "books.vell"), whole);
        EXPECT_TRUE(filesStartingWith(dir.path(), "books.vell.damaged-").empty());
        EXPECT_FALSE(std::filesystem::exists(dir / "books.lock"));  // the failed open let go of it
    }
}

TEST(BoxRecovery, LeftoverCompactionFile)
{
    const Bytes oldBox = concat({kFirst, kSecond});
    // The compaction file holds only the second frame, so the count shows which file the box was
    // read from: 2 for the box file, 1 for the compaction file.
    const Bytes compacted = kSecond;
    {
        SCOPED_TRACE("beside a box file: deleted, the box file holds");
        TempDir dir;
        writeFile(dir / "books.vell", oldBox);
        writeFile(dir / "books.vellc", compacted);
        std::string error;
        auto box = BoxFile::open(dir.path(), "books", &error);
        ASSERT_TRUE(box) << error;
        EXPECT_EQ(box->count(), 2u);
        EXPECT_FALSE(std::filesystem::exists(dir / "books.vellc"));
        EXPECT_EQ(readFile(dir / "books.vell"), oldBox);
    }
    {
        SCOPED_TRACE("alone: it becomes the box file");
        TempDir dir;
        writeFile(dir / "books.vellc", compacted);
        std::string error;
        auto box = BoxFile::open(dir.path(), "books", &error);
        ASSERT_TRUE(box) << error;
        EXPECT_EQ(box->count(), 1u);
        EXPECT_EQ(box->get(Key::integer(7)), Value::text("ab"));
        EXPECT_FALSE(std::filesystem::exists(dir / "books.vellc"));
        EXPECT_EQ(readFile(dir / "books.vell"), compacted);
    }
}
