#include "boxlock.h"

namespace vell {

BoxLock::Result BoxLock::acquire(const std::filesystem::path &lockPath, std::string *error)
{
    release();
    // A holder that closes its box deletes the lock file; a file we locked just after it
    // was deleted protects nothing, so check that the path still names it, and retry.
    for (int attempt = 0; attempt < 20; ++attempt) {
        PlatformFile file;
        if (!file.open(lockPath, PlatformFile::Mode::CreateEmpty, error)) return Result::Failed;
        switch (file.tryLockExclusive(error)) {
        case PlatformFile::LockResult::HeldElsewhere: return Result::HeldElsewhere;
        case PlatformFile::LockResult::Failed: return Result::Failed;
        case PlatformFile::LockResult::Locked: break;
        }
        if (file.isStillAt(lockPath)) {
            m_file = std::move(file);
            return Result::Locked;
        }
    }
    if (error) *error = "Cannot lock \"" + lockPath.string() + "\": the lock file keeps being replaced";
    return Result::Failed;
}

void BoxLock::release()
{
    if (!m_file.isOpen()) return;
    fileops::remove(m_file.path(), nullptr);
    m_file.close();
}

}  // namespace vell
