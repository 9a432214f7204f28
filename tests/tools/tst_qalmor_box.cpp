// The qalmor-box command-line tool, run as a separate process against temporary folders.
#include "store/framecodec.h"
#include "store/boxfile.h"

#include "storetestutil.h"

#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vell;
using namespace storetest;

namespace {

// Runs the qalmor-box executable as a child process for each command and checks its exit status,
// its captured stdout and stderr, and the box files it leaves in a temporary store root. tool()
// forks and execs the program with the command and store root as arguments, waits for it, and
// returns a ToolRun. Several tests also open a box in-process through BoxFile to prepare data or
// hold its lock, so the tool and the library meet on the same files. The tests expect exit status
// 0 for success, 1 for refused input, 2 for a usage error, 3 for a box held elsewhere and 4 for a
// missing key.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Returns the file's bytes unchanged as text, so output with multi-byte UTF-8 compares byte for
// byte with the expected strings.
std::string slurp(const std::filesystem::path &p)
{
    const Bytes b = readFile(p);
    return std::string(b.begin(), b.end());
}

// Takes args by value so the program path can be put in front and each string's buffer handed to
// execv as a writable char pointer. Both capture files sit at fixed names in scratch and are
// truncated by every run, so a ToolRun's strings are the only lasting copy of a run's output.
ToolRun tool(const TempDir &scratch, std::vector<std::string> args)
{
    args.insert(args.begin(), QALMOR_BOX_TOOL);
    const auto outPath = scratch / "stdout.txt";
    const auto errPath = scratch / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptors 1 and 2 are replaced before exec, so the program writes straight into the
        // capture files.
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char *> argv;
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed; _exit ends the child without running the parent's exit
        // handlers or flushing buffers it inherited, and the parent sees status 127.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which matches no status a test expects. The capture
    // files are read only after waitpid, once the child has finished writing them.
    return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(outPath), slurp(errPath)};
}

// scratch is kept apart from the store root, so the capture files never appear among the files the
// tests list or delete there.
class QalmorBoxTool : public ::testing::Test {
protected:
    TempDir scratch;  // the tool's captured output
    TempDir dir;      // the store root
    std::string root() const { return dir.path().string(); }
};

}  // namespace

TEST_F(QalmorBoxTool, PutGetDeleteAndDumpInKeyOrder)
{
    const std::string record = R"({"title":"كتاب \"الأغاني\"","url":"u","count":3,"favorite":true,"ratio":2.0,"tags":["a",1,null]})";
    // Key 10 is put after key 9 so that dump, below, shows it ordered by key text rather than by
    // number or by when it was put.
    EXPECT_EQ(tool(scratch, {"put", root(), "mybooks", "9", record}).status, 0);
    EXPECT_EQ(tool(scratch, {"put", root(), "mybooks", "10", R"("ten")"}).status, 0);
    EXPECT_EQ(tool(scratch, {"put", root(), "mybooks", "b", "false"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "mybooks.lock"));  // the tool closed the box

    // What the tool wrote is what the store reads: objects as maps in order, integers as integers.
    {
        std::string error;
        auto box = BoxFile::open(dir.path(), "mybooks", &error);
        ASSERT_TRUE(box) << error;
        const auto value = box->get(Key::text("9"));
        ASSERT_TRUE(value && value->type() == Value::Type::Map);
        EXPECT_EQ(value->asMap()[0].key, Value::text("title"));
        EXPECT_EQ(*value->find("title"), Value::text("كتاب \"الأغاني\""));
        EXPECT_EQ(*value->find("count"), Value::integer(3));
        EXPECT_EQ(*value->find("ratio"), Value::real(2.0));
        EXPECT_EQ(*value->find("tags"), Value::list({Value::text("a"), Value::integer(1), Value::null()}));
    }

    const ToolRun got = tool(scratch, {"get", root(), "mybooks", "9"});
    EXPECT_EQ(got.status, 0);
    // The tool prints the record exactly as it was put, with the same member order, escapes,
    // non-ASCII text and 2.0, and then one newline.
    EXPECT_EQ(got.out, std::string(record) + "\n");

    // The box name differs in case here and still reaches the same box.
    const ToolRun dump = tool(scratch, {"dump", root(), "MyBooks"});
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, "{\"key\": \"10\", \"value\": \"ten\"}\n"
                        "{\"key\": \"9\", \"value\": " + record + "}\n"
                        "{\"key\": \"b\", \"value\": false}\n");

    EXPECT_EQ(tool(scratch, {"delete", root(), "mybooks", "10"}).status, 0);
    const ToolRun missing = tool(scratch, {"get", root(), "mybooks", "10"});
    // A deleted key makes get exit with status 4 and name the key in quotes on stderr.
    EXPECT_EQ(missing.status, 4);
    EXPECT_NE(missing.err.find("\"10\""), std::string::npos) << missing.err;
}

