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
    };
    static Limits defaultLimits();
    // For tests and benchmarks: limits of the engines started from now on.
    static void setDefaultLimits(const Limits &limits);
    // The engine executable: beside the program, else in the installation's libexec folder.
    static QString executablePath();

    enum class Failure { None, NotStarted, Died, Stalled, Refused };

    PdfEngineProcess() = default;
    ~PdfEngineProcess();
    PdfEngineProcess(const PdfEngineProcess &) = delete;
    PdfEngineProcess &operator=(const PdfEngineProcess &) = delete;

    bool start(QString *error);
    bool isRunning() const;
    pid_t pid() const;
    // Sends a request and waits for the answer's payload (status first). On death, a stall past
    // the time-out or a broken answer the engine is killed and nullopt returned; failure() tells which.
    std::optional<QByteArray> call(const QByteArray &request);
    Failure failure() const { return m_failure; }
    // The pixels of the page the last render answer described, checked against that answer.
    QImage takeImage(int width, int height, int bytesPerLine, int format);
    // Kills and reaps the engine (it may be started again).
    void stop();
    // From any thread: kills the engine at once and refuses every later start.
    void abandon();

private:
    void closeLocked();

    Limits m_limits;
    mutable std::mutex m_mutex;
    pid_t m_pid = 0;
    bool m_abandoned = false;
    int m_socket = -1;
    int m_imageFile = -1;
    Failure m_failure = Failure::None;
};
