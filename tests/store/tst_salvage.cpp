// Salvage: the intact frames of a damaged box's kept-aside bytes are found and put back.
#include "store/boxfile.h"
#include "store/boxsalvage.h"
#include "store/framecodec.h"

#include "storetestutil.h"

#include <algorithm>
#include <map>
#include <optional>

using namespace vell;
using namespace storetest;

namespace {

// A book record with an Arabic title, a fixed category, `count` set to i, and `favorite` true only
// for even i.
Value record(int i)
{
    const std::string n = std::to_string(i);
    return Value::map({{Value::text("title"), Value::text("كتاب " + n)},
                       {Value::text("category"), Value::text("History")},
                       {Value::text("count"), Value::integer(i)},
                       {Value::text("favorite"), Value::boolean(i % 2 == 0)}});
}

// Encodes one frame. An empty `value` passes a null pointer, which encodes a deletion. A failed
// append fails the test but still returns whatever bytes were written.
Bytes frameOf(const Key &key, const std::optional<Value> &value)
{
    std::string out, error;
    EXPECT_TRUE(FrameCodec::append(out, key, value ? &*value : nullptr, &error)) << error;
    return toBytes(out);
}

// One frame's write in file order. The index in the vector is the frame number that the damage
// test refers to.
struct Write {
    std::string key;
    std::optional<Value> value;  // none: a deletion
};

// Thirty book records, then one of them rewritten and one deleted.
std::vector<Write> thirtyRecordWrites()
{
    // Frames 0 to 29 put keys "0" to "29". Frame 30 rewrites "4" and frame 31 deletes "7", so 32
    // frames in all.
    std::vector<Write> writes;
    for (int i = 0; i < 30; ++i) writes.push_back({std::to_string(i), record(i)});
    writes.push_back({"4", record(104)});
    writes.push_back({"7", std::nullopt});
    return writes;
}

// The box as the writes leave it, one of them left out.
std::map<std::string, Value> modelWithout(const std::vector<Write> &writes, std::size_t skipped)
{
    // Replays the writes in order, where a deletion erases its key. Skipping index `skipped`
    // models the one frame whose bytes were damaged.
    std::map<std::string, Value> model;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (i == skipped) continue;
        if (writes[i].value)
            model[writes[i].key] = *writes[i].value;
        else
            model.erase(writes[i].key);
    }
    return model;
}

void expectHolds(const BoxFile &box, const std::map<std::string, Value> &model)
{
    // Equal counts plus one lookup per model key show that the box holds no extra keys. ASSERT
    // stops before the lookups on a mismatch.
    ASSERT_EQ(box.count(), model.size());
    for (const auto &[key, value] : model) EXPECT_EQ(box.get(Key::text(key)), value) << key;
}

}  // namespace

TEST(BoxSalvage, FindsTheIntactFramesAroundDamage)
{
    const Bytes a = frameOf(Key::text("a"), Value::text("first"));
    Bytes b = frameOf(Key::text("b"), record(2));
    // One flipped bit in the middle of b, so its checksum no longer holds and the whole frame is
    // unreadable.
    b[b.size() / 2] ^= 0x10;
    const Bytes c = frameOf(Key::integer(7), std::nullopt);
    // A checksum that holds over content that cannot be read (value type 13).
    Bytes undecodable{0, 0, 0, 0, 1, 1, 'x', 13};
    // The length field counts the four checksum bytes appended below, so it is 8 + 4 = 12.
    undecodable[0] = static_cast<std::uint8_t>(undecodable.size() + 4);
    const std::uint32_t crc = FrameCodec::checksum(undecodable.data(), undecodable.size());
    // The checksum is appended low byte first, after the bytes it covers.
    for (int i = 0; i < 4; ++i) undecodable.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    const Bytes d = frameOf(Key::text("d"), Value::integer(4));
    const Bytes e = frameOf(Key::text("e"), record(5));

    Bytes bytes{0xFF, 0x00, 0x13, 0x37, 0x00};
    const auto add = [&](const Bytes &part) {
        const std::uint64_t at = bytes.size();
        bytes.insert(bytes.end(), part.begin(), part.end());
        return at;
    };
    const auto aAt = add(a), bAt = add(b), cAt = add(c), uAt = add(undecodable), dAt = add(d);
    // Only the first 9 bytes of e are written, so the scan hits the end of the data inside a
    // frame.
    const auto eAt = add(Bytes(e.begin(), e.begin() + 9));  // the file ends inside it

    const FoundFrames found = BoxSalvage::findFrames(bytes.data(), bytes.size());
    ASSERT_EQ(found.frames.size(), 3u);
    EXPECT_EQ(found.frames[0].offset, aAt);
    EXPECT_EQ(found.frames[0].value, Value::text("first"));
    EXPECT_EQ(found.frames[1].offset, cAt);
    EXPECT_TRUE(found.frames[1].deletion);
    EXPECT_EQ(found.frames[1].key, Key::integer(7));
    EXPECT_EQ(found.frames[2].offset, dAt);
    EXPECT_EQ(found.frames[2].value, Value::integer(4));

    struct Span {
        std::uint64_t offset, length;
    };
    // Expected unreadable spans are the leading junk (offset 0, length aAt), all of b, all of the
    // undecodable frame, and the 9 truncated bytes of e. Only a, c and d are found as frames.
    const Span expected[] = {{0, aAt}, {bAt, b.size()}, {uAt, undecodable.size()}, {eAt, 9}};
    ASSERT_EQ(found.unreadable.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found.unreadable[i].offset, expected[i].offset);
        EXPECT_EQ(found.unreadable[i].length, expected[i].length);
        EXPECT_FALSE(found.unreadable[i].reason.empty());
    }
    // The undecodable frame passes its checksum, so its reason must tell it apart from a checksum
    // failure.
    EXPECT_NE(found.unreadable[2].reason.find("cannot be read"), std::string::npos);
}

