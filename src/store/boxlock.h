// The lock file that keeps a box open in one process only.
#pragma once

#include "platformfile.h"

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
    // lock a file that is about to vanish), then lets go. Does nothing when not held.
    void release();
    bool held() const { return m_file.isOpen(); }

private:
    PlatformFile m_file;
};

}  // namespace vell
