// One open box: its file, its lock and the index of its current frames.
#pragma once

#include "store/boxlock.h"
#include "store/boxscanner.h"
#include "store/bytebuffer.h"
#include "store/platformfile.h"
#include "store/vellkey.h"
#include "store/vellvalue.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vell {

// What the open did about a damaged tail.
struct Recovery {
    bool happened = false;
    std::uint64_t offset = 0;            // the file was cut to this length
    std::uint64_t droppedBytes = 0;
    std::filesystem::path keptAside;     // the dropped bytes, copied here first
    std::string reason;
};

class BoxFile {
public:
    enum class OpenFailure { None, HeldElsewhere, Other };

    // Opens (creating when missing) the box `name` in `root`: takes its lock file and a lock
    // on the box file itself, picks up a leftover compaction file, reads every frame and
    // recovers a damaged tail.
    static std::unique_ptr<BoxFile> open(const std::filesystem::path &root, std::string_view name, std::string *error,
                                         OpenFailure *failure = nullptr);
    ~BoxFile();  // closes the box and deletes its lock file
    BoxFile(const BoxFile &) = delete;
    BoxFile &operator=(const BoxFile &) = delete;

    // File paths of a box; the name is lower-cased as the open does.
    static std::filesystem::path boxFilePath(const std::filesystem::path &root, std::string_view name);
    static std::filesystem::path compactionFilePath(const std::filesystem::path &root, std::string_view name);
    static std::filesystem::path lockFilePath(const std::filesystem::path &root, std::string_view name);
    // Box names become file names: refuse empty names, separators and "." / "..".
    static bool checkName(std::string_view name, std::string *error);

    const std::string &name() const { return m_name; }
    std::size_t count() const { return m_index.size(); }
    // Integer keys by value, then text keys by UTF-16 code units.
    const std::vector<Key> &keys() const;
    bool contains(const Key &key) const { return findSlot(key) != nullptr; }
    std::optional<Value> get(const Key &key) const;

    // One append per call. On failure nothing changes, in memory or in the file. A box whose
    // file another program changed, replaced or deleted while it was open refuses every
    // write from then on (and compaction too) rather than write over that program's bytes.
    bool put(const Key &key, const Value &value, std::string *error);
    bool putAll(const std::vector<std::pair<Key, Value>> &entries, std::string *error);
    // Writes deletion frames for the keys present; absent keys write nothing.
    // removed (optional) receives the keys that were present.
    bool remove(const Key &key, std::string *error, bool *removed = nullptr);
    bool removeAll(const std::vector<Key> &keys, std::string *error, std::vector<Key> *removed = nullptr);

    // Rewrites the box file with only the current frames.
    bool compact(std::string *error);
    // The rule applied after every write: counter above 60 and counter / keys above 0.15.
    static bool shouldCompact(std::uint64_t deletedEntries, std::uint64_t keys);

    std::uint64_t deletedEntries() const { return m_deletedEntries; }
    std::uint64_t fileSize() const { return m_buffer.size(); }
    const Recovery &recovery() const { return m_recovery; }
    // The last compaction that failed after a successful write (the write itself stands).
    const std::string &lastCompactionError() const { return m_lastCompactionError; }
    const std::filesystem::path &path() const { return m_boxPath; }

private:
    BoxFile() = default;
    bool load(std::string *error, OpenFailure *failure);
    bool recoverTail(const ScanResult &scan, std::string *error);
    // Encodes one frame into the scratch buffer; append() then writes them all at once.
    void clearScratch();
    bool encode(const Key &key, const Value *value, std::string *error);
    bool append(std::string *error);
    bool checkFileUnchanged(const char *action, std::string *error);
    bool lockCompactionFile(PlatformFile &file, std::string *error);
    const FrameSlot *findSlot(const Key &key) const;

    std::string m_name;
    std::filesystem::path m_root;
    std::filesystem::path m_boxPath;
    std::filesystem::path m_compactionPath;
    BoxLock m_lock;
    PlatformFile m_file;
    ByteBuffer m_buffer;  // the box file's bytes, mirrored; its size is the write offset
    FrameIndex m_index;
    std::uint64_t m_deletedEntries = 0;
    bool m_compacting = false;
    Recovery m_recovery;
    std::string m_lastCompactionError;
    std::string m_changedUnderneath;  // set when another program changed the box file: writes are refused
    std::string m_scratch;                   // frames being encoded, reused across calls
    std::vector<FrameSpan> m_scratchFrames;  // where each of them lies in m_scratch
    mutable std::vector<Key> m_sortedKeys;
    mutable bool m_sortedKeysValid = false;
};

}  // namespace vell