TEST(BoxSalvage, AFlippedBitAnywhereLosesOnlyItsOwnFrame)
{
    const std::vector<Write> writes = thirtyRecordWrites();
    std::vector<Bytes> frames;
    for (const auto &w : writes) frames.push_back(frameOf(Key::text(w.key), w.value));

    // (frame, byte in it): the length field, the key, the value, the checksum; the first
    // frame, one in the middle, the last record, the rewrite and the deletion.
    struct Damage {
        std::size_t frame;
        std::size_t byte;  // SIZE_MAX: the last byte
    };
    // With 32 frames, index 29 is the last record, 30 the rewrite of "4" and 31 the deletion of
    // "7".
    const Damage damages[] = {{0, 0}, {0, 3}, {3, 5}, {15, 40}, {16, SIZE_MAX}, {29, 20}, {30, 2}, {31, 6}};
    for (const auto &damage : damages) {
        const std::size_t byteInFrame = damage.byte == SIZE_MAX ? frames[damage.frame].size() - 1 : damage.byte;
        SCOPED_TRACE("frame " + std::to_string(damage.frame) + ", byte " + std::to_string(byteInFrame));
        TempDir dir;
        Bytes file;
        std::size_t damagedAt = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The absolute file offset of the damaged byte, taken before frame `damage.frame` is
            // appended.
            if (i == damage.frame) damagedAt = file.size() + byteInFrame;
            file.insert(file.end(), frames[i].begin(), frames[i].end());
        }
        // The bit chosen is the offset modulo 8, so different cases flip different bits.
        file[damagedAt] ^= static_cast<std::uint8_t>(1u << (damagedAt % 8));
        writeFile(dir / "mybooks.vell", file);

        std::string error;
        {
            // The program opens it: the damaged frame and everything after it are set aside.
            auto box = BoxFile::open(dir.path(), "mybooks", &error);
            ASSERT_TRUE(box) << error;
            ASSERT_TRUE(box->recovery().happened);
        }

        SalvageReport report;
        ASSERT_TRUE(BoxSalvage::salvage(dir.path(), "mybooks", report, &error)) << error;
        ASSERT_EQ(report.files.size(), 1u);
        const auto &kept = report.files[0];
        // Only the frames after the damaged one are intact. For example, damage in frame 15 leaves
        // 32 - 15 - 1 = 16.
        EXPECT_EQ(kept.frames, frames.size() - damage.frame - 1);
        ASSERT_EQ(kept.unreadable.size(), 1u);
        // The kept-aside bytes start at the damaged frame, so its unreadable span begins at offset
        // 0 and covers exactly that frame.
        EXPECT_EQ(kept.unreadable[0].offset, 0u);
        EXPECT_EQ(kept.unreadable[0].length, frames[damage.frame].size());
        EXPECT_FALSE(std::filesystem::exists(kept.path));
        EXPECT_TRUE(std::filesystem::exists(kept.movedTo));
        // After salvage the kept-aside file is renamed to a name starting
        // "mybooks.vell.salvaged-", so it is no longer at its old path.
        EXPECT_EQ(kept.movedTo.filename().string().rfind("mybooks.vell.salvaged-", 0), 0u);

        // Every record after the damage is back; only the damaged frame's write is missing.
        auto box = BoxFile::open(dir.path(), "mybooks", &error);
        ASSERT_TRUE(box) << error;
        EXPECT_FALSE(box->recovery().happened);
        expectHolds(*box, modelWithout(writes, damage.frame));
        // Every key put after the damage must be reported as restored. Key "7" is skipped because
        // frame 31 deletes it again.
        for (std::size_t i = damage.frame + 1; i < 30; ++i)
            if (i != 7) EXPECT_NE(std::find(report.restored.begin(), report.restored.end(), Key::text(std::to_string(i))),
                      report.restored.end())
                << i;

        // Record 7 is deleted by the last frame: a deletion to re-apply when it was in the box.
        const bool sevenWasBack = damage.frame > 7 && damage.frame < 31;
        // If damage.frame > 7, the put of "7" was already in the box, and the deletion must be
        // re-applied unless frame 31 itself was damaged. For example, frame 15 gives {"7"}, frame
        // 3 gives nothing (put and deletion are both salvaged) and frame 31 gives nothing.
        EXPECT_EQ(report.deleted, sevenWasBack ? std::vector<Key>{Key::text("7")} : std::vector<Key>{});

        // Salvaged once: a second salvage finds nothing to apply.
        SalvageReport again;
        // The salvaged file has been renamed away from the kept-aside name, so this overload on
        // the open box finds no files.
        ASSERT_TRUE(BoxSalvage::salvage(*box, again, &error)) << error;
        EXPECT_TRUE(again.files.empty());
        EXPECT_TRUE(again.restored.empty());
    }
}

