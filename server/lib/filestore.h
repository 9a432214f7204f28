#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The folder that holds the PDFs. Only regular files inside it can be reached.
class FileStore {
public:
    explicit FileStore(const QString &rootFolder);

    QString rootFolder() const { return m_root; }

    // The file for a URL path below "/files/" (percent-encoded as received). Refuses empty, "."
    // and ".." segments, back slashes, NULs, and anything that resolves (through links too)
    // outside the root folder.
    std::optional<QString> resolve(const QByteArray &encodedRelativePath) const;

private:
    QString m_root;   // canonical
};

// One byte range of a file, from a Range header value such as "bytes=0-99".
struct ByteRange {
    qint64 start = 0;
    qint64 length = 0;
};

enum class RangeResult { None, Satisfiable, Unsatisfiable };

// Parses a single "bytes=" range against a file of `size` bytes. Several ranges or a malformed
// header give None (the whole file is sent).
RangeResult parseRange(const QByteArray &header, qint64 size, ByteRange *range);

// The validator sent with every file: quoted hex of size and modification time.
QByteArray entityTag(qint64 size, const QDateTime &modified);
QByteArray httpDate(const QDateTime &time);
