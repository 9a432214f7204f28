/*
 * Finds the intact frames in a box's kept-aside files and writes them back into the open box.
 * keptAsideFiles lists the NAME.vell.damaged-* files beside the box, oldest first. salvage reads
 * each file whole and uses findFrames to step byte by byte past damage to every frame whose
 * checksum holds. It replays those frames as puts and deletes, then renames the file to its
 * salvaged name. Each key's value before its first touch is remembered, so the report can sort
 * keys into restored, deleted and unchanged once all files are done.
 */
#include "store/boxsalvage.h"

#include "store/boxformat.h"
#include "store/platformfile.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

namespace vell {

namespace {

// Reads a little-endian u32 built from its four bytes. It is called only where parse has already
// found a frame with a good checksum at p.
std::uint32_t lengthAt(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The part of a kept-aside file's name after the infix: "YYYYMMDDTHHMMSSZ" or that and "-N".
// Sorting on (time, N) puts the files in the order they were made.
std::pair<std::string, unsigned long> ageOf(const std::string &stamp)
{
    // Only the first dash splits the stamp, and non-digits after it are skipped. N compares as a
    // number, so a -12 suffix sorts after -2, where as text it would sort before. A stamp without
    // a dash gets N = 0 and sorts before the same time with -1.
    const auto dash = stamp.find('-');
    if (dash == std::string::npos) return {stamp, 0};
    unsigned long n = 0;
    for (char c : stamp.substr(dash + 1)) n = c >= '0' && c <= '9' ? n * 10 + static_cast<unsigned long>(c - '0') : n;
    return {stamp.substr(0, dash), n};
}

bool readWhole(const std::filesystem::path &path, std::vector<std::uint8_t> &out, std::string *error)
{
    PlatformFile file;
    std::uint64_t size = 0;
    if (!file.open(path, PlatformFile::Mode::ReadOnly, error) || !file.size(size, error)) return false;
    try {
        out.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc &) {
        if (error) *error = "\"" + path.string() + "\" does not fit in memory.";
        return false;
    }
    // An empty file needs no read and leaves out empty.
    return size == 0 || file.readAt(0, out.data(), out.size(), error);
}

}  // namespace

std::uint64_t SalvageReport::unreadableBytes() const
{
    std::uint64_t total = 0;
    for (const auto &file : files)
        for (const auto &span : file.unreadable) total += span.length;
    return total;
}

FoundFrames BoxSalvage::findFrames(const std::uint8_t *data, std::size_t size)
{
    FoundFrames found;
    std::size_t offset = 0;
    std::size_t unreadableFrom = 0;
    std::string unreadableReason;
    bool inUnreadable = false;
    const auto closeUnreadable = [&](std::size_t end) {
        if (inUnreadable) found.unreadable.push_back({unreadableFrom, end - unreadableFrom, unreadableReason});
        inUnreadable = false;
    };

    while (offset < size) {
        ParsedFrame frame;
        std::string reason;
        // decodeValue is true, so each frame arrives with its key and value built, ready to be
        // replayed.
        switch (FrameCodec::parse(data, size, offset, frame, reason, true)) {
        case ParseOutcome::Frame:
            closeUnreadable(offset);
            offset += frame.length;
            found.frames.push_back(std::move(frame));
            continue;
        case ParseOutcome::Undecodable: {
            // Its checksum holds, so its length can be trusted: step over the whole frame.
            closeUnreadable(offset);
            // The length is read straight from the bytes because parse leaves frame only partly
            // filled on this outcome. parse checks for a length of at least 8 before the checksum,
            // so this step always advances the loop.
            const std::uint32_t length = lengthAt(data + offset);
            found.unreadable.push_back({offset, length, "a frame whose content cannot be read (" + reason + ")"});
            offset += length;
            continue;
        }
        // Consecutive failing offsets merge into one span, which keeps the reason of its first
        // byte. For example, 10 bad bytes before a frame at offset 10 give the span {0, 10}, then
        // the frame.
        case ParseOutcome::Damaged:
        case ParseOutcome::End:
            // Not a frame here: try the next byte.
            if (!inUnreadable) {
                inUnreadable = true;
                unreadableFrom = offset;
                unreadableReason = reason;
            }
            ++offset;
            continue;
        }
    }
    closeUnreadable(size);
    return found;
}

std::vector<std::filesystem::path> BoxSalvage::keptAsideFiles(const std::filesystem::path &root, std::string_view name)
{
    // The prefix is the box's own file name plus the damaged infix. Names must be strictly longer
    // than it, so a file named just the prefix is not taken.
    const std::string prefix = BoxFile::boxFilePath(root, name).filename().string() + std::string(format::kDamagedFileInfix);
    std::vector<std::pair<std::pair<std::string, unsigned long>, std::filesystem::path>> files;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(BoxFile::boxFilePath(root, name).parent_path(), ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > prefix.size() && file.compare(0, prefix.size(), prefix) == 0 && entry.is_regular_file(ec))
            files.push_back({ageOf(file.substr(prefix.size())), entry.path()});
    }
    std::sort(files.begin(), files.end());
    std::vector<std::filesystem::path> out;
    for (auto &f : files) out.push_back(std::move(f.second));
    return out;
}

bool BoxSalvage::salvage(BoxFile &box, SalvageReport &report, std::string *error)
{
    report = SalvageReport{};
    const std::filesystem::path root = box.path().parent_path();
    const std::string damagedPrefix = box.path().filename().string() + std::string(format::kDamagedFileInfix);
    const std::string salvagedPrefix = box.path().filename().string() + std::string(format::kSalvagedFileInfix);

    // What each key touched held before, to report what the salvage changed in the end.
    std::vector<std::pair<Key, std::optional<Value>>> before;
    // Records the value a key held before the salvage first touched it; a key seen again keeps its
    // first record. The search is linear over the keys touched so far.
    const auto remember = [&](const Key &key) {
        for (const auto &entry : before)
            if (entry.first == key) return;
        before.emplace_back(key, box.get(key));
    };

    bool ok = true;
    for (const auto &path : keptAsideFiles(root, box.name())) {
        SalvageReport::KeptAsideFile file;
        file.path = path;
        std::vector<std::uint8_t> bytes;
        // A read failure stops the whole salvage, and files renamed before it stay renamed.
        if (!readWhole(path, bytes, error)) {
            ok = false;
            break;
        }
        FoundFrames found = findFrames(bytes.data(), bytes.size());
        file.bytes = bytes.size();
        file.frames = found.frames.size();
        file.unreadable = std::move(found.unreadable);

        // In their order, each as the put or delete that wrote it.
        for (const ParsedFrame &frame : found.frames) {
            remember(frame.key);
            // A put is skipped when the box already holds an equal value, so a frame the box
            // already reflects writes nothing new.
            if (frame.deletion)
                ok = box.remove(frame.key, error);
            else if (box.get(frame.key) != frame.value)
                ok = box.put(frame.key, frame.value, error);
            if (!ok) break;
        }
        // A file that failed partway is neither renamed nor added to report.files, but the keys it
        // touched are still classified below.
        if (!ok) break;

        // Applied: never again. The bytes stay for the user under a name that says so.
        const std::string stamp = path.filename().string().substr(damagedPrefix.size());
        file.movedTo = root / (salvagedPrefix + stamp);
        // The rename comes only after every frame of the file was applied.
        if (!fileops::replace(path, file.movedTo, error)) {
            if (error)
                *error += ". The frames of \"" + path.string() +
                          "\" were applied; rename it before salvaging again, or they are applied twice.";
            ok = false;
            break;
        }
        report.files.push_back(std::move(file));
    }
    // Makes the renames durable. It runs after a failure too, and its own error is ignored.
    fileops::syncFolder(root, nullptr);

    // Compares each touched key's final value with its first record. A key that was absent before,
    // then put and later deleted by the frames, counts as unchanged.
    for (const auto &[key, old] : before) {
        const std::optional<Value> now = box.get(key);
        if (now == old)
            ++report.unchanged;
        else if (now)
            report.restored.push_back(key);
        else
            report.deleted.push_back(key);
    }
    return ok;
}

bool BoxSalvage::salvage(const std::filesystem::path &root, std::string_view name, SalvageReport &report,
                         std::string *error, BoxFile::OpenFailure *failure)
{
    // On failure, error and failure hold what BoxFile::open set, and nothing is salvaged.
    auto box = BoxFile::open(root, name, error, failure);
    if (!box) return false;
    return salvage(*box, report, error);
}

}  // namespace vell
