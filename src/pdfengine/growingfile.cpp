/*
 * Reads a file that another process is still writing, as a QIODevice of the announced full length.
 * open waits for the head bytes, requires a linearisation header whose length equals that total,
 * and sets m_waitUpTo to a little past the first page's end. readData waits for bytes only when
 * the read ends at or before m_waitUpTo; past that, it succeeds only if the bytes are already
 * written. waitFor is woken by inotify write events, or else by short sleeps, and it re-checks the
 * size with fstat each time.
 */
#include "pdfengine/growingfile.h"

#include "pdfengine/linearisation.h"

#include <QDeadlineTimer>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The parser reads ahead in blocks: reads a little past the first-page end still wait.
constexpr qint64 firstPageSlack = 64 * 1024;
// A wake-up now and then even without a write event, in case one is missed.
constexpr int longestSleepMs = 50;

bool readAt(int fd, char *data, qint64 size, qint64 offset)
{
    // Retries on EINTR; a zero return (no bytes written there yet) or an error fails the whole
    // read, so a caller never gets a short read.
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

} // namespace

GrowingFile::GrowingFile(int fd, int watch, qint64 total, std::chrono::milliseconds patience)
    : m_fd(fd)
    , m_watch(watch)
    , m_total(total)
    , m_patience(patience)
{
}

GrowingFile::~GrowingFile()
{
    if (m_watch >= 0)
        ::close(m_watch);
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<GrowingFile> GrowingFile::open(const QString &path, qint64 totalBytes,
                                               std::chrono::milliseconds patience, QString *error)
{
    const QByteArray name = path.toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || totalBytes <= 0) {
        if (fd >= 0)
            ::close(fd);
        *error = QStringLiteral("file not found");
        return nullptr;
    }
    // If inotify cannot be set up, watch stays -1 and waitFor falls back to sleeping briefly and
    // re-checking the size.
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0 && ::inotify_add_watch(watch, name.constData(), IN_MODIFY | IN_CLOSE_WRITE) < 0) {
        ::close(watch);
        watch = -1;
    }
    std::unique_ptr<GrowingFile> file(new GrowingFile(fd, watch, totalBytes, patience));
    file->QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const qint64 headSize = std::min(totalBytes, Linearisation::headBytes);
    QByteArray head(headSize, Qt::Uninitialized);
    if (!file->waitFor(headSize) || !readAt(fd, head.data(), headSize, 0)) {
        *error = QStringLiteral("data not yet available");
        return nullptr;
    }
    const std::optional<Linearisation::Header> linearisation = Linearisation::parse(head);
    if (!linearisation || linearisation->length != totalBytes) {
        *error = QStringLiteral("the file is not linearised");
        return nullptr;
    }
    // Example: /E 200000 in a 5,000,000-byte file gives m_waitUpTo 265536; reads that end past it
    // are not waited for.
    file->m_waitUpTo = std::min(totalBytes, linearisation->firstPageEnd + firstPageSlack);
    return file;
}

qint64 GrowingFile::written() const
{
    struct stat status{};
    return ::fstat(m_fd, &status) == 0 ? qint64(status.st_size) : 0;
}

bool GrowingFile::waitFor(qint64 end)
{
    qint64 seen = written();
    // Patience measures quiet time, not total time: the deadline restarts whenever the size grows,
    // so a slow but steady download does not time out.
    QDeadlineTimer quiet(m_patience);
    while (seen < end) {
        const qint64 left = quiet.remainingTime();
        if (left <= 0)
            return false;
        const int sleepMs = int(std::min<qint64>(left, longestSleepMs));
        if (m_watch >= 0) {
            pollfd events{m_watch, POLLIN, 0};
            if (::poll(&events, 1, sleepMs) > 0) {
                char drain[4096];
                // Drains the queued events (the descriptor is nonblocking) so that the next poll
                // sleeps until a new write instead of returning at once.
                while (::read(m_watch, drain, sizeof drain) > 0) {
                }
            }
        } else {
            ::usleep(useconds_t(std::min(sleepMs, 5)) * 1000);
        }
        const qint64 now = written();
        if (now > seen) {
            seen = now;
            quiet.setRemainingTime(m_patience);   // still arriving: wait on
        }
    }
    return true;
}

qint64 GrowingFile::readData(char *data, qint64 maxSize)
{
    const qint64 at = pos();
    // Reads are clipped to the announced total: a position at the end gives 0, and a position
    // beyond it gives -1.
    const qint64 want = std::min(maxSize, m_total - at);
    if (want <= 0)
        return want == 0 ? 0 : -1;
    const qint64 end = at + want;
    // Page 1's part of the file is waited for; the rest only read when it is there.
    if (written() < end && (end > m_waitUpTo || !waitFor(end)))
        return -1;
    return readAt(m_fd, data, want, at) ? want : -1;
}
