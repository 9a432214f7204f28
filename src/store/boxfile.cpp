#include "store/boxfile.h"

#include "store/boxformat.h"
#include "store/framecodec.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

namespace vell {

namespace {

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The root folder without a trailing separator.
std::filesystem::path normalisedRoot(const std::filesystem::path &root)
{
    std::filesystem::path p = root;
    while (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
    return p;
}

std::filesystem::path fileOf(const std::filesystem::path &root, std::string_view name, std::string_view suffix)
{
    return normalisedRoot(root) / (lowerAscii(name) + std::string(suffix));
}

std::string utcStamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &now);
#else
    gmtime_r(&now, &tm);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// The least the in-memory copy of a box file is allocated with.
constexpr std::size_t kMirrorMinCapacity = std::size_t(1) << 20;

std::string boxLabel(const std::string &name)
{
    return "\"" + name + "\"";
}

}  // namespace

std::filesystem::path BoxFile::boxFilePath(const std::filesystem::path &root, std::string_view name)
{
    return fileOf(root, name, format::kBoxFileSuffix);
}

std::filesystem::path BoxFile::compactionFilePath(const std::filesystem::path &root, std::string_view name)
{
    return fileOf(root, name, format::kCompactionFileSuffix);
}

std::filesystem::path BoxFile::lockFilePath(const std::filesystem::path &root, std::string_view name)
{
    return fileOf(root, name, format::kLockFileSuffix);
}

bool BoxFile::checkName(std::string_view name, std::string *error)
{
    const bool bad = name.empty() || name == "." || name == ".." ||
                     name.find_first_of(std::string_view("/\\\0:", 4)) != std::string_view::npos;
    if (bad && error) *error = "\"" + std::string(name) + "\" cannot be a box name.";
    return !bad;
}

std::unique_ptr<BoxFile> BoxFile::open(const std::filesystem::path &root, std::string_view name, std::string *error,
                                       OpenFailure *failure)
{
    if (failure) *failure = OpenFailure::Other;
    if (!checkName(name, error)) return nullptr;
    std::unique_ptr<BoxFile> box(new BoxFile);
    box->m_name = lowerAscii(name);
    box->m_root = normalisedRoot(root);
    box->m_boxPath = boxFilePath(root, name);
    box->m_compactionPath = compactionFilePath(root, name);
    if (!box->load(error, failure)) return nullptr;  // the destructor closes what was opened
    if (failure) *failure = OpenFailure::None;
    return box;
}

bool BoxFile::load(std::string *error, OpenFailure *failure)
{
    std::error_code ec;
    std::filesystem::create_directories(m_root, ec);
    if (ec) {
        if (error) *error = "Cannot create the folder \"" + m_root.string() + "\": " + ec.message();
        return false;
    }

    // The lock comes first: the files of a box that another process holds are left alone,
    // its compaction file included.
    const std::filesystem::path lockPath = lockFilePath(m_root, m_name);
    const std::string heldMessage = "Cannot open the box " + boxLabel(m_name) +
                                    ": another instance of the program holds it (lock file \"" + lockPath.string() +
                                    "\").";
    std::string lockError;
    switch (m_lock.acquire(lockPath, &lockError)) {
    case BoxLock::Result::Locked: break;
    case BoxLock::Result::HeldElsewhere:
        if (failure) *failure = OpenFailure::HeldElsewhere;
        if (error) *error = heldMessage;
        return false;
    case BoxLock::Result::Failed:
        if (error) *error = "Cannot open the box " + boxLabel(m_name) + ": " + lockError;
        return false;
    }

    // The box file is locked as well, so that a holder still keeps others out when its lock
    // file has been deleted; and it is locked before a leftover compaction file is touched.
    // A compaction file beside a box file is an unfinished compaction: the box file holds.
    // Without a box file, the compaction file had already replaced it in all but name.
    const bool boxFileExists = fileops::exists(m_boxPath);
    const bool useCompactionFile = !boxFileExists && fileops::exists(m_compactionPath);
    lockError.clear();
    switch (BoxLock::openLocked(m_file, useCompactionFile ? m_compactionPath : m_boxPath,
                                PlatformFile::Mode::ReadWrite, &lockError)) {
    case BoxLock::Result::Locked: break;
    case BoxLock::Result::HeldElsewhere:
        if (failure) *failure = OpenFailure::HeldElsewhere;
        if (error) *error = heldMessage;
        return false;
    case BoxLock::Result::Failed:
        if (error) *error = "Cannot open the box " + boxLabel(m_name) + ": " + lockError;
        return false;
    }
    if (useCompactionFile) {
        if (!fileops::replace(m_compactionPath, m_boxPath, error)) return false;
        m_file.renamedTo(m_boxPath);
        fileops::syncFolder(m_root, nullptr);
    } else if (boxFileExists && fileops::exists(m_compactionPath)) {
        fileops::remove(m_compactionPath, nullptr);
    }

    std::uint64_t size = 0;
    if (!m_file.size(size, error)) return false;
    try {
        // Room to grow: a box written put by put then appends without moving its bytes
        // (untouched pages of the reserve cost no memory).
        m_buffer.reserve(std::max(static_cast<std::size_t>(size), kMirrorMinCapacity));
        m_buffer.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc &) {
        if (error) *error = "The box file \"" + m_boxPath.string() + "\" does not fit in memory.";
        return false;
    }
    if (size && !m_file.readAt(0, m_buffer.data(), m_buffer.size(), error)) return false;

    ScanResult scan = BoxScanner::scan(m_buffer.data(), m_buffer.size());
    if (scan.stop == ScanResult::Stop::Undecodable) {
        if (error)
            *error = "The box file \"" + m_boxPath.string() + "\" has a frame at offset " +
                     std::to_string(scan.stopOffset) + " whose checksum is correct but whose content cannot be read (" +
                     scan.reason + "). The file was left unchanged.";
        return false;
    }
    if (scan.stop == ScanResult::Stop::Damaged && !recoverTail(scan, error)) return false;
    m_index = std::move(scan.index);
    m_deletedEntries = scan.deletedEntries;
    return true;
}

// Keeps the bytes from the damage on aside in NAME.vell.damaged-<UTC time>, durably,
// and only then cuts them off the box file.
bool BoxFile::recoverTail(const ScanResult &scan, std::string *error)
{
    const std::uint64_t cut = scan.stopOffset;
    const std::uint8_t *tail = m_buffer.data() + cut;
    const std::size_t tailSize = m_buffer.size() - static_cast<std::size_t>(cut);

    std::filesystem::path aside;
    PlatformFile sideFile;
    const std::string base = m_boxPath.filename().string() + std::string(format::kDamagedFileInfix) + utcStamp();
    std::string openError;
    for (int n = 1; n <= 1000 && !sideFile.isOpen(); ++n) {
        aside = m_root / (n == 1 ? base : base + "-" + std::to_string(n));
        if (fileops::exists(aside)) continue;
        sideFile.open(aside, PlatformFile::Mode::CreateNew, &openError);
    }
    std::string ioError;
    if (!sideFile.isOpen() || !sideFile.writeAt(0, tail, tailSize, &ioError) || !sideFile.sync(&ioError) ||
        !fileops::syncFolder(m_root, &ioError)) {
        if (error)
            *error = "The box file \"" + m_boxPath.string() + "\" is damaged at offset " + std::to_string(cut) +
                     ", and its damaged tail could not be kept aside, so it was left unchanged: " +
                     (ioError.empty() ? openError : ioError);
        if (sideFile.isOpen()) {
            sideFile.close();
            fileops::remove(aside, nullptr);
        }
        return false;
    }
    if (!m_file.truncate(cut, error) || !m_file.sync(error)) return false;

    m_recovery = Recovery{true, cut, tailSize, aside, scan.reason};
    m_buffer.resize(static_cast<std::size_t>(cut));
    return true;
}

BoxFile::~BoxFile()
{
    m_file.close();
    m_lock.release();
}

const std::vector<Key> &BoxFile::keys() const
{
    if (!m_sortedKeysValid) {
        m_sortedKeys.clear();
        m_sortedKeys.reserve(m_index.size());
        m_index.forEach([&](const FrameSlot &slot) { m_sortedKeys.push_back(FrameIndex::keyOf(m_buffer.data(), slot)); });
        std::sort(m_sortedKeys.begin(), m_sortedKeys.end(), KeyLess{});
        m_sortedKeysValid = true;
    }
    return m_sortedKeys;
}

const FrameSlot *BoxFile::findSlot(const Key &key) const
{
    const std::string encoded = FrameIndex::encodeKey(key);
    return m_index.find(m_buffer.data(), encoded, FrameIndex::hashKey(encoded));
}

std::optional<Value> BoxFile::get(const Key &key) const
{
    const FrameSlot *slot = findSlot(key);
    if (!slot) return std::nullopt;
    return FrameCodec::decodeValue(m_buffer.data(), *slot);
}

bool BoxFile::put(const Key &key, const Value &value, std::string *error)
{
    clearScratch();
    if (!encode(key, &value, error)) return false;
    return append(error);
}

bool BoxFile::putAll(const std::vector<std::pair<Key, Value>> &entries, std::string *error)
{
    if (entries.empty()) return true;
    clearScratch();
    for (const auto &[key, value] : entries)
        if (!encode(key, &value, error)) return false;
    return append(error);
}

bool BoxFile::remove(const Key &key, std::string *error, bool *removed)
{
    std::vector<Key> gone;
    const bool ok = removeAll({key}, error, &gone);
    if (removed) *removed = ok && !gone.empty();
    return ok;
}

bool BoxFile::removeAll(const std::vector<Key> &keys, std::string *error, std::vector<Key> *removed)
{
    clearScratch();
    std::vector<Key> present;
    for (const Key &key : keys) {
        if (!contains(key) || std::find(present.begin(), present.end(), key) != present.end()) continue;
        if (!encode(key, nullptr, error)) return false;
        present.push_back(key);
    }
    if (removed) *removed = present;
    if (present.empty()) return true;
    return append(error);
}

void BoxFile::clearScratch()
{
    m_scratch.clear();
    m_scratchFrames.clear();
}

bool BoxFile::encode(const Key &key, const Value *value, std::string *error)
{
    FrameSpan written;
    if (!FrameCodec::append(m_scratch, key, value, error, &written)) return false;
    m_scratchFrames.push_back(written);
    return true;
}

// Another program may have written to, replaced or deleted the box file in spite of the
// locks (an editor, a copy, a program that takes no lock). Appending at this box's end as
// it remembers it would then overwrite that program's bytes, or land in a file that nobody
// reads any more. Once seen, every later write is refused too: what is in memory is stale.
// One system call per write: the size shows bytes added or cut, and a file with no name
// left was deleted or replaced by a rename over its name.
bool BoxFile::checkFileUnchanged(const char *action, std::string *error)
{
    if (m_changedUnderneath.empty()) {
        std::uint64_t size = 0;
        bool linked = true;
        std::string ioError;
        if (!m_file.sizeAndLinked(size, linked, &ioError)) {
            if (error) *error = "Cannot " + std::string(action) + " the box " + boxLabel(m_name) + ": " + ioError;
            return false;
        }
        if (!linked)
            m_changedUnderneath = "its file \"" + m_boxPath.string() +
                                  "\" was replaced or deleted by another program while this one had the box open";
        else if (size != m_buffer.size())
            m_changedUnderneath = "its file \"" + m_boxPath.string() +
                                  "\" was changed by another program while this one had the box open (" +
                                  std::to_string(size) + " bytes on disk where this program wrote " +
                                  std::to_string(m_buffer.size()) + ")";
    }
    if (m_changedUnderneath.empty()) return true;
    if (error)
        *error = "Cannot " + std::string(action) + " the box " + boxLabel(m_name) + ": " + m_changedUnderneath +
                 ". Nothing more is written to it, so that the other program's data is not overwritten; open the "
                 "box again to read it as it is now.";
    return false;
}

// Appends the encoded frames with one write, then applies them to the index.
bool BoxFile::append(std::string *error)
{
    if (!checkFileUnchanged("save to", error)) return false;
    const std::string &frames = m_scratch;
    const std::uint64_t start = m_buffer.size();
    try {
        // So that nothing can fail after the write.
        m_buffer.reserve(m_buffer.size() + frames.size());
        m_index.reserve(m_index.size() + m_scratchFrames.size());
    } catch (const std::bad_alloc &) {
        if (error) *error = "Cannot save to the box " + boxLabel(m_name) + ": out of memory.";
        return false;
    }
    std::string ioError;
    if (!m_file.writeAt(start, frames.data(), frames.size(), &ioError)) {
        // Cut off whatever part of the frames reached the file; the index was not touched.
        m_file.truncate(start, nullptr);
        if (error) *error = "Cannot save to the box " + boxLabel(m_name) + ": " + ioError;
        return false;
    }
    m_buffer.append(frames.data(), frames.size());

    const std::uint8_t *base = m_buffer.data();
    for (FrameSpan frame : m_scratchFrames) {
        frame.offset += start;
        const FrameSlot slot = FrameIndex::slotFor(base, frame);
        if (!frame.isDeletion()) {
            if (m_index.upsert(base, slot))
                ++m_deletedEntries;
            else
                m_sortedKeysValid = false;
        } else if (m_index.erase(base, FrameIndex::keyBytes(base, slot), slot.hash)) {
            ++m_deletedEntries;
            m_sortedKeysValid = false;
        }
    }

    if (shouldCompact(m_deletedEntries, m_index.size())) {
        std::string compactionError;
        if (compact(&compactionError))
            m_lastCompactionError.clear();
        else
            m_lastCompactionError = compactionError;
    }
    return true;
}

bool BoxFile::lockCompactionFile(PlatformFile &file, std::string *error)
{
    switch (file.tryLockExclusive(error)) {
    case PlatformFile::LockResult::Locked: return true;
    case PlatformFile::LockResult::HeldElsewhere:
        if (error) *error = "another process holds \"" + m_compactionPath.string() + "\"";
        return false;
    case PlatformFile::LockResult::Failed: return false;
    }
    return false;
}

bool BoxFile::shouldCompact(std::uint64_t deletedEntries, std::uint64_t keys)
{
    return deletedEntries > format::kCompactionMinDeleted &&
           deletedEntries * format::kCompactionRatioDenominator > keys * format::kCompactionRatioNumerator;
}

bool BoxFile::compact(std::string *error)
{
    if (m_compacting) return true;  // one compaction at a time
    m_compacting = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_compacting};
    if (!checkFileUnchanged("compact", error)) return false;

