/*
 * Wraps one open file, a POSIX descriptor or a Windows handle, behind the same calls. These cover
 * positional reads and writes that loop until every byte is moved, size and link checks,
 * truncation, flushing to disk and a non-blocking exclusive lock, and fileops adds helpers that
 * act on paths. open must succeed before the other members are used, while close, the destructor
 * and moves leave at most one owner per handle. Failures return false and, when error is given,
 * set a message naming the quoted path and the system's reason.
 */
#include "store/platformfile.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vell {

namespace {
std::string quoted(const std::filesystem::path &p)
{
    return "\"" + p.string() + "\"";
}
}  // namespace

PlatformFile::~PlatformFile()
{
    close();
}

PlatformFile::PlatformFile(PlatformFile &&other) noexcept
{
    *this = std::move(other);
}

PlatformFile &PlatformFile::operator=(PlatformFile &&other) noexcept
{
    // Without this check, a self-move would close the handle and then keep the closed value.
    if (this != &other) {
        close();
        m_path = std::move(other.m_path);
#ifdef _WIN32
        m_handle = std::exchange(other.m_handle, nullptr);
#else
        m_fd = std::exchange(other.m_fd, -1);
#endif
    }
    return *this;
}

#ifndef _WIN32

std::string PlatformFile::describe(const char *what) const
{
    // Reads errno when it is called, so it must come straight after the failing call, before
    // anything else can change errno.
    return std::string(what) + " " + quoted(m_path) + ": " + std::strerror(errno);
}

bool PlatformFile::open(const std::filesystem::path &path, Mode mode, std::string *error)
{
    // Closing first lets an open object be reopened without leaking its old descriptor. m_path is
    // kept even on failure so that the message names the file.
    close();
    m_path = path;
    int flags = O_CLOEXEC;  // never leak a box or lock handle into a child process
    // ReadOnly needs an existing file and ReadWrite creates one if it is missing. CreateEmpty also
    // cuts the file to zero bytes, and CreateNew fails when the file already exists. The mode 0644
    // applies only when a file is created, less the process umask.
    switch (mode) {
    case Mode::ReadOnly: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case Mode::CreateEmpty: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    do {
        m_fd = ::open(path.c_str(), flags, 0644);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        if (error) *error = describe("Cannot open");
        return false;
    }
    return true;
}

bool PlatformFile::isOpen() const
{
    return m_fd >= 0;
}

void PlatformFile::close()
{
    // Resetting to -1 makes a second close, or the destructor after close, do nothing.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool PlatformFile::size(std::uint64_t &out, std::string *error) const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        if (error) *error = describe("Cannot read the size of");
        return false;
    }
    out = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool PlatformFile::sizeAndLinked(std::uint64_t &size, bool &linked, std::string *error) const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        if (error) *error = describe("Cannot read the size of");
        return false;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    // st_nlink is 0 once every folder entry for the file has been removed while it is still open,
    // as after a delete.
    linked = st.st_nlink > 0;
    return true;
}