TEST_F(QalmorBoxTool, VerifyCountsFramesAndCompactDropsSupersededOnes)
{
    // Three puts of n and one of locale make four frames, of which the first two n frames are
    // superseded by the third.
    for (const char *v : {"1", "2", "3"}) ASSERT_EQ(tool(scratch, {"put", root(), "settings", "n", v}).status, 0);
    ASSERT_EQ(tool(scratch, {"put", root(), "settings", "locale", R"("en")"}).status, 0);
    ToolRun verify = tool(scratch, {"verify", root(), "settings"});
    EXPECT_EQ(verify.status, 0);
    EXPECT_NE(verify.out.find("\"frames\": 4, \"superseded\": 2"), std::string::npos) << verify.out;
    EXPECT_NE(verify.out.find("\"damageOffset\": null"), std::string::npos) << verify.out;

    EXPECT_EQ(tool(scratch, {"compact", root(), "settings"}).status, 0);
    verify = tool(scratch, {"verify", root(), "settings"});
    EXPECT_EQ(verify.status, 0);
    // After compact only the latest frame for each key remains, one for n and one for locale, and
    // n still reads 3.
    EXPECT_NE(verify.out.find("\"frames\": 2, \"superseded\": 0"), std::string::npos) << verify.out;
    EXPECT_EQ(tool(scratch, {"get", root(), "settings", "n"}).out, "3\n");
}

TEST_F(QalmorBoxTool, DumpAndVerifyNeverChangeADamagedBox)
{
    ASSERT_EQ(tool(scratch, {"put", root(), "books", "a", "true"}).status, 0);
    ASSERT_EQ(tool(scratch, {"put", root(), "books", "b", R"("x")"}).status, 0);
    Bytes file = readFile(dir / "books.vell");
    // The first frame, for key a, is 13 bytes long, so the second frame starts at offset 13, which
    // is where the damage is reported.
    const std::size_t firstFrame = 13;
    file.back() ^= 0x01;  // the second frame's checksum no longer matches
    writeFile(dir / "books.vell", file);

    const ToolRun verify = tool(scratch, {"verify", root(), "books"});
    EXPECT_NE(verify.status, 0);
    EXPECT_NE(verify.out.find("\"damageOffset\": " + std::to_string(firstFrame)), std::string::npos) << verify.out;
    const ToolRun dump = tool(scratch, {"dump", root(), "books"});
    // dump prints only what precedes the damage and names its offset on stderr.
    EXPECT_EQ(dump.out, "{\"key\": \"a\", \"value\": true}\n");
    EXPECT_NE(dump.err.find("offset 13"), std::string::npos) << dump.err;
    // Neither reading command may shorten the file or set its tail aside.
    EXPECT_EQ(readFile(dir / "books.vell"), file);
    EXPECT_TRUE(filesStartingWith(dir.path(), "books.vell.damaged-").empty());

    // get opens like the program: the tail is kept aside and cut off.
    const ToolRun get = tool(scratch, {"get", root(), "books", "a"});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, "true\n");
    // Opening for get cuts the file back to the intact first frame and moves the damaged tail into
    // a single damaged- file, after which verify finds nothing wrong.
    EXPECT_EQ(readFile(dir / "books.vell"), Bytes(file.begin(), file.begin() + firstFrame));
    ASSERT_EQ(filesStartingWith(dir.path(), "books.vell.damaged-").size(), 1u);
    EXPECT_EQ(tool(scratch, {"verify", root(), "books"}).status, 0);
}