TEST(BoxSalvage, KeptAsideFilesAreAppliedOldestFirst)
{
    TempDir dir;
    writeFile(dir / "mybooks.vell.damaged-20260101T000000Z-2", frameOf(Key::text("k"), Value::text("third")));
    writeFile(dir / "mybooks.vell.damaged-20260101T000000Z", frameOf(Key::text("k"), Value::text("second")));
    writeFile(dir / "mybooks.vell.damaged-20250101T000000Z", frameOf(Key::text("k"), Value::text("first")));
    // A put of a null value, which is not the same as the deletion in the next file.
    writeFile(dir / "mybooks.vell.damaged-20250101T000000Z-10", frameOf(Key::text("gone"), Value::null()));
    writeFile(dir / "mybooks.vell.damaged-20250101T000000Z-11", frameOf(Key::text("gone"), std::nullopt));
    // A kept-aside file of another box. It must be neither applied nor moved.
    writeFile(dir / "settings.vell.damaged-20270101T000000Z", frameOf(Key::text("k"), Value::text("other box")));

    std::string error;
    SalvageReport report;
    ASSERT_TRUE(BoxSalvage::salvage(dir.path(), "mybooks", report, &error)) << error;
    // Files sort by time, and a bare name comes before its "-N" suffixes. So files[0] is the 2025
    // base, [1] is -10, [2] is -11, [3] is the 2026 base and [4] is 2026 -2.
    ASSERT_EQ(report.files.size(), 5u);
    EXPECT_EQ(report.files[1].path.filename(), "mybooks.vell.damaged-20250101T000000Z-10");
    EXPECT_EQ(report.files[4].path.filename(), "mybooks.vell.damaged-20260101T000000Z-2");
    EXPECT_EQ(report.restored, std::vector<Key>{Key::text("k")});
    EXPECT_TRUE(report.deleted.empty());  // "gone" was put and deleted again: no change in the end
    // The one key left as it was is "gone", which was put and then deleted.
    EXPECT_EQ(report.unchanged, 1u);
    EXPECT_EQ(report.unreadableBytes(), 0u);

    auto box = BoxFile::open(dir.path(), "mybooks", &error);
    ASSERT_TRUE(box) << error;
    EXPECT_EQ(box->count(), 1u);
    EXPECT_EQ(box->get(Key::text("k")), Value::text("third"));
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.vell.damaged-20270101T000000Z"));
}
