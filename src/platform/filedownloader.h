#pragma once

#include "platform/canceltoken.h"
#include "platform/sitecredentials.h"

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
        NotAccepted,       // the body is not what acceptBody() takes, or is sent encoded
    };
    Q_ENUM(Outcome)

    struct Result {
        Outcome outcome = Outcome::NetworkError;
        int httpStatus = 0;
        qint64 bytesWritten = 0;   // body bytes received by this call (a resumed file holds more)
        int retryAfterSeconds = -1; // the Retry-After of a refusal, in seconds, or -1
        bool resumed = false;       // the transfer continued a partial file with a range
        bool ok() const { return outcome == Outcome::Completed; }
    };

    // A transfer that can continue where an earlier, broken one stopped. The partial file is
    // kept when the transfer fails or is cancelled, and the next call with the same Resume
    // asks only for the missing bytes: "Range: bytes=N-" with "If-Range: <validator>". A 206
    // whose Content-Range starts at N is appended; a 200 (no ranges, or the file changed), a
    // 416 or any other Content-Range starts the file over, so nothing is ever appended to a
    // file that changed on the server. The finished file must have the announced length.
    struct Resume {
        QString partPath;     // the partial file; "" until the first call makes one
        QByteArray validator; // strong ETag, else Last-Modified, of the response the file began with
        qint64 total = -1;    // the whole file's announced length, or -1
        qint64 partSize() const;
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
    // The same, resumable: `resume` (kept alive by the caller until the task ends) is read at
    // the start and updated as the transfer goes; progress counts the whole file. `credentials`
    // go with each request whose address is of their site (also after a redirect within it),
    // never to another host.
    QCoro::Task<Result> download(QUrl url, QString targetPath, std::shared_ptr<CancelToken> cancelToken,
                                 ProgressCallback onProgress, Resume *resume, BasicCredentials credentials = {});

    // What a body must begin with to be kept (for books: "%PDF-"); empty takes any body. A body
    // sent with a Content-Encoding other than identity is refused as well when this is set,
    // since its bytes are not the file's.
    void setAcceptBody(QByteArray prefix) { m_acceptPrefix = std::move(prefix); }

private:
    // One request without following redirects: the body of a 2xx reply is
    // appended to `part`; a redirect's target is put in `redirectTarget`.
    QCoro::Task<Outcome> fetchOnce(const QUrl &url, QFile &part, CancelToken *cancelToken,
                                   const ProgressCallback &onProgress, Result &result,
                                   QUrl &redirectTarget, Resume &resume, bool &startOver,
                                   const BasicCredentials &credentials);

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
    QByteArray m_acceptPrefix;
};