TEST_F(QalmorBoxTool, RefusesAHeldBox)
{
    std::string error;
    // This BoxFile stays open for the whole test and holds the box's lock.
    auto held = BoxFile::open(dir.path(), "mybooks", &error);
    ASSERT_TRUE(held) << error;
    ASSERT_TRUE(held->put(Key::text("1"), Value::text("kept"), &error));
    const Bytes before = readFile(dir / "mybooks.vell");

    for (const auto &args : std::vector<std::vector<std::string>>{{"put", root(), "mybooks", "2", "1"},
                                                                   {"get", root(), "mybooks", "1"},
                                                                   {"delete", root(), "mybooks", "1"},
                                                                   {"compact", root(), "mybooks"},
                                                                   {"salvage", root(), "mybooks"}}) {
        SCOPED_TRACE(args[0]);
        const ToolRun run = tool(scratch, args);
        // Every command that writes, and get, which opens the box the way the program does, must
        // exit 3 with a message that names the box.
        EXPECT_EQ(run.status, 3);
        EXPECT_NE(run.err.find("\"mybooks\""), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("another instance"), std::string::npos) << run.err;
    }
    // No refused command changed the box file or removed the holder's lock file.
    EXPECT_EQ(readFile(dir / "mybooks.vell"), before);
    EXPECT_TRUE(std::filesystem::exists(dir / "mybooks.lock"));
    // Reading without the lock still works.
    EXPECT_EQ(tool(scratch, {"dump", root(), "mybooks"}).out, "{\"key\": \"1\", \"value\": \"kept\"}\n");
}

TEST_F(QalmorBoxTool, ADeletedLockFileDoesNotLetItWriteUnderTheHolder)
{
    std::string error;
    auto held = BoxFile::open(dir.path(), "mybooks", &error);
    ASSERT_TRUE(held) << error;
    ASSERT_TRUE(held->put(Key::text("1"), Value::text("kept"), &error));
    // The holder stays open after its lock file is removed by hand; the tool must still treat the
    // box as held and exit 3 without writing.
    std::filesystem::remove(dir / "mybooks.lock");

    const ToolRun put = tool(scratch, {"put", root(), "mybooks", "999", R"({"title":"other"})"});
    EXPECT_EQ(put.status, 3);
    EXPECT_NE(put.err.find("another instance"), std::string::npos) << put.err;

    // The holder's next write stands, and nothing was written over.
    ASSERT_TRUE(held->put(Key::text("2"), Value::text("after"), &error)) << error;
    // Closing the holder; verify and dump afterwards find both of its records and nothing for key
    // 999.
    held.reset();
    EXPECT_EQ(tool(scratch, {"verify", root(), "mybooks"}).status, 0);
    EXPECT_EQ(tool(scratch, {"dump", root(), "mybooks"}).out,
              "{\"key\": \"1\", \"value\": \"kept\"}\n{\"key\": \"2\", \"value\": \"after\"}\n");
}

