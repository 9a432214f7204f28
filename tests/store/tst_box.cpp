// An open box: writes, the deleted-entry counter, compaction, failed appends and the lock.
#include "store/boxfile.h"
#include "store/boxformat.h"
#include "store/boxlock.h"
#include "store/framecodec.h"

#include "storetestutil.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vell;
using namespace storetest;

namespace {

// Opens a box of that name in the temp folder. On failure it records a non-fatal expectation with
// the error text and returns the null pointer, so the calling test keeps running.
std::unique_ptr<BoxFile> openBox(const TempDir &dir, const std::string &name = "books")
{
    std::string error;
    auto box = BoxFile::open(dir.path(), name, &error);
    EXPECT_TRUE(box) << error;
    return box;
}

// Builds an eight-field text map shaped like a saved book record. i changes the title, url and
// path, so each number gives a distinct, comparable value.
Value bookRecord(int i)
{
    const std::string n = std::to_string(i);
    return Value::map({{Value::text("title"), Value::text("Title " + n)},
                       {Value::text("url"), Value::text("https://example.org/" + n + ".pdf")},
                       {Value::text("category"), Value::text("History")},
                       {Value::text("category2"), Value::text("Andalus")},
                       {Value::text("path"), Value::text("/home/u/Documents/Title " + n + ".pdf")},
                       {Value::text("author"), Value::text("")},
                       {Value::text("deathDate"), Value::text("0")},
                       {Value::text("savedAt"), Value::text("2024-05-01T10:00:00.000")}});
}

// Runs fn in a child process and returns its exit status (or -signal).
template <typename Fn>
int inChild(Fn fn)
{
    // fork copies the whole process, open boxes included, so the child acts as a second process on
    // the same files.
    const pid_t pid = fork();
    // _exit ends the child without running exit handlers or static destructors copied from the
    // parent. fn's result becomes the exit status, of which only the low 8 bits reach the parent.
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit gives its status, while death by a signal gives the signal number negated, so
    // it cannot be mistaken for an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace

// A put, a removal of the same key and a put under an integer key must leave exactly three frames,
// in that order, matching the bytes below.
TEST(BoxFile, WorkedExamplesAreWhatTheFileHolds)
{
    TempDir dir;
    auto box = openBox(dir, "a");
    std::string error;
    ASSERT_TRUE(box->put(Key::text("a"), Value::boolean(true), &error)) << error;
    ASSERT_TRUE(box->remove(Key::text("a"), &error)) << error;
    ASSERT_TRUE(box->put(Key::integer(7), Value::text("ab"), &error)) << error;
    EXPECT_EQ(readFile(dir / "a.vell"), hex("0D 00 00 00 01 01 61 03 01 6E 7F A5 87"
                                             "0B 00 00 00 01 01 61 3C 81 07 BD"
                                             "14 00 00 00 00 07 00 00 00 04 02 00 00 00 61 62 45 F3 4B 91"));
    box.reset();

    // And a file made of those bytes reads back as those values.
    writeFile(dir / "b.vell", hex("0D 00 00 00 01 01 61 03 01 6E 7F A5 87"
                                  "14 00 00 00 00 07 00 00 00 04 02 00 00 00 61 62 45 F3 4B 91"));
    // File b is file a without the removal frame, so both puts are live when it is opened.
    auto b = openBox(dir, "b");
    EXPECT_EQ(b->get(Key::text("a")), Value::boolean(true));
    EXPECT_EQ(b->get(Key::integer(7)), Value::text("ab"));
    b.reset();
    // File c holds only the put and the removal of "a". The removal cancels the put, leaving no
    // keys and one deleted entry.
    writeFile(dir / "c.vell", hex("0D 00 00 00 01 01 61 03 01 6E 7F A5 87 0B 00 00 00 01 01 61 3C 81 07 BD"));
    auto c = openBox(dir, "c");
    EXPECT_EQ(c->count(), 0u);
    EXPECT_EQ(c->deletedEntries(), 1u);
}

TEST(BoxFile, PutsDeletesAndTheCounterSurviveAReopen)
{
    TempDir dir;
    std::string error;
    {
        auto box = openBox(dir);
        EXPECT_TRUE(std::filesystem::exists(dir / "books.vell"));
        // Opening a new box creates its empty file straight away.
        EXPECT_EQ(std::filesystem::file_size(dir / "books.vell"), 0u);

        ASSERT_TRUE(box->put(Key::text("1"), bookRecord(1), &error)) << error;
        ASSERT_TRUE(box->put(Key::text("theme_mode"), Value::text("dark"), &error)) << error;
        const auto sizeAfterTwo = std::filesystem::file_size(dir / "books.vell");
        EXPECT_EQ(box->deletedEntries(), 0u);

        // Replacing appends a frame and counts one superseded entry.
        ASSERT_TRUE(box->put(Key::text("theme_mode"), Value::text("light"), &error)) << error;
        EXPECT_GT(std::filesystem::file_size(dir / "books.vell"), sizeAfterTwo);
        EXPECT_EQ(box->deletedEntries(), 1u);

        // Deleting an absent key writes nothing.
        const auto before = readFile(dir / "books.vell");
        // removed starts true so the test can see the call set it to false.
        bool removed = true;
        ASSERT_TRUE(box->remove(Key::text("missing"), &error, &removed)) << error;
        EXPECT_FALSE(removed);
        EXPECT_EQ(readFile(dir / "books.vell"), before);
        EXPECT_EQ(box->deletedEntries(), 1u);

        // A put followed by its removal counts one more deleted entry, bringing the total to 2
        // with the earlier replacement.
        ASSERT_TRUE(box->put(Key::text("gone"), Value::integer(5), &error));
        ASSERT_TRUE(box->remove(Key::text("gone"), &error, &removed));
        EXPECT_TRUE(removed);
        EXPECT_FALSE(box->contains(Key::text("gone")));
        EXPECT_EQ(box->deletedEntries(), 2u);
    }
    // On reopening, the index is rebuilt from the frames alone: two keys remain and the removed
    // key stays gone.
    auto box = openBox(dir);
    EXPECT_EQ(box->count(), 2u);
    EXPECT_EQ(box->get(Key::text("1")), bookRecord(1));
    EXPECT_EQ(box->get(Key::text("theme_mode")), Value::text("light"));
    EXPECT_FALSE(box->get(Key::text("gone")));
    EXPECT_EQ(box->deletedEntries(), 2u);  // counted again while reading the frames
}

TEST(BoxFile, KeysComeInStoreOrder)
{
    TempDir dir;
    auto box = openBox(dir);
    std::string error;
    // The text keys include two multi-byte UTF-8 sequences, to test order beyond ASCII.
    for (const char *k : {"9", "10", "b", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80", "a"})
        ASSERT_TRUE(box->put(Key::text(k), Value::null(), &error));
    ASSERT_TRUE(box->put(Key::integer(30), Value::null(), &error));
    ASSERT_TRUE(box->put(Key::integer(4), Value::null(), &error));
    // Integer keys come first in numeric order, 4 before 30. Text keys follow, compared as text,
    // so "10" precedes "9". The four-byte sequence is expected before the three-byte one although
    // its first byte is larger, so text order here is not plain byte order.
    const std::vector<Key> expected = {Key::integer(4), Key::integer(30), Key::text("10"), Key::text("9"),
                                       Key::text("a"), Key::text("b"), Key::text("\xF0\x9F\x98\x80"),
                                       Key::text("\xEF\xBF\xBD")};
    EXPECT_EQ(box->keys(), expected);
    ASSERT_TRUE(box->remove(Key::text("9"), &error));
    EXPECT_EQ(box->keys().size(), expected.size() - 1);
    // After "9" is removed, "a" moves to index 3, after 4, 30 and "10".
    EXPECT_EQ(box->keys()[3], Key::text("a"));
}

TEST(BoxFile, RefusedWritesChangeNothing)
{
    TempDir dir;
    auto box = openBox(dir);
    std::string error;
    ASSERT_TRUE(box->put(Key::text("keep"), Value::integer(1), &error));
    const auto before = readFile(dir / "books.vell");

    // A 256-byte key is one over the limit that the error names.
    EXPECT_FALSE(box->put(Key::text(std::string(256, 'x')), Value::integer(2), &error));
    EXPECT_NE(error.find("at most 255"), std::string::npos) << error;

    // A batch with one bad entry writes none of it.
    EXPECT_FALSE(box->putAll({{Key::text("fine"), Value::integer(3)}, {Key::text("bad"), Value::text("\xFF")}}, &error));
    // The file bytes, the count and the lookup together show the refused batch left no trace.
    EXPECT_EQ(readFile(dir / "books.vell"), before);
    EXPECT_EQ(box->count(), 1u);
    EXPECT_FALSE(box->contains(Key::text("fine")));
}

TEST(BoxFile, PutAllIsOneAppendOfOneFramePerKey)
{
    TempDir dir;
    auto box = openBox(dir);
    std::string error;
    // "a" appears twice in the batch. Each entry still gets its own frame, and the second "a"
    // supersedes the first, giving one deleted entry.
    ASSERT_TRUE(box->putAll({{Key::text("a"), Value::boolean(true)}, {Key::integer(7), Value::text("ab")},
                             {Key::text("a"), Value::boolean(true)}},
                            &error));
    EXPECT_EQ(readFile(dir / "books.vell"), hex("0D 00 00 00 01 01 61 03 01 6E 7F A5 87"
                                                 "14 00 00 00 00 07 00 00 00 04 02 00 00 00 61 62 45 F3 4B 91"
                                                 "0D 00 00 00 01 01 61 03 01 6E 7F A5 87"));
    EXPECT_EQ(box->deletedEntries(), 1u);
    std::vector<Key> removed;
    // Duplicate and absent keys are tolerated: "a" is removed and reported once, and "zz" is
    // skipped.
    ASSERT_TRUE(box->removeAll({Key::text("a"), Key::text("zz"), Key::text("a")}, &error, &removed));
    EXPECT_EQ(removed, std::vector<Key>{Key::text("a")});
    // The file grows by one removal frame only. The three put frames above (13, 20 and 13 bytes)
    // are followed by 11 bytes, the size of the removal frame in the first test.
    EXPECT_EQ(std::filesystem::file_size(dir / "books.vell"), 13u + 20u + 13u + 11u);
}

TEST(BoxFile, NamesAreLowerCasedAndMustBeFileNames)
{
    TempDir dir;
    {
        auto box = openBox(dir, "MyBooks");
        // The stored name is lower-cased, and both the data file and a lock file are created under
        // it.
        EXPECT_EQ(box->name(), "mybooks");
        EXPECT_TRUE(std::filesystem::exists(dir / "mybooks.vell"));
        EXPECT_TRUE(std::filesystem::exists(dir / "mybooks.lock"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "mybooks.lock"));  // closing deletes the lock file

    // Empty, dot, dot-dot and any name with a slash or backslash are refused, each with an error
    // text.
    for (const char *bad : {"", ".", "..", "../escape", "a/b", "a\\b"}) {
        std::string error;
        EXPECT_FALSE(BoxFile::open(dir.path(), bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    // The "../escape" attempt must not have created a file one folder up.
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape.vell"));

    // A root given with a trailing separator, and missing parents, are fine.
    std::string error;
    // The root ends in a separator and x/y does not exist yet; open creates the folders and joins
    // the path cleanly.
    auto nested = BoxFile::open((dir / "x/y/").string(), "settings", &error);
    ASSERT_TRUE(nested) << error;
    EXPECT_EQ(nested->path(), dir / "x" / "y" / "settings.vell");
}

TEST(BoxCompaction, RuleCountsSupersededFramesAgainstKeys)
{
    struct Case {
        std::uint64_t deleted, keys;
        bool compact;
    };
    // The rows bracket the rule: 60 deletions never compact, even with no keys, while 61 do. The
    // key count moves the edge to between 400 and 407 keys for 61 deletions, and between 666 and
    // 667 for 100. Both edges fall where deletions pass 15 percent of the keys (60 of 400, 61.05
    // of 407, 99.9 of 666, 100.05 of 667).
    const Case cases[] = {{61, 400, true}, {61, 407, false}, {60, 0, false}, {61, 0, true}, {100, 666, true}, {100, 667, false}};
    for (const auto &c : cases) EXPECT_EQ(BoxFile::shouldCompact(c.deleted, c.keys), c.compact) << c.deleted << "/" << c.keys;
}

TEST(BoxCompaction, SixtyOneRewritesCompactOverFourHundredKeysButNotFourHundredSeven)
{
    // The two key counts sit on either side of the compaction edge for 61 deletions checked above.
    for (const int keys : {400, 407}) {
        SCOPED_TRACE(keys);
        TempDir dir;
        auto box = openBox(dir);
        std::string error;
        for (int i = 0; i < keys; ++i) ASSERT_TRUE(box->put(Key::text(std::to_string(i)), bookRecord(i), &error));
        // Rewrite 61 records, spread over the file.
        for (int i = 0; i < 61; ++i)
            ASSERT_TRUE(box->put(Key::text(std::to_string(i * 3)), bookRecord(i * 3 + 1000), &error)) << error;

        const Bytes file = readFile(dir / "books.vell");
        const ScanResult scan = BoxScanner::scan(file.data(), file.size());
        EXPECT_EQ(scan.stop, ScanResult::Stop::End);
        EXPECT_EQ(scan.index.size(), static_cast<std::size_t>(keys));
        // With 400 keys the 61st rewrite triggers an automatic compaction, so no superseded frames
        // remain. With 407 keys it does not, and all 61 stay.
        EXPECT_EQ(scan.superseded(), keys == 400 ? 0u : 61u);
        EXPECT_EQ(box->deletedEntries(), keys == 400 ? 0u : 61u);
        // No compaction side file may be left behind, whether or not a compaction ran.
        EXPECT_FALSE(std::filesystem::exists(dir / "books.vellc"));
        // The box's own idea of its file size must match the bytes actually on disk.
        EXPECT_EQ(box->fileSize(), file.size());

        // Either way the content is whole, in memory and after a reopen.
        box.reset();
        box = openBox(dir);
        ASSERT_EQ(box->count(), static_cast<std::size_t>(keys));
        // Worked example: the rewrites cover keys 0, 3, ..., 180 with record numbers 1000, 1003,
        // ..., 1180. Key 3 therefore holds record 1003, while key 4 keeps its own.
        EXPECT_EQ(box->get(Key::text("3")), bookRecord(1003));
        EXPECT_EQ(box->get(Key::text("4")), bookRecord(4));
        // After reopening, the deleted count is recomputed from the frames and matches what was
        // kept in memory.
        EXPECT_EQ(box->deletedEntries(), keys == 400 ? 0u : 61u);
    }
}

TEST(BoxCompaction, KeepsCurrentFramesByteForByteInFileOrder)
{
    TempDir dir;
    auto box = openBox(dir);
    std::string error;
    // b is written twice, and c is put and then removed. After compaction only a, b's second value
    // and 7 remain, in the file order of their current frames.
    ASSERT_TRUE(box->put(Key::text("b"), Value::integer(1), &error));
    ASSERT_TRUE(box->put(Key::text("a"), Value::boolean(true), &error));
    ASSERT_TRUE(box->put(Key::text("b"), Value::integer(2), &error));
    ASSERT_TRUE(box->put(Key::integer(7), Value::text("ab"), &error));
    ASSERT_TRUE(box->put(Key::text("c"), Value::null(), &error));
    ASSERT_TRUE(box->remove(Key::text("c"), &error));
    ASSERT_TRUE(box->compact(&error)) << error;

    Bytes bFrame;
    {
        // The frame for b = 2 is made by writing it into a separate fresh box and reading that
        // file back. The expected bytes thus come from the same encoder rather than from a table.
        std::string one;
        const Value two = Value::integer(2);
        TempDir other;
        auto probe = openBox(other, "probe");
        ASSERT_TRUE(probe->put(Key::text("b"), two, &error));
        bFrame = readFile(other / "probe.vell");
    }
    // Expected file: a's frame, then b's new frame, then 7's frame. c and its removal are both
    // gone.
    Bytes expected = hex("0D 00 00 00 01 01 61 03 01 6E 7F A5 87");
    expected.insert(expected.end(), bFrame.begin(), bFrame.end());
    const Bytes seven = hex("14 00 00 00 00 07 00 00 00 04 02 00 00 00 61 62 45 F3 4B 91");
    expected.insert(expected.end(), seven.begin(), seven.end());
    EXPECT_EQ(readFile(dir / "books.vell"), expected);
    // After compaction nothing is counted as superseded.
    EXPECT_EQ(box->deletedEntries(), 0u);

    // Writes after a compaction land on the new file.
    ASSERT_TRUE(box->put(Key::text("d"), Value::text("after"), &error));
    box.reset();
    box = openBox(dir);
    // Four keys remain: a, b, 7 and d.
    EXPECT_EQ(box->count(), 4u);
    EXPECT_EQ(box->get(Key::text("b")), Value::integer(2));
    EXPECT_EQ(box->get(Key::text("d")), Value::text("after"));
}

TEST(BoxAppend, AFailedWriteLeavesMemoryAndFileAsTheyWere)
{
    TempDir dir;
    {
        auto box = openBox(dir);
        std::string error;
        ASSERT_TRUE(box->put(Key::text("1"), bookRecord(1), &error));
        ASSERT_TRUE(box->put(Key::text("n"), Value::integer(1), &error));
    }
    const Bytes before = readFile(dir / "books.vell");

    // In a child: cap the file size a few bytes past the current end, so the next append
    // writes part of its frames and then fails.
    const int status = inChild([&] {
        // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of killing
        // the child.
        std::signal(SIGXFSZ, SIG_IGN);
        std::string error;
        auto box = BoxFile::open(dir.path(), "books", &error);
        if (!box) return 10;
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit capped = limit;
        // The cap is 5 bytes past the current end, less than any frame in these tests, so the
        // batch writes part of a frame and then fails.
        capped.rlim_cur = before.size() + 5;
        if (setrlimit(RLIMIT_FSIZE, &capped) != 0) return 11;

        // Each failed check returns its own code, from 10 to 19, so the parent's status shows
        // which one went wrong.
        if (box->putAll({{Key::text("n"), Value::integer(2)}, {Key::text("2"), bookRecord(2)}}, &error)) return 12;
        if (error.find("books") == std::string::npos) return 13;
        // The in-memory state is unchanged by the failure: n still holds 1 and key 2 was never
        // added.
        if (box->get(Key::text("n")) != Value::integer(1) || box->contains(Key::text("2"))) return 14;
        if (box->count() != 2 || box->deletedEntries() != 0 || box->fileSize() != before.size()) return 15;
        // Whatever partial bytes reached the disk must be gone, leaving the file byte for byte as
        // before.
        if (readFile(dir / "books.vell") != before) return 16;
        // A removal frame does not fit in the remaining 5 bytes either, so the removal must fail
        // and key 1 must stay present.
        if (box->remove(Key::text("1"), &error) || !box->contains(Key::text("1"))) return 17;
        if (readFile(dir / "books.vell") != before) return 18;

        // With room again, the next write lands right after the last good frame.
        setrlimit(RLIMIT_FSIZE, &limit);
        // With the old limit restored, the next put succeeds.
        if (!box->put(Key::text("n"), Value::integer(3), &error)) return 19;
        return 0;
    });
    ASSERT_EQ(status, 0);

    auto box = openBox(dir);
    // No recovery is needed on reopening, which shows no torn frame was left between the last good
    // frame and the new one.
    EXPECT_FALSE(box->recovery().happened);
    EXPECT_EQ(box->get(Key::text("n")), Value::integer(3));
    EXPECT_EQ(box->get(Key::text("1")), bookRecord(1));
    EXPECT_EQ(box->count(), 2u);
}

TEST(BoxLock, ASecondOpenIsRefusedWhileTheBoxIsOpen)
{
    TempDir dir;
    auto box = openBox(dir, "mybooks");
    std::string error;
    ASSERT_TRUE(box->put(Key::text("k"), Value::boolean(true), &error));
    const Bytes before = readFile(dir / "mybooks.vell");
    // A leftover compaction file of a held box is not the opener's to delete.
    writeFile(dir / "mybooks.vellc", hex("00"));

    // Another process.
    const int status = inChild([&] {
        // The name differs only in case, so it resolves to the same box and the same lock.
        std::string childError;
        BoxFile::OpenFailure failure = BoxFile::OpenFailure::None;
        auto second = BoxFile::open(dir.path(), "MYBOOKS", &childError, &failure);
        if (second) return 1;
        if (failure != BoxFile::OpenFailure::HeldElsewhere) return 2;
        // The error must name the box in quotes and say that another instance holds it.
        if (childError.find("\"mybooks\"") == std::string::npos || childError.find("another instance") == std::string::npos)
            return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "mybooks.lock"));   // the refused opener left it alone
    EXPECT_TRUE(std::filesystem::exists(dir / "mybooks.vellc"));
    EXPECT_EQ(readFile(dir / "mybooks.vell"), before);

    // The same process opening it a second time is refused too.
    BoxFile::OpenFailure failure = BoxFile::OpenFailure::None;
    // A second open from the same process is refused as well, reported as HeldElsewhere just as
    // for the other process.
    EXPECT_FALSE(BoxFile::open(dir.path(), "mybooks", &error, &failure));
    EXPECT_EQ(failure, BoxFile::OpenFailure::HeldElsewhere);

    // Once closed, it opens again.
    box.reset();
    // A child can open the box after the close. Its box is dropped again at once, so the parent
    // can reopen it next.
    EXPECT_EQ(inChild([&] { return BoxFile::open(dir.path(), "mybooks", nullptr) ? 0 : 1; }), 0);
    box = openBox(dir, "mybooks");
    EXPECT_EQ(box->get(Key::text("k")), Value::boolean(true));
}

TEST(BoxLock, ADeletedLockFileStillKeepsOthersOutAndIsNotTheHoldersToDeleteLater)
{
    TempDir dir;
    auto holder = openBox(dir, "mybooks");
    std::string error;
    ASSERT_TRUE(holder->put(Key::text("1"), Value::text("first"), &error)) << error;
    // The lock file is deleted while the holder still has the box open.
    std::filesystem::remove(dir / "mybooks.lock");

    // A second opener makes a lock file of its own and locks it, but the box file is held:
    // refused, in another process and in this one.
    const int status = inChild([&] {
        std::string childError;
        BoxFile::OpenFailure failure = BoxFile::OpenFailure::None;
        if (BoxFile::open(dir.path(), "mybooks", &childError, &failure)) return 1;
        if (failure != BoxFile::OpenFailure::HeldElsewhere) return 2;
        if (childError.find("another instance") == std::string::npos) return 3;
        return 0;
    });
    EXPECT_EQ(status, 0);
    BoxFile::OpenFailure failure = BoxFile::OpenFailure::None;
    // The same refusal holds inside this process.
    EXPECT_FALSE(BoxFile::open(dir.path(), "mybooks", &error, &failure));
    EXPECT_EQ(failure, BoxFile::OpenFailure::HeldElsewhere);

    // The holder writes on, after its own last frame.
    ASSERT_TRUE(holder->put(Key::text("2"), Value::text("second"), &error)) << error;

    // A lock file someone else made and holds now is not the holder's to delete on close.
    BoxLock other;
    // other locks whatever lock file now sits at that path, taking the part of another program.
    ASSERT_EQ(other.acquire(dir / "mybooks.lock", &error), BoxLock::Result::Locked) << error;
    holder.reset();
    // Closing the holder leaves that file in place, because it is not the one the holder made.
    EXPECT_TRUE(std::filesystem::exists(dir / "mybooks.lock"));
    other.release();
    // Releasing other deletes the lock file it held.
    EXPECT_FALSE(std::filesystem::exists(dir / "mybooks.lock"));

    auto box = openBox(dir, "mybooks");
    // Both records, written before and after the lock file was deleted, read back without
    // recovery.
    EXPECT_FALSE(box->recovery().happened);
    EXPECT_EQ(box->get(Key::text("1")), Value::text("first"));
    EXPECT_EQ(box->get(Key::text("2")), Value::text("second"));
}

TEST(BoxLock, ABoxFileChangedUnderItsHolderRefusesWritesAndKeepsTheOtherBytes)
{
    // What a program that ignores the locks might do to the file while the box is open.
    struct Change {
        const char *name;
        std::function<void(const std::filesystem::path &file, const Bytes &otherFrame)> apply;
        // Whether the change leaves the foreign frame in the file, so that a later reopen can
        // check it.
        bool otherFrameKept;
    };
    const Change changes[] = {
        {"a frame appended",
         [](const std::filesystem::path &file, const Bytes &frame) {
             std::ofstream out(file, std::ios::binary | std::ios::app);
             out.write(reinterpret_cast<const char *>(frame.data()), static_cast<std::streamsize>(frame.size()));
         },
         true},
        {"replaced by a copy with a frame more",
         [](const std::filesystem::path &file, const Bytes &frame) {
             Bytes copy = readFile(file);
             copy.insert(copy.end(), frame.begin(), frame.end());
             writeFile(file.string() + ".new", copy);
             std::filesystem::rename(file.string() + ".new", file);
         },
         true},
        {"replaced by a copy of the same size",
         [](const std::filesystem::path &file, const Bytes &) {
             writeFile(file.string() + ".new", readFile(file));
             std::filesystem::rename(file.string() + ".new", file);
         },
         false},
        {"deleted", [](const std::filesystem::path &file, const Bytes &) { std::filesystem::remove(file); }, false},
    };
    std::string otherFrameText, error;
    const Value otherValue = bookRecord(999);
    // FrameCodec::append encodes one frame for key 999 into the string; these are the bytes a
    // foreign writer adds.
    ASSERT_TRUE(FrameCodec::append(otherFrameText, Key::text("999"), &otherValue, &error));
    const Bytes otherFrame = toBytes(otherFrameText);

    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        TempDir dir;
        auto holder = openBox(dir, "mybooks");
        ASSERT_TRUE(holder->put(Key::text("1"), bookRecord(1), &error)) << error;
        // The change happens after the holder's last write, so the holder's view of the file is
        // now stale.
        change.apply(dir / "mybooks.vell", otherFrame);
        const bool exists = std::filesystem::exists(dir / "mybooks.vell");
        const Bytes changed = exists ? readFile(dir / "mybooks.vell") : Bytes{};

        // The holder notices the change on its next write and refuses. The error names the file
        // path and another program.
        EXPECT_FALSE(holder->put(Key::text("2"), bookRecord(2), &error));
        EXPECT_NE(error.find("another program"), std::string::npos) << error;
        EXPECT_NE(error.find((dir / "mybooks.vell").string()), std::string::npos) << error;
        EXPECT_FALSE(holder->contains(Key::text("2")));
        // Refused from then on, deletions and compaction included.
        EXPECT_FALSE(holder->remove(Key::text("1"), &error));
        EXPECT_FALSE(holder->compact(&error));
        EXPECT_NE(error.find("another program"), std::string::npos) << error;
        // The refused writes leave the file as the change made it: still absent if deleted,
        // otherwise byte for byte unchanged.
        EXPECT_EQ(std::filesystem::exists(dir / "mybooks.vell"), exists);
        if (exists) EXPECT_EQ(readFile(dir / "mybooks.vell"), changed);
        holder.reset();

        // Only the cases that kept the foreign frame reopen the box, to check that both the
        // holder's record and the foreign one read back.
        if (change.otherFrameKept) {
            auto box = openBox(dir, "mybooks");
            EXPECT_FALSE(box->recovery().happened);
            EXPECT_EQ(box->get(Key::text("1")), bookRecord(1));
            EXPECT_EQ(box->get(Key::text("999")), bookRecord(999));
            EXPECT_FALSE(box->contains(Key::text("2")));
        }
    }
}

TEST(BoxFile, MatchesASimpleModelThroughManyPutsDeletesAndReopens)
{
    // Random puts and deletes over a small key space exercise the index's reuse of
    // removed slots, its growth and the automatic compactions.
    TempDir dir;
    // The model maps each key that should be present to the value last put.
    std::map<std::string, std::int64_t> model;
    // A fixed seed makes the sequence of keys and operations the same on every run.
    std::mt19937 rng(7);
    auto box = openBox(dir);
    std::string error;
    for (int step = 0; step < 6000; ++step) {
        // There are 300 possible keys. About one step in three is a removal; the others put the
        // step number as the value.
        const std::string key = "k" + std::to_string(rng() % 300);
        if (rng() % 3 == 0) {
            // Removing a key that is not in the box succeeds and writes nothing, so the model
            // simply erases it too.
            ASSERT_TRUE(box->remove(Key::text(key), &error)) << error;
            model.erase(key);
        } else {
            const std::int64_t v = step;
            ASSERT_TRUE(box->put(Key::text(key), Value::integer(v), &error)) << error;
            model[key] = v;
        }
        // The box is reopened after steps 1499, 2999, 4499 and 5999, so the index is also rebuilt
        // from the file mid-run.
        if (step % 1500 == 1499) {
            box.reset();
            box = openBox(dir);
        }
    }
    // An ASSERT_EQ inside the lambda returns only from the lambda, ending that check when the
    // counts differ.
    auto check = [&] {
        ASSERT_EQ(box->count(), model.size());
        std::vector<Key> expected;
        for (const auto &[k, v] : model) {
            expected.push_back(Key::text(k));
            EXPECT_EQ(box->get(Key::text(k)), Value::integer(v)) << k;
        }
        // std::map orders keys by string, so the expected list is re-sorted with KeyLess to match
        // the box's store order.
        std::sort(expected.begin(), expected.end(), KeyLess{});
        EXPECT_EQ(box->keys(), expected);
    };
    check();
    // The bound allows 10 bytes per step on average.
    EXPECT_LT(std::filesystem::file_size(dir / "books.vell"), 6000u * 10);  // compactions happened
    box.reset();
    box = openBox(dir);
    // A final reopen shows the end state also survives rebuilding from the file.
    check();
}
