#include "store/boxlock.h"

namespace vell {

BoxLock::Result BoxLock::openLocked(PlatformFile &file, const std::filesystem::path &path, PlatformFile::Mode mode,
                                    std::string *error)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!file.open(path, mode, error)) return Result::Failed;
        switch (file.tryLockExclusive(error)) {
        case PlatformFile::LockResult::HeldElsewhere: file.close(); return Result::HeldElsewhere;
        case PlatformFile::LockResult::Failed: file.close(); return Result::Failed;
        case PlatformFile::LockResult::Locked: break;
        }
        if (file.isStillAt(path)) return Result::Locked;
        file.close();
    }
    if (error) *error = "Cannot lock \"" + path.string() + "\": the file keeps being replaced";
    return Result::Failed;
}

BoxLock::Result BoxLock::acquire(const std::filesystem::path &lockPath, std::string *error)
{
    release();
    // A holder that closes its box deletes the lock file; a file locked just after it was
    // deleted protects nothing, hence openLocked's check that the path still names it.
    return openLocked(m_file, lockPath, PlatformFile::Mode::CreateEmpty, error);
}

void BoxLock::release()
{
    if (!m_file.isOpen()) return;
    if (m_file.isStillAt(m_file.path())) fileops::remove(m_file.path(), nullptr);
    m_file.close();
}

}  // namespace vell
