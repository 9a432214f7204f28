// The few file operations the store needs, one implementation per platform.
// Linux (POSIX) is what is built and tested; the Windows branch is compiled only there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vell {

class PlatformFile {
public:
    enum class Mode {
        ReadOnly,      // existing file, reading only
        ReadWrite,     // created when missing, kept otherwise
        CreateEmpty,   // created when missing, emptied otherwise
        CreateNew,     // must not exist yet
    };
    enum class LockResult { Locked, HeldElsewhere, Failed };

    PlatformFile() = default;
    ~PlatformFile();
    PlatformFile(PlatformFile &&other) noexcept;
    PlatformFile &operator=(PlatformFile &&other) noexcept;
    PlatformFile(const PlatformFile &) = delete;
    PlatformFile &operator=(const PlatformFile &) = delete;

    bool open(const std::filesystem::path &path, Mode mode, std::string *error);
    bool isOpen() const;
    void close();

    bool size(std::uint64_t &out, std::string *error) const;
    // The size of the open file and whether any name still leads to it (false once it was
    // deleted, or replaced by a rename over its name), in one call.
    bool sizeAndLinked(std::uint64_t &size, bool &linked, std::string *error) const;
    // Reads exactly n bytes at offset.
    bool readAt(std::uint64_t offset, void *buffer, std::size_t n, std::string *error) const;
    // Writes all n bytes at offset, continuing after short writes; false on any failure.
    bool writeAt(std::uint64_t offset, const void *data, std::size_t n, std::string *error);
    bool truncate(std::uint64_t size, std::string *error);
    bool sync(std::string *error);

    // Takes an exclusive lock without waiting.
    LockResult tryLockExclusive(std::string *error);
    // True when path still names the file this handle has open (it was not replaced or deleted).
    bool isStillAt(const std::filesystem::path &path) const;

    const std::filesystem::path &path() const { return m_path; }
    // The open file was renamed to path: messages name it by its new name.
    void renamedTo(const std::filesystem::path &path) { m_path = path; }

private:
    std::string describe(const char *what) const;
    std::filesystem::path m_path;
#ifdef _WIN32
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

namespace fileops {
// Makes a folder's entries (new, renamed, deleted files) durable. No-op where unsupported.
bool syncFolder(const std::filesystem::path &folder, std::string *error);
// Moves from onto to, replacing to.
bool replace(const std::filesystem::path &from, const std::filesystem::path &to, std::string *error);
bool remove(const std::filesystem::path &path, std::string *error);
bool exists(const std::filesystem::path &path);
}  // namespace fileops

}  // namespace vell
