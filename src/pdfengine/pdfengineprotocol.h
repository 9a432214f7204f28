#pragma once

// The messages between the reader and its PDF engine process (qalmor-pdf-engine).
//
// The engine reads requests from the socket on file descriptor 3 and answers each one in
// order. A message is a 4-byte length in host order followed by that many bytes written with
// QDataStream; its first field is the command (requests) or the status (answers). Rendered
// pages do not travel through the socket: the engine writes their pixels at offset 0 of the
// memory file on descriptor 4 and answers with their size and layout.
#include <QByteArray>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QIODevice>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace PdfEngineProtocol {

constexpr int socketFd = 3;
constexpr int imageFd = 4;
// Longer messages are a broken or runaway peer (a page's text or an outline stays far below).
constexpr quint32 maxMessageBytes = 64u * 1024 * 1024;

enum class Command : quint8 {
    Open = 1,      // QString path → count, first page's size in points | error text
    PageSizes = 2, // qint32 from, qint32 count → QList<QSizeF>
    Render = 3,    // qint32 page, qint32 width, qint32 maxHeight, QRect clip → qint32 width, height,
                   // bytesPerLine, QImage::Format, QSizeF page size; pixels in the memory file
    Text = 4,      // qint32 page → QString
    Selection = 5, // qint32 page, qint32 start, qint32 length → QList<QRectF>
    Outline = 6,   // → qint32 n, then n × (QString title, qint32 level, qint32 page, QPointF location)
    Links = 7,     // qint32 page → qint32 n, then n × (QRectF, qint32 page, QPointF, QUrl)
    Texts = 8,     // QList<qint32> pages, qint32 milliseconds → QList<QString>: the text of the
                   // first pages of the list, in order; after the time given has run out, no
                   // further page is begun (at least one is read)
    CharacterRange = 9, // qint32 page, QPointF from, QPointF to → qint32 first, qint32 last: the
                        // characters nearest the two points (page points), in text order; -1 -1
                        // when the page has no text or both points fall on one character
    // QString path, qint64 total bytes → as Open. For a linearised file that is still being
    // written (a download): answered as soon as page 1 can be read, which Render can then draw;
    // other pages are only readable after an Open of the whole file. Fails at once for a file
    // that is not linearised.
    OpenGrowing = 16,
};

enum class Status : quint8 { Ok = 0, Failed = 1 };

inline QDataStream::Version streamVersion() { return QDataStream::Qt_6_4; }

// Writes all of `data`; false when the peer is gone or the deadline passes.
inline bool writeAll(int fd, const char *data, qsizetype size, QDeadlineTimer deadline)
{
    while (size > 0) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, deadline.isForever() ? -1 : int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Reads exactly `size` bytes; false at the end of the stream, on an error or at the deadline.
inline bool readAll(int fd, char *data, qsizetype size, QDeadlineTimer deadline)
{
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, deadline.isForever() ? -1 : int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::recv(fd, data, size_t(size), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

inline bool sendMessage(int fd, const QByteArray &payload, QDeadlineTimer deadline = QDeadlineTimer::Forever)
{
    const quint32 length = quint32(payload.size());
    return writeAll(fd, reinterpret_cast<const char *>(&length), sizeof length, deadline)
        && writeAll(fd, payload.constData(), payload.size(), deadline);
}

inline std::optional<QByteArray> receiveMessage(int fd, QDeadlineTimer deadline = QDeadlineTimer::Forever)
{
    quint32 length = 0;
    if (!readAll(fd, reinterpret_cast<char *>(&length), sizeof length, deadline) || length > maxMessageBytes)
        return std::nullopt;
    QByteArray payload(qsizetype(length), Qt::Uninitialized);
    if (!readAll(fd, payload.data(), payload.size(), deadline))
        return std::nullopt;
    return payload;
}

// A message under construction: `Writer(Command::Open) << path`.
class Writer {
public:
    template<typename Head>
    explicit Writer(Head head)
        : m_stream(&m_bytes, QIODevice::WriteOnly)
    {
        m_stream.setVersion(streamVersion());
        m_stream << quint8(head);
    }
    template<typename T>
    Writer &operator<<(const T &value)
    {
        m_stream << value;
        return *this;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    QDataStream m_stream;
};

inline void prepareReader(QDataStream &in)
{
    in.setVersion(streamVersion());
}

} // namespace PdfEngineProtocol