    // The current frames in file order, copied byte for byte.
    std::vector<FrameSlot *> slots;
    slots.reserve(m_index.size());
    std::size_t total = 0;
    m_index.forEach([&](FrameSlot &slot) {
        slots.push_back(&slot);
        total += slot.length;
    });
    std::sort(slots.begin(), slots.end(), [](const FrameSlot *a, const FrameSlot *b) { return a->offset < b->offset; });
    ByteBuffer compacted;
    compacted.reserve(total);
    for (const FrameSlot *slot : slots) compacted.append(m_buffer.data() + slot->offset, slot->length);

    // Durable before it replaces the box file, and the folder durable after: a power cut
    // leaves either the old box or the whole new one.
    // Locked before it replaces the box file, so the box file stays locked throughout.
    PlatformFile file;
    std::string ioError;
    if (!file.open(m_compactionPath, PlatformFile::Mode::CreateEmpty, &ioError) || !lockCompactionFile(file, &ioError) ||
        !file.writeAt(0, compacted.data(), compacted.size(), &ioError) || !file.sync(&ioError) ||
        !fileops::replace(m_compactionPath, m_boxPath, &ioError)) {
        file.close();
        fileops::remove(m_compactionPath, nullptr);
        if (error) *error = "Cannot compact the box " + boxLabel(m_name) + ": " + ioError;
        return false;
    }
    fileops::syncFolder(m_root, nullptr);

    file.renamedTo(m_boxPath);
    m_file = std::move(file);  // the compaction file's handle now reads and writes the box file
    std::uint64_t offset = 0;
    for (FrameSlot *slot : slots) {
        slot->offset = offset;
        offset += slot->length;
    }
    m_buffer = std::move(compacted);
    m_deletedEntries = 0;
    return true;
}

}  // namespace vell
