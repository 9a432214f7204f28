#include "library/bookfilename.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

const QString pdfSuffix = QStringLiteral(".pdf");

// Characters no common file system takes in a name, and the control characters
// (C0, DEL, C1), which some refuse and all show badly.
QString replaceForbidden(const QString &text)
{
    static const QRegularExpression forbidden(
        QStringLiteral("[\\\\/:\"*?<>|\\x{0}-\\x{1F}\\x{7F}-\\x{9F}]+"));
    QString result = text;
    result.replace(forbidden, QStringLiteral("_"));
    return result;
}

// Windows opens a device instead of a file for these names, with or without an
// extension and with trailing blanks: "con", "NUL.txt", "com1 .pdf".
bool isReservedDeviceName(const QString &name)
{
    static const QStringList reserved = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                          QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            names << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        }
        return names;
    }();
    QString stem = name.section(QLatin1Char('.'), 0, 0);
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    return reserved.contains(stem, Qt::CaseInsensitive);
}

// Keeps the longest start of `text` that fits in `maxBytes` UTF-8 bytes and
// ends at a grapheme boundary (a letter is never cut from its marks).
QString truncateToBytes(const QString &text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int lastFit = 0;
    int bytes = 0;
    int start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        bytes += QStringView(text).mid(start, end - start).toUtf8().size();
        if (bytes > maxBytes)
            break;
        lastFit = int(end);
        start = int(end);
    }
    return text.left(lastFit);
}

// True when a name shows nothing a file manager lists: empty, or only dots and
// spaces ("." and ".." are the folder itself and its parent, "..." is hidden).
bool isInvisible(const QString &name)
{
    for (const QChar c : name) {
        if (c != QLatin1Char('.') && c != QLatin1Char(' '))
            return false;
    }
    return true;
}

// The base name (without ".pdf") for a title, with room left for `tailBytes`
// more bytes before ".pdf".
QString baseName(const QString &title, int tailBytes)
{
    QString base = replaceForbidden(title);
    if (isReservedDeviceName(base))
        base.insert(base.section(QLatin1Char('.'), 0, 0).size(), QLatin1Char('_'));
    return truncateToBytes(base, BookFileName::maxNameBytes - int(pdfSuffix.size()) - tailBytes);
}

} // namespace

QString BookFileName::fromTitle(const QString &title, const QString &key)
{
    if (isInvisible(title)) {
        const QString fromKey = truncateToBytes(replaceForbidden(key), 64);
        return (isInvisible(fromKey) ? QStringLiteral("book") : fromKey) + pdfSuffix;
    }
    return baseName(title, 0) + pdfSuffix;
}

QString BookFileName::withKey(const QString &title, const QString &key)
{
    const QString tail = QLatin1Char('_') + truncateToBytes(replaceForbidden(key), 64);
    return baseName(isInvisible(title) ? QString() : title, int(tail.toUtf8().size())) + tail + pdfSuffix;
}
