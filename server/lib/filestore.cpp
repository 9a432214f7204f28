/*
 * Maps request paths to readable files under one root folder, and holds the HTTP helpers used to
 * serve those files. parseRange() turns a Range header into one byte range, entityTag() builds an
 * ETag from a file's size and modification time, and httpDate() formats times for headers.
 */
#include "filestore.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

FileStore::FileStore(const QString &rootFolder)
{
    const QString canonical = QFileInfo(rootFolder).canonicalFilePath();
    // A root that exists is stored in canonical form, with symbolic links resolved, so that the
    // prefix test in resolve() compares like with like. A root that does not exist is stored as a
    // cleaned absolute path.
    m_root = canonical.isEmpty() ? QDir::cleanPath(QFileInfo(rootFolder).absoluteFilePath()) : canonical;
}

// Decoding comes before every check. An encoded "a%2F..%2Fb" becomes "a/../b" and is refused for
// its ".." segment.
std::optional<QString> FileStore::resolve(const QByteArray &encodedRelativePath) const
{
    const QByteArray decoded = QByteArray::fromPercentEncoding(encodedRelativePath);
    if (decoded.contains('\0') || decoded.contains('\\'))
        return std::nullopt;
    const QString relative = QString::fromUtf8(decoded);
    const QStringList segments = relative.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        // An empty segment also refuses a leading "/", a trailing "/" and "//".
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
    }
    const QFileInfo info(m_root + QLatin1Char('/') + relative);
    const QString canonical = info.canonicalFilePath();   // empty when missing
    // The canonical path follows symbolic links. A link inside the root that points outside it no
    // longer starts with the root and is refused.
    if (canonical.isEmpty() || !canonical.startsWith(m_root + QLatin1Char('/')))
        return std::nullopt;
    const QFileInfo target(canonical);
    if (!target.isFile() || !target.isReadable())
        return std::nullopt;
    return canonical;
}

// Only a single range is parsed. A list with ',' or a malformed value gives None, so the header is
// ignored. For size 1000, "bytes=-300" gives 700 to 999, "bytes=900-" gives 900 to 999,
// "bytes=0-4999" is clamped to 0 to 999, and "bytes=1000-" is Unsatisfiable.
RangeResult parseRange(const QByteArray &header, qint64 size, ByteRange *range)
{
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes="))
        return RangeResult::None;
    const QByteArray spec = value.mid(6).trimmed();
    if (spec.contains(','))
        return RangeResult::None;
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return RangeResult::None;
    const QByteArray first = spec.left(dash).trimmed();
    const QByteArray last = spec.mid(dash + 1).trimmed();
    // Only digits are accepted, so signs and spaces fail. A value too large for qint64 fails in
    // toLongLong.
    auto number = [](const QByteArray &text, bool *ok) {
        *ok = !text.isEmpty();
        for (char c : text)
            *ok = *ok && c >= '0' && c <= '9';
        return *ok ? text.toLongLong(ok) : 0;
    };
    bool ok = false;
    if (first.isEmpty()) {               // suffix: the last N bytes
        const qint64 count = number(last, &ok);
        if (!ok)
            return RangeResult::None;
        if (count == 0 || size == 0)
            return RangeResult::Unsatisfiable;
        range->length = qMin(count, size);
        range->start = size - range->length;
        return RangeResult::Satisfiable;
    }
    const qint64 start = number(first, &ok);
    if (!ok)
        return RangeResult::None;
    qint64 end = size - 1;
    if (!last.isEmpty()) {
        end = number(last, &ok);
        if (!ok || end < start)
            return RangeResult::None;
        end = qMin(end, size - 1);
    }
    if (start >= size)
        return RangeResult::Unsatisfiable;
    range->start = start;
    range->length = end - start + 1;
    return RangeResult::Satisfiable;
}

// Size 255 and modification time 4096 ms give "\"ff-1000\"". A change to either one changes the
// tag.
QByteArray entityTag(qint64 size, const QDateTime &modified)
{
    return '"' + QByteArray::number(size, 16) + '-' + QByteArray::number(modified.toMSecsSinceEpoch(), 16) + '"';
}

QByteArray httpDate(const QDateTime &time)
{
    // The C locale keeps day and month names in English whatever the system locale is.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}
