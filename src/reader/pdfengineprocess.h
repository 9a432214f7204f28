#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <mutex>
#include <optional>
#include <sys/types.h>

// One PDF engine child process (qalmor-pdf-engine) and the connection to it. The engine runs
// under a memory and a CPU-time limit; every request has a time-out after which the engine is
// killed, so a file that makes it spin, grow or crash costs the reader one failed request.
// Used from one thread (the render thread), except abandon(), which any thread may call.
class PdfEngineProcess {
public:
    struct Limits {
        qint64 memoryBytes = qint64(1024) * 1024 * 1024; // address space of the engine
        int cpuSeconds = 900;                             // a backstop: each request has its own time-out
        int requestTimeoutMs = 20000;
        // Growth over what the engine held after opening the book past which it opens the book
        // afresh between requests, to give back PDFium's caches; 0: after every request (tests).
        qint64 cacheGrowthBytes = qint64(64) * 1024 * 1024;
    };
    static Limits defaultLimits();
    // For tests and benchmarks: limits of the engines started from now on.
    static void setDefaultLimits(const Limits &limits);
    // The engine executable: beside the program, else in the installation's libexec folder.
    static QString executablePath();

    enum class Failure { None, NotStarted, Died, Stalled, Refused };

    // An engine process as started, before a PdfEngineProcess takes it.
    struct Spawned {
        pid_t pid = 0;
        int socket = -1;
        int imageFile = -1;
        Limits limits;
    };

    // Keeps one engine started ahead (from now on, and again each time one is taken), so that
    // opening a book does not wait for an engine process to load. Call it from the main thread:
    // an engine ends with the thread that started it. Off by default (tests start their own).
    static void keepSpareReady(bool keep);
    // Starts the spare engine if it is kept and none waits (main thread only).
    static void prepareSpare();
    // The spare engine's process id, 0 when none waits (tests and diagnostics).
    static qint64 sparePid();

    PdfEngineProcess() = default;
    ~PdfEngineProcess();
    PdfEngineProcess(const PdfEngineProcess &) = delete;
    PdfEngineProcess &operator=(const PdfEngineProcess &) = delete;

    // Starts an engine: the spare when one waits, else a new process. The next book's spare is
    // then owed; it is started by startNextSpare() or stop(), whichever comes first.
    bool start(QString *error);
    // Starts the spare owed since start(), `delayMs` from now, from the main thread (where
    // engines are started). Called once the book's first page is drawn: a process loading Qt and
    // the PDF library would otherwise share the processor with that page.
    void startNextSpare(int delayMs = 0);
    bool isRunning() const;
    pid_t pid() const;
    // Sends a request and waits for the answer's payload (status first). On death, a stall past
    // the time-out or a broken answer the engine is killed and nullopt returned; failure() tells which.
    std::optional<QByteArray> call(const QByteArray &request);
    Failure failure() const { return m_failure; }
    // Whether the running engine was the spare started ahead (diagnostics, benchmarks).
    bool fromSpare() const { return m_fromSpare; }
    // The pixels of the page the last render answer described, checked against that answer.
    QImage takeImage(int width, int height, int bytesPerLine, int format);
    // Kills and reaps the engine (it may be started again).
    void stop();
    // From any thread: kills the engine at once and refuses every later start.
    void abandon();

private:
    static std::optional<Spawned> spawn(const Limits &limits, QString *error);
    static std::optional<Spawned> takeSpare(std::optional<Limits> limits);
    static void discard(const Spawned &engine);
    void closeLocked();

    Limits m_limits;
    mutable std::mutex m_mutex;
    pid_t m_pid = 0;
    bool m_abandoned = false;
    int m_socket = -1;
    int m_imageFile = -1;
    Failure m_failure = Failure::None;
    bool m_fromSpare = false;
    bool m_spareOwed = false; // start() took or passed over the spare; the next one is not started yet
};
