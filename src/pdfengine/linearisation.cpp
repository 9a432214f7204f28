/*
 * Finds the linearisation dictionary in a file's first bytes and takes its /L length and /E
 * first-page end, rejecting missing or inconsistent values.
 */
#include "pdfengine/linearisation.h"

#include <QFile>
#include <QRegularExpression>

namespace Linearisation {

std::optional<Header> parse(const QByteArray &head)
{
    // "1 0 obj << /Linearized 1 /L <file length> /H [...] /O n /E <end of page 1> /N n /T n >>"
    const qsizetype start = head.indexOf("/Linearized");
    // The dictionary spans from the last "<<" before the key to the first ">>" after it; a missing
    // key makes start -1, which is rejected below.
    const qsizetype open = head.lastIndexOf("<<", start);
    const qsizetype close = head.indexOf(">>", start);
    if (start < 0 || open < 0 || close < 0)
        return std::nullopt;
    const QString dictionary = QString::fromLatin1(head.mid(open, close - open));
    auto number = [&dictionary](const char *key) -> qint64 {
        // At most 15 digits not followed by a digit or a dot, so "/L 123456" gives 123456, while
        // "/L 1.5" gives -1, which is rejected below.
        static const QString pattern = QStringLiteral("%1\\s+(\\d{1,15})(?![\\d.])");
        const QRegularExpressionMatch match =
            QRegularExpression(pattern.arg(QRegularExpression::escape(QLatin1String(key)))).match(dictionary);
        return match.hasMatch() ? match.captured(1).toLongLong() : -1;
    };
    Header result{number("/L"), number("/E")};
    if (result.length <= 0 || result.firstPageEnd <= 0 || result.firstPageEnd > result.length)
        return std::nullopt;
    return result;
}

std::optional<Header> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.read(headBytes));
}

} // namespace Linearisation
