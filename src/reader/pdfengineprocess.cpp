/*
 * Starts, talks to and ends the PDF engine child process. spawn() makes a socket pair and a memory
 * file and starts the engine with them on the protocol's fixed descriptors; start() reuses the
 * process-wide spare engine when it runs under the current limits, else spawns one. call() sends
 * one request and waits for the answer under one deadline, and on any failure records Stalled or
 * Died and ends the engine; page pixels come through the memory file in takeImage(). stop() and
 * abandon() share m_mutex with start(), so a reader closing on another thread can end an engine
 * mid-call.
 */
#include "reader/pdfengineprocess.h"

#include "pdfengine/pdfengineprotocol.h"
#include "reader/readerlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

extern char **environ;

namespace {

std::mutex limitsMutex;

// An engine started ahead, for the next reader to take (its Qt and PDF library already loading).
std::mutex spareMutex;
bool keepSpare = false;
std::optional<PdfEngineProcess::Spawned> spare;
// Built on first use; every read and write goes through limitsMutex.
PdfEngineProcess::Limits &limits()
{
    static PdfEngineProcess::Limits current;
    return current;
}

constexpr char engineName[] = "qalmor-pdf-engine";
// Pages handed over that were larger than this are not kept in the memory file afterwards.
constexpr qint64 keptImageBytes = qint64(32) * 1024 * 1024;

// Moves a descriptor above the ones the engine is given, so that handing them over never
// overwrites the other.
int above(int fd)
{
    if (fd < 0)
        return fd;
    // F_DUPFD_CLOEXEC gives the lowest free descriptor from 10 up, marked close-on-exec; the
    // original is closed, so a failure returns -1 with the input gone.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

} // namespace

PdfEngineProcess::Limits PdfEngineProcess::defaultLimits()
{
    std::lock_guard lock(limitsMutex);
    return limits();
}

void PdfEngineProcess::setDefaultLimits(const Limits &value)
{
    std::lock_guard lock(limitsMutex);
    limits() = value;
}

QString PdfEngineProcess::executablePath()
{
    QStringList candidates;
    if (QCoreApplication::instance()) {
        const QString dir = QCoreApplication::applicationDirPath();
        // Tried in order: beside the program, then ../libexec next to it, then the configured
        // paths; the first executable file wins, and none gives an empty path.
        candidates << dir + QLatin1Char('/') + QLatin1String(engineName)
                   << QDir::cleanPath(dir + QStringLiteral("/../libexec/")) + QLatin1Char('/') + QLatin1String(engineName);
    }
#ifdef QALMOR_LIBEXEC_DIR
    candidates << QStringLiteral(QALMOR_LIBEXEC_DIR "/") + QLatin1String(engineName);
#endif
#ifdef QALMOR_BUILD_ENGINE_PATH
    // The build tree's engine, for the tests and benchmarks that run from there.
    candidates << QStringLiteral(QALMOR_BUILD_ENGINE_PATH);
#endif
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

PdfEngineProcess::~PdfEngineProcess()
{
    stop();
}

// Spawns an engine under `limits`; an error text when it could not.
std::optional<PdfEngineProcess::Spawned> PdfEngineProcess::spawn(const Limits &limits, QString *error)
{
    const QString program = executablePath();
    if (program.isEmpty()) {
        *error = QStringLiteral("the PDF engine (%1) is not installed").arg(QLatin1String(engineName));
        return std::nullopt;
    }
    int sockets[2] = {-1, -1};
    // SOCK_CLOEXEC keeps both ends out of other children; the engine gets its end only through
    // dup2, whose copy has the flag cleared.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        *error = QStringLiteral("no socket for the PDF engine: %1").arg(qt_error_string(errno));
        return std::nullopt;
    }
    const int ours = above(sockets[0]);
    const int theirs = above(sockets[1]);
    const int imageFile = above(memfd_create("qalmor-page", MFD_CLOEXEC));
    if (ours < 0 || theirs < 0 || imageFile < 0) {
        for (int fd : {ours, theirs, imageFile})
            if (fd >= 0)
                ::close(fd);
        *error = QStringLiteral("no memory file for the PDF engine: %1").arg(qt_error_string(errno));
        return std::nullopt;
    }

    const QByteArray path = QFile::encodeName(program);
    const QByteArray memory = QByteArray::number(limits.memoryBytes);
    const QByteArray cpu = QByteArray::number(limits.cpuSeconds);
    const QByteArray cacheGrowth = QByteArray::number(limits.cacheGrowthBytes);
    // argv points into the byte arrays above, which must outlive posix_spawn.
    std::array<char *, 8> argv{const_cast<char *>(path.constData()),        const_cast<char *>("--memory-bytes"),
                               const_cast<char *>(memory.constData()),      const_cast<char *>("--cpu-seconds"),
                               const_cast<char *>(cpu.constData()),         const_cast<char *>("--cache-growth-bytes"),
                               const_cast<char *>(cacheGrowth.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, PdfEngineProtocol::socketFd);
    posix_spawn_file_actions_adddup2(&actions, imageFile, PdfEngineProtocol::imageFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The engine starts with default signal handling whatever the program changed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(theirs);
    if (spawned != 0) {
        ::close(ours);
        ::close(imageFile);
        *error = QStringLiteral("the PDF engine could not be started: %1").arg(qt_error_string(spawned));
        return std::nullopt;
    }
    return Spawned{pid, ours, imageFile, limits};
}

void PdfEngineProcess::discard(const Spawned &engine)
{
    ::kill(engine.pid, SIGKILL);
    int status = 0;
    while (waitpid(engine.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(engine.socket);
    ::close(engine.imageFile);
}

void PdfEngineProcess::keepSpareReady(bool keep)
{
    {
        std::lock_guard lock(spareMutex);
        keepSpare = keep;
    }
    if (keep)
        prepareSpare();
    else if (std::optional<Spawned> engine = takeSpare(std::nullopt))
        discard(*engine);
}

void PdfEngineProcess::prepareSpare()
{
    std::lock_guard lock(spareMutex);
    // The lock is held across spawn(), so two callers never start two spares.
    if (!keepSpare || spare)
        return;
    QString error;
    spare = spawn(defaultLimits(), &error);
    if (!spare)
        qCWarning(lcReader) << "no spare PDF engine:" << error;
}

qint64 PdfEngineProcess::sparePid()
{
    std::lock_guard lock(spareMutex);
    return spare ? spare->pid : 0;
}

// The spare engine when it still runs under these limits (any limits for nullopt); one that
// died or runs under others is ended.
std::optional<PdfEngineProcess::Spawned> PdfEngineProcess::takeSpare(std::optional<Limits> limits)
{
    std::optional<Spawned> engine;
    {
        std::lock_guard lock(spareMutex);
        // Taken out under the lock, checked and discarded outside it, so a slow kill never holds
        // spareMutex.
        engine = std::exchange(spare, std::nullopt);
    }
    if (!engine)
        return std::nullopt;
    int status = 0;
    // WNOHANG gives 0 while the child still runs; any other result counts as dead.
    const bool alive = waitpid(engine->pid, &status, WNOHANG) == 0;
    // Compared field by field: a spare spawned under other limits is not reused.
    const bool fits = !limits
        || (limits->memoryBytes == engine->limits.memoryBytes && limits->cpuSeconds == engine->limits.cpuSeconds
            && limits->cacheGrowthBytes == engine->limits.cacheGrowthBytes);
    if (alive && fits)
        return engine;
    if (alive) {
        discard(*engine);
    } else {
        ::close(engine->socket);
        ::close(engine->imageFile);
    }
    return std::nullopt;
}

bool PdfEngineProcess::start(QString *error)
{
    stop();
    // Copied once, so a later setDefaultLimits() applies to the next start, not to this engine.
    m_limits = defaultLimits();
    bool tookSpare = false;
    std::optional<Spawned> engine = takeSpare(m_limits);
    // The next book's engine is owed from now on, also when the spare had died, so that the next
    // book finds one again; it starts once this engine has drawn its first page.
    m_spareOwed = true;
    if (engine) {
        tookSpare = true;
    } else {
        QString why;
        engine = spawn(m_limits, &why);
        if (!engine) {
            if (error)
                *error = why;
            m_failure = Failure::NotStarted;
            return false;
        }
    }
    std::lock_guard lock(m_mutex);
    // abandon() may have run while the engine was spawned outside the lock; the new engine is then
    // ended at once rather than kept.
    if (m_abandoned) {
        discard(*engine);
        if (error)
            *error = QStringLiteral("the reader is closing");
        m_failure = Failure::NotStarted;
        return false;
    }
    m_pid = engine->pid;
    m_socket = engine->socket;
    m_imageFile = engine->imageFile;
    m_failure = Failure::None;
    m_fromSpare = tookSpare;
    return true;
}

bool PdfEngineProcess::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_pid > 0;
}

pid_t PdfEngineProcess::pid() const
{
    std::lock_guard lock(m_mutex);
    return m_pid;
}

std::optional<QByteArray> PdfEngineProcess::call(const QByteArray &request)
{
    if (!isRunning()) {
        m_failure = Failure::NotStarted;
        return std::nullopt;
    }
    // One deadline covers sending and receiving, so a request never waits longer than
    // requestTimeoutMs in all.
    const QDeadlineTimer deadline(m_limits.requestTimeoutMs);
    std::optional<QByteArray> answer;
    if (PdfEngineProtocol::sendMessage(m_socket, request, deadline))
        answer = PdfEngineProtocol::receiveMessage(m_socket, deadline);
    if (answer && !answer->isEmpty())
        return answer;
    // An expired deadline means the engine hung; otherwise the socket failed first, which is read
    // as the engine having died, also when abandon() killed it.
    m_failure = deadline.hasExpired() ? Failure::Stalled : Failure::Died;
    bool closing = false;
    {
        std::lock_guard lock(m_mutex);
        closing = m_abandoned;
    }
    if (!closing)
        qCWarning(lcReader) << "the PDF engine" << (m_failure == Failure::Stalled ? "stalled" : "stopped")
                            << "and is ended";
    // After any failure the engine is killed and reaped, so later calls report NotStarted until
    // start() runs again.
    stop();
    return std::nullopt;
}

QImage PdfEngineProcess::takeImage(int width, int height, int bytesPerLine, int format)
{
    const auto imageFormat = QImage::Format(format);
    const bool knownFormat = imageFormat == QImage::Format_ARGB32_Premultiplied || imageFormat == QImage::Format_ARGB32
        || imageFormat == QImage::Format_RGB32;
    if (!knownFormat || width <= 0 || height <= 0 || m_imageFile < 0) {
        m_failure = Failure::Refused;
        return {};
    }
    QImage image(width, height, imageFormat);
    // The pixels are read as one block of sizeInBytes, so the engine's stride must equal QImage's;
    // a mismatch, or an image QImage could not allocate, is refused.
    if (image.isNull() || image.bytesPerLine() != bytesPerLine) {
        m_failure = Failure::Refused;
        return {};
    }
    // Read, not mapped: a memory file cut short can only give a short read, never a fault.
    const qint64 bytes = image.sizeInBytes();
    char *data = reinterpret_cast<char *>(image.bits());
    qint64 done = 0;
    while (done < bytes) {
        // pread from offset 0 reads the file from its start without using or moving the file
        // offset.
        const ssize_t n = ::pread(m_imageFile, data + done, size_t(bytes - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ends before the image does; the partly filled image is dropped.
        if (n <= 0) {
            m_failure = Failure::Refused;
            return {};
        }
        done += n;
    }
    // Only large pages free their memory: 6000 × 8000 × 4 bytes = 192 MB exceeds 32 MiB and is
    // truncated, while 1000 × 1400 × 4 = 5.6 MB leaves the file as it is.
    if (bytes > keptImageBytes && ftruncate(m_imageFile, 0) != 0)
        qCWarning(lcReader) << "page memory not released:" << qt_error_string(errno);
    return image;
}

void PdfEngineProcess::startNextSpare(int delayMs)
{
    // exchange clears the debt in the same step, so each start() asks for at most one spare.
    if (!std::exchange(m_spareOwed, false))
        return;
    // From the program's main thread: an engine ends with the thread that started it.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // Queued to the application object, so the timer runs in the main thread's event loop even
        // when stop() runs on a render thread; without an application no spare starts.
        QMetaObject::invokeMethod(
            app, [delayMs] { QTimer::singleShot(delayMs, &PdfEngineProcess::prepareSpare); }, Qt::QueuedConnection);
    }
}

void PdfEngineProcess::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Killed and reaped under the lock, so pid() and isRunning() never report an engine
        // already reaped.
        closeLocked();
    }
    // An engine stopped before it drew a page still leaves a spare for the next book.
    startNextSpare();
}

void PdfEngineProcess::abandon()
{
    std::lock_guard lock(m_mutex);
    // Set first, so a start() finishing afterwards discards its new engine.
    m_abandoned = true;
    // Killed, not reaped: the thread that uses the engine reaps it in stop().
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

void PdfEngineProcess::closeLocked()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
    }
    for (int *fd : {&m_socket, &m_imageFile}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}
