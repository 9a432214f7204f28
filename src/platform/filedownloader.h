#pragma once

#include "platform/canceltoken.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QFile;
class QTcpSocket;

// Downloads one URL into a file with a plain HTTP/1.1 GET, on the thread that calls it. A
// connection the server leaves open is kept a short while for the next download from the same
// server. The body is streamed to a
// temporary file in the target's folder and renamed to the target path only
// once the transfer has completed, so the target never holds a cut file and a
// failed or cancelled transfer leaves no file behind.
//
// A transfer is bounded: it stops when the body passes maxBytes(), or when the
// free space of the target's disk falls below freeSpaceMargin(), so that an
// endless or oversized reply can never fill the disk.
class FileDownloader : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Completed,
        Cancelled,
        UnsupportedScheme, // only http and https are fetched
        HttpStatus,        // a final status outside 200-299
        NetworkError,      // includes cut connections and refused redirects
        SendTimeout,
        ReceiveTimeout,
        FileError,         // temporary file not writable or rename failed
        TooLarge,          // the body passed maxBytes()
        DiskFull,          // free space fell below freeSpaceMargin(), or the disk was full
    };
    Q_ENUM(Outcome)

    struct Result {
        Outcome outcome = Outcome::NetworkError;
        int httpStatus = 0;
        qint64 bytesWritten = 0;
        bool ok() const { return outcome == Outcome::Completed; }
    };

    // (bytes received, total bytes); total is -1 when the server sent no length.
    using ProgressCallback = std::function<void(qint64 received, qint64 total)>;

    explicit FileDownloader(QObject *parent = nullptr);
    ~FileDownloader() override;

    // Readies what the first download would otherwise set up on its way (the allocator for
    // streaming): the program calls it once its first frame is on screen. Downloads work
    // without it.
    void prepare();

    // Limits: the request must be on the wire within sendTimeout of the start,
    // and after that no silence between two pieces of the reply may last
    // longer than receiveTimeout.
    void setTimeouts(std::chrono::milliseconds sendTimeout, std::chrono::milliseconds receiveTimeout);
    std::chrono::milliseconds sendTimeout() const { return m_sendTimeout; }
    std::chrono::milliseconds receiveTimeout() const { return m_receiveTimeout; }

    // Partial files are named ".qalmor-download-" + six letters or digits + ".part",
    // hidden and never a name a book title gives. True for such a name (a file
    // name, not a path): what a download interrupted by a crash leaves behind.
    static bool isPartialFileName(const QString &fileName);

    static constexpr qint64 defaultMaxBytes = qint64(2) << 30;         // 2 GiB
    static constexpr qint64 defaultFreeSpaceMargin = qint64(100) << 20; // 100 MiB
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    qint64 maxBytes() const { return m_maxBytes; }
    void setFreeSpaceMargin(qint64 bytes) { m_freeSpaceMargin = bytes; }
    qint64 freeSpaceMargin() const { return m_freeSpaceMargin; }

    QCoro::Task<Result> download(QUrl url, QString targetPath,
                                 std::shared_ptr<CancelToken> cancelToken = {},
                                 ProgressCallback onProgress = {});

private:
    // One request without following redirects: the body of a 2xx reply is
    // appended to `part`; a redirect's target is put in `redirectTarget`.
    QCoro::Task<Outcome> fetchOnce(const QUrl &url, QFile &part, CancelToken *cancelToken,
                                   const ProgressCallback &onProgress, Result &result,
                                   QUrl &redirectTarget);

    static QString originOf(const QUrl &url);  // scheme, host and port
    QTcpSocket *takeIdleConnection(const QString &origin);
    void keepIdleConnection(const QString &origin, QTcpSocket *connection);
    void dropIdleConnection();

    QTcpSocket *m_idle = nullptr;  // a connection left open by the server, or nullptr
    QString m_idleOrigin;
    QTimer m_idleTimer;            // drops the idle connection when it is not used again
    std::chrono::milliseconds m_sendTimeout{std::chrono::seconds(120)};
    std::chrono::milliseconds m_receiveTimeout{std::chrono::seconds(300)};
    qint64 m_maxBytes = defaultMaxBytes;
    qint64 m_freeSpaceMargin = defaultFreeSpaceMargin;
};