bool PlatformFile::readAt(std::uint64_t offset, void *buffer, std::size_t n, std::string *error) const
{
    auto *p = static_cast<char *>(buffer);
    while (n > 0) {
        // pread neither uses nor moves the descriptor's file position, and it may return fewer
        // bytes than asked, so the loop carries on from where it stopped.
        const ssize_t got = ::pread(m_fd, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // A return of 0 means the file ended first, which sets no errno, so EIO gives the
            // message a reason. For example, reading 100 bytes at offset 950 of a 1000-byte file
            // gets 50 bytes, then 0, and the call fails.
            if (got == 0) errno = EIO;
            if (error) *error = describe("Cannot read");
            return false;
        }
        p += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool PlatformFile::writeAt(std::uint64_t offset, const void *data, std::size_t n, std::string *error)
{
    const auto *p = static_cast<const char *>(data);
    while (n > 0) {
        const ssize_t put = ::pwrite(m_fd, p, n, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write that moves no bytes sets no errno either, so it is reported as a full disk.
            if (put == 0) errno = ENOSPC;
            if (error) *error = describe("Cannot write to");
            return false;
        }
        p += put;
        n -= static_cast<std::size_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
    return true;
}

bool PlatformFile::truncate(std::uint64_t size, std::string *error)
{
    int rc;
    do {
        rc = ::ftruncate(m_fd, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (error) *error = describe("Cannot truncate");
        return false;
    }
    return true;
}

bool PlatformFile::sync(std::string *error)
{
    // fsync returns only once the file's data and metadata have reached the device, or it fails.
    if (::fsync(m_fd) != 0) {
        if (error) *error = describe("Cannot flush to disk");
        return false;
    }
    return true;
}

PlatformFile::LockResult PlatformFile::tryLockExclusive(std::string *error)
{
    // flock: the lock belongs to this open file, so a second open of the same box
    // conflicts even inside one process.
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return LockResult::Locked;
    // EWOULDBLOCK means another open file holds the lock, which the caller can tell apart from a
    // real failure; only a real failure fills error. The lock lasts until the descriptor is
    // closed.
    if (errno == EWOULDBLOCK) return LockResult::HeldElsewhere;
    if (error) *error = describe("Cannot lock");
    return LockResult::Failed;
}

bool PlatformFile::isStillAt(const std::filesystem::path &path) const
{
    struct stat mine {}, named {};
    // True only when the path still names this very file, with the same device and inode. A
    // missing path or a failing stat gives false, and stat follows a symbolic link at the path.
    if (::fstat(m_fd, &mine) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

namespace fileops {

bool syncFolder(const std::filesystem::path &folder, std::string *error)
{
    // Flushing a folder makes its entries durable, such as a name given by replace. O_DIRECTORY
    // makes the open fail for anything but a folder.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // The message is built before close(), so errno still holds the reason from open or fsync.
        if (error) *error = "Cannot flush the folder " + quoted(folder) + " to disk: " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool replace(const std::filesystem::path &from, const std::filesystem::path &to, std::string *error)
{
    // rename replaces an existing target in one step, so the path names either the old file or the
    // new one, never neither. Both paths must be on the same file system.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        if (error) *error = "Cannot move " + quoted(from) + " to " + quoted(to) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool remove(const std::filesystem::path &path, std::string *error)
{
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        if (error) *error = "Cannot delete " + quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool exists(const std::filesystem::path &path)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so a link whose target is missing still counts as
    // existing.
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace fileops

#else  // _WIN32

std::string PlatformFile::describe(const char *what) const
{
    return std::string(what) + " " + quoted(m_path) + ": " + std::system_category().message(static_cast<int>(GetLastError()));
}

bool PlatformFile::open(const std::filesystem::path &path, Mode mode, std::string *error)
{
    close();
    m_path = path;
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    // These are the same modes as on POSIX: OPEN_EXISTING for ReadOnly, OPEN_ALWAYS creates a
    // missing file, CREATE_ALWAYS empties an existing one and CREATE_NEW fails when the file
    // exists.
    switch (mode) {
    case Mode::ReadOnly: break;
    case Mode::ReadWrite: access |= GENERIC_WRITE; disposition = OPEN_ALWAYS; break;
    case Mode::CreateEmpty: access |= GENERIC_WRITE; disposition = CREATE_ALWAYS; break;
    case Mode::CreateNew: access |= GENERIC_WRITE; disposition = CREATE_NEW; break;
    }
    // Sharing read, write and delete lets other handles read the box and lets the file be renamed
    // or deleted while it is open. Exclusion is left to tryLockExclusive.
    HANDLE h = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = describe("Cannot open");
        return false;
    }
    // Stored only on success, so isOpen can test for nullptr rather than INVALID_HANDLE_VALUE.
    m_handle = h;
    return true;
}

bool PlatformFile::isOpen() const
{
    return m_handle != nullptr;
}

void PlatformFile::close()
{
    if (m_handle) CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
}

bool PlatformFile::size(std::uint64_t &out, std::string *error) const
{
    LARGE_INTEGER s;
    if (!GetFileSizeEx(static_cast<HANDLE>(m_handle), &s)) {
        if (error) *error = describe("Cannot read the size of");
        return false;
    }
    out = static_cast<std::uint64_t>(s.QuadPart);
    return true;
}

bool PlatformFile::sizeAndLinked(std::uint64_t &size, bool &linked, std::string *error) const
{
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(static_cast<HANDLE>(m_handle), FileStandardInfo, &info, sizeof info)) {
        if (error) *error = describe("Cannot read the size of");
        return false;
    }
    size = static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
    // With FILE_SHARE_DELETE the file can be deleted while it is open. It then reports a pending
    // delete, which counts as unlinked, just as a link count of 0 does.
    linked = !info.DeletePending && info.NumberOfLinks > 0;
    return true;
}

namespace {
OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED o{};
    // The 64-bit offset is split into two DWORDs; for example, 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1. ReadFile and WriteFile use it as the position for the call.
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}
}  // namespace

bool PlatformFile::readAt(std::uint64_t offset, void *buffer, std::size_t n, std::string *error) const
{
    auto *p = static_cast<char *>(buffer);
    while (n > 0) {
        OVERLAPPED o = at(offset);
        DWORD got = 0;
        // One call moves at most 2^30 bytes, so the count fits a DWORD even when n does not, and
        // the loop moves the rest.
        const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
        // got == 0 means the read began at or past the end of the file, and it is treated as a
        // failure so the loop cannot spin.
        if (!ReadFile(static_cast<HANDLE>(m_handle), p, want, &got, &o) || got == 0) {
            if (error) *error = describe("Cannot read");
            return false;
        }
        p += got;
        n -= got;
        offset += got;
    }
    return true;
}

bool PlatformFile::writeAt(std::uint64_t offset, const void *data, std::size_t n, std::string *error)
{
    const auto *p = static_cast<const char *>(data);
    while (n > 0) {
        OVERLAPPED o = at(offset);
        DWORD put = 0;
        const DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
        // A write that moves no bytes is treated as a failure, so the loop cannot spin.
        if (!WriteFile(static_cast<HANDLE>(m_handle), p, want, &put, &o) || put == 0) {
            if (error) *error = describe("Cannot write to");
            return false;
        }
        p += put;
        n -= put;
        offset += put;
    }
    return true;
}

bool PlatformFile::truncate(std::uint64_t size, std::string *error)
{
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(static_cast<HANDLE>(m_handle), FileEndOfFileInfo, &info, sizeof info)) {
        if (error) *error = describe("Cannot truncate");
        return false;
    }
    return true;
}

bool PlatformFile::sync(std::string *error)
{
    if (!FlushFileBuffers(static_cast<HANDLE>(m_handle))) {
        if (error) *error = describe("Cannot flush to disk");
        return false;
    }
    return true;
}

PlatformFile::LockResult PlatformFile::tryLockExclusive(std::string *error)
{
    // Windows byte-range locks are mandatory: a lock on the first byte of a box file would
    // keep other processes from even reading it. One byte far past any real end locks the
    // file for every process that asks the same, and leaves its bytes readable.
    OVERLAPPED o{};
    // This is offset 0x7FFFFFFFFFFFFFFF, the largest signed 64-bit value, with a length of 1 byte.
    // LOCKFILE_FAIL_IMMEDIATELY makes the call return at once rather than wait.
    o.Offset = 0xFFFFFFFF;
    o.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(static_cast<HANDLE>(m_handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o))
        return LockResult::Locked;
    // ERROR_LOCK_VIOLATION means another handle holds the byte. The lock is released when this
    // handle is closed.
    if (GetLastError() == ERROR_LOCK_VIOLATION) return LockResult::HeldElsewhere;
    if (error) *error = describe("Cannot lock");
    return LockResult::Failed;
}

bool PlatformFile::isStillAt(const std::filesystem::path &path) const
{
    // A locked file cannot be replaced on Windows while open without FILE_SHARE_DELETE races
    // mattering the same way; compare the file identity to be safe.
    BY_HANDLE_FILE_INFORMATION mine{}, named{};
    // Access 0 opens the path only to query it, and full sharing keeps this open from conflicting
    // with any handle already open on the file.
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(static_cast<HANDLE>(m_handle), &mine) &&
                    GetFileInformationByHandle(h, &named);
    CloseHandle(h);
    // The volume serial number together with the file index identifies one file. A missing path or
    // a failed query gives false.
    return ok && mine.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           mine.nFileIndexHigh == named.nFileIndexHigh && mine.nFileIndexLow == named.nFileIndexLow;
}

namespace fileops {

bool syncFolder(const std::filesystem::path &, std::string *)
{
    return true;  // folder entries are made durable by the file system itself
}

bool replace(const std::filesystem::path &from, const std::filesystem::path &to, std::string *error)
{
    // MOVEFILE_REPLACE_EXISTING overwrites the target, and MOVEFILE_WRITE_THROUGH makes the call
    // return only once the move has been flushed to disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (error) *error = "Cannot move " + quoted(from) + " to " + quoted(to) + ": " +
                            std::system_category().message(static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}

bool remove(const std::filesystem::path &path, std::string *error)
{
    // As on POSIX, a file that is already missing counts as removed.
    if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        if (error) *error = "Cannot delete " + quoted(path) + ": " +
                            std::system_category().message(static_cast<int>(GetLastError()));
        return false;
    }
    return true;
}

bool exists(const std::filesystem::path &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace fileops

#endif

}  // namespace vell