TEST_F(QalmorBoxTool, SalvageBringsBackEveryRecordAfterAFlippedBit)
{
    // Thirty book records; then one bit flipped in one frame, at several places.
    std::string error;
    {
        auto box = BoxFile::open(dir.path(), "mybooks", &error);
        ASSERT_TRUE(box) << error;
        // One put per record, so the file holds exactly thirty frames and frame i holds key i.
        for (int i = 0; i < 30; ++i) {
            const std::string n = std::to_string(i);
            const Value record = Value::map({{Value::text("title"), Value::text("كتاب " + n)},
                                             {Value::text("count"), Value::integer(i)}});
            ASSERT_TRUE(box->put(Key::text(n), record, &error)) << error;
        }
    }
    const Bytes whole = readFile(dir / "mybooks.vell");
    const std::string wholeDump = tool(scratch, {"dump", root(), "mybooks"}).out;
    std::vector<std::uint64_t> frameStarts;
    // Each frame starts with its total length in two bytes, low byte first, so adding it to the
    // offset gives the next frame's start.
    for (std::uint64_t at = 0; at < whole.size();) {
        frameStarts.push_back(at);
        at += whole[at] | whole[at + 1] << 8;
    }
    ASSERT_EQ(frameStarts.size(), 30u);

    // The damaged frame is the first, the second, one in the middle or one of the last two, so the
    // tail after it holds from 29 frames down to none.
    for (const std::size_t frame : {0u, 1u, 12u, 28u, 29u}) {
        // Byte 2 lies just past the two length bytes; 9 and 30 fall further into the frame.
        for (const std::uint64_t into : {2u, 9u, 30u}) {
            SCOPED_TRACE(std::to_string(frame) + "+" + std::to_string(into));
            // Removes the box file and any lock, salvaged- or damaged- file left by the previous
            // round, so each case starts from one damaged file and exactly one salvaged- file can
            // be counted below.
            for (const auto &f : filesStartingWith(dir.path(), "mybooks.")) std::filesystem::remove(f);
            Bytes damaged = whole;
            // No offset here is below 2, so the length bytes stay intact and the frame boundaries
            // are still readable; only this frame's contents change.
            damaged[frameStarts[frame] + into] ^= 0x04;
            writeFile(dir / "mybooks.vell", damaged);

            const ToolRun run = tool(scratch, {"salvage", root(), "mybooks"});
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.err.find("offset " + std::to_string(frameStarts[frame])), std::string::npos) << run.err;
            // Only frames after the damaged one come back from the kept-aside tail, since the ones
            // before it stay in the box. For frame 12 that is 29 - 12 = 17 frames, keys 13 to 29;
            // for frame 29 it is none.
            EXPECT_NE(run.out.find("\"frames\": " + std::to_string(29 - frame)), std::string::npos) << run.out;
            // Offsets in the unreadable list count from the start of the kept-aside tail, which
            // begins with the damaged frame.
            EXPECT_NE(run.out.find("\"unreadable\": [{\"offset\": 0, \"bytes\": "), std::string::npos) << run.out;
            // The key after the damaged one is named in the report, unless the last frame was the
            // damaged one.
            if (frame < 29) EXPECT_NE(run.out.find("\"" + std::to_string(frame + 1) + "\""), std::string::npos) << run.out;

            // Every record but the damaged one is in the box again.
            std::string expected;
            std::istringstream lines(wholeDump);
            for (std::string line; std::getline(lines, line);)
                if (line.rfind("{\"key\": \"" + std::to_string(frame) + "\",", 0) != 0) expected += line + "\n";
            EXPECT_EQ(tool(scratch, {"dump", root(), "mybooks"}).out, expected);
            EXPECT_EQ(tool(scratch, {"verify", root(), "mybooks"}).status, 0);
            // One salvaged- file is left and no damaged- file, so salvage uses up the kept-aside
            // tail it restored from.
            EXPECT_EQ(filesStartingWith(dir.path(), "mybooks.vell.salvaged-").size(), 1u);
            EXPECT_TRUE(filesStartingWith(dir.path(), "mybooks.vell.damaged-").empty());
        }
    }

    // Nothing kept aside: nothing to do, and it says so.
    const ToolRun nothing = tool(scratch, {"salvage", root(), "mybooks"});
    EXPECT_EQ(nothing.status, 0);
    EXPECT_NE(nothing.out.find("\"keptAside\": []"), std::string::npos) << nothing.out;
    EXPECT_NE(nothing.err.find("no kept-aside"), std::string::npos) << nothing.err;
}

TEST_F(QalmorBoxTool, BadInputIsRefusedAndWritesNothing)
{
    ASSERT_EQ(tool(scratch, {"put", root(), "books", "a", "1"}).status, 0);
    const Bytes before = readFile(dir / "books.vell");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *messagePart;
    };
    // Input errors exit 1 and usage errors exit 2, and each message fragment must appear on
    // stderr: a 256-character key is one over the limit the message names, a box name with a path
    // part is refused, and dump on a box that does not exist fails without creating a file for it.
    const Case cases[] = {
        {{"put", root(), "books", "k", "{\"a\":"}, 1, "JSON"},
        {{"put", root(), "books", "k", "[1,]"}, 1, "JSON"},
        {{"put", root(), "books", "k", "\"\\ud800\""}, 1, "surrogate"},
        {{"put", root(), "books", std::string(256, 'k'), "1"}, 1, "255"},
        {{"put", root(), "../books", "k", "1"}, 1, "box name"},
        {{"get", root(), "books"}, 2, "usage"},
        {{"frobnicate", root(), "books"}, 2, "usage"},
        {{"dump", root(), "absent"}, 1, "no box"},
    };
    for (const auto &c : cases) {
        // The trace shows the command and its last argument, the value or key under test.
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const ToolRun run = tool(scratch, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.messagePart), std::string::npos) << run.err;
    }
    // The box file is byte for byte as it was after the one good put.
    EXPECT_EQ(readFile(dir / "books.vell"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.vell"));
}
