// Fuzz target: any bytes as a box file. Opening and salvage's search for frames must never
// crash, and what they keep must be consistent: a recovered box reopens cleanly with the
// same content, every value encodes back to a frame that decodes to the same thing, and
// salvage accounts for every byte.
#include "store/boxfile.h"
#include "store/boxsalvage.h"
#include "store/framecodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vell;

namespace {

fs::path scratchFolder()
{
    // A memory-backed folder keeps the flushes that recovery does cheap.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("vell-fuzz-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

std::string encoded(const Key &key, const Value &value)
{
    std::string out, error;
    if (!FrameCodec::append(out, key, &value, &error)) fail("a decoded value cannot be encoded again");
    return out;
}

// Random bytes almost never carry a right checksum, so half of the inputs get their
// checksums repaired frame by frame: that is what lets the fuzzer reach the decoder.
std::string sealChecksums(const std::uint8_t *data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    std::size_t offset = 0;
    while (size - offset >= 8) {
        auto *p = reinterpret_cast<std::uint8_t *>(bytes.data() + offset);
        const std::uint32_t length = p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
        if (length < 8 || length > size - offset) break;
        const std::uint32_t crc = FrameCodec::checksum(p, length - 4);
        for (int i = 0; i < 4; ++i) p[length - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        offset += length;
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fs::path dir = scratchFolder();
    if (size == 0) return 0;
    const bool seal = data[0] & 1;
    const std::string bytes = seal ? sealChecksums(data + 1, size - 1)
                                   : std::string(reinterpret_cast<const char *>(data + 1), size - 1);
    size = bytes.size();
    for (const auto &e : fs::directory_iterator(dir)) fs::remove(e.path());
    {
        std::ofstream out(dir / "box.vell", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Salvage's walk over damaged bytes: every byte is either in an intact frame or in an
    // unreadable range, in order, and nothing is counted twice.
    {
        const auto *raw = reinterpret_cast<const std::uint8_t *>(bytes.data());
        const FoundFrames found = BoxSalvage::findFrames(raw, size);
        std::size_t f = 0, u = 0;
        std::uint64_t at = 0;
        while (f < found.frames.size() || u < found.unreadable.size()) {
            if (f < found.frames.size() && found.frames[f].offset == at) {
                at = found.frames[f++].end();
            } else if (u < found.unreadable.size() && found.unreadable[u].offset == at && found.unreadable[u].length) {
                at += found.unreadable[u++].length;
            } else {
                fail("salvage's frames and unreadable ranges do not tile the bytes");
            }
        }
        if (at != size) fail("salvage's frames and unreadable ranges do not cover the bytes");
    }

    std::string error;
    auto box = BoxFile::open(dir, "box", &error);
    if (!box) {
        // Only an undecodable frame may fail the open, and then the file is untouched.
        if (fs::file_size(dir / "box.vell") != size) fail("a failed open changed the file");
        return 0;
    }
    if (box->recovery().happened && fs::file_size(dir / "box.vell") != box->recovery().offset)
        fail("recovery cut the file elsewhere than it says");

    const std::vector<Key> keys = box->keys();
    std::vector<std::string> frames;
    for (const Key &k : keys) {
        const auto value = box->get(k);
        if (!value) fail("a listed key has no value");
        const std::string once = encoded(k, *value);
        ParsedFrame frame;
        std::string reason;
        if (FrameCodec::parse(reinterpret_cast<const std::uint8_t *>(once.data()), once.size(), 0, frame, reason) !=
            ParseOutcome::Frame)
            fail("an encoded frame does not parse");
        if (encoded(k, frame.value) != once) fail("encoding is not stable");
        frames.push_back(once);
    }
    const std::size_t count = box->count();
    box.reset();

    box = BoxFile::open(dir, "box", &error);
    if (!box) fail("a box that opened once does not open again");
    if (box->recovery().happened) fail("a recovered box needed recovery again");
    if (box->count() != count || box->keys() != keys) fail("reopening changed the keys");
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (encoded(keys[i], *box->get(keys[i])) != frames[i]) fail("reopening changed a value");
    return 0;
}
