// The lock file that keeps a box open in one process only, and the helper that locks the
// box file itself.
#pragma once

#include "store/platformfile.h"

#include <filesystem>
#include <string>

namespace vell {

class BoxLock {
public:
    enum class Result { Locked, HeldElsewhere, Failed };

    BoxLock() = default;
    ~BoxLock() { release(); }
    BoxLock(const BoxLock &) = delete;
    BoxLock &operator=(const BoxLock &) = delete;

    // Creates or empties the lock file and takes an exclusive lock on it without waiting.
    Result acquire(const std::filesystem::path &lockPath, std::string *error);
    // Deletes the lock file (while still holding the lock, so no other process can
    // lock a file that is about to vanish), then lets go. A lock file that is no longer
    // this one (deleted and made again by someone else) is left alone. Does nothing when
    // not held.
    void release();
    bool held() const { return m_file.isOpen(); }

    // Opens path in mode into file and locks it exclusively without waiting. When the path
    // was replaced or deleted between the open and the lock, the lock would guard a file
    // that nobody else opens, so it tries again.
    static Result openLocked(PlatformFile &file, const std::filesystem::path &path, PlatformFile::Mode mode,
                             std::string *error);

private:
    PlatformFile m_file;
};

}  // namespace vell
