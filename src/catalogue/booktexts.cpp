/*
 * Builds the texts and maps that a book card and its controls read from a ViewBooksModel, checks
 * which URLs may be opened, and reads integers from loosely typed values. The functions keep no
 * state. The Arabic terms and the year mark are fixed texts, the same in every language.
 */
#include "catalogue/booktexts.h"

#include "platform/outsidetext.h"

#include <QUrl>
#include <cmath>

namespace BookTexts {

namespace {
const QString kContemporary = QStringLiteral("معاصر");
const QString kYearMark = QStringLiteral("\u06BE");
const QString kUnspecified = QStringLiteral("غير محدد");
} // namespace

QString titleLine(const ViewBooksModel &book, YearMarkStyle style, Isolated isolated)
{
    const auto piece = [isolated](const QString &text) {
        return isolated == Isolated::Pieces ? OutsideText::isolated(text) : text;
    };
    QString line = piece(book.title.value_or(QString()));
    if (book.author)
        line += QLatin1Char(':') + piece(*book.author);
    const QString death = book.death_date.value_or(QString());
    // No date and the date "0" both leave out the whole bracket.
    if (!death.isEmpty() && death != QLatin1String("0")) {
        line += QLatin1Char('(') + piece(death);
        // The contemporary term takes no year mark; Spaced puts one blank before the mark,
        // Attached none.
        if (death != kContemporary)
            line += (style == YearMarkStyle::Spaced ? QStringLiteral(" ") : QString()) + kYearMark;
        line += QLatin1Char(')');
    }
    return line;
}

QString subtitleLine(const ViewBooksModel &book)
{
    if (!book.created_at)
        return QStringLiteral("PDF • ") + kUnspecified;
    const QString &created = *book.created_at;
    // Only the text before the first 'T' is shown, or the whole text when there is none; it is
    // isolated left to right inside the line.
    const qsizetype t = created.indexOf(QLatin1Char('T'));
    return QStringLiteral("PDF • ") + OutsideText::isolatedLeftToRight(t < 0 ? created : created.left(t));
}

bool isOpenableUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // StrictMode rejects malformed text, and a relative URL has no host and fails. The scheme is
    // compared lowercased, so "HTTPS" passes and "ftp" does not.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString bookKey(const ViewBooksModel &book)
{
    return book.id ? QString::number(*book.id) : QString();
}

QVariantMap downloadArgs(const ViewBooksModel &book, const QString &category, const QString &category2,
                         const QString &untitled)
{
    return {
        {QStringLiteral("author"), book.author.value_or(QString())},
        {QStringLiteral("category"), category},
        {QStringLiteral("category2"), category2},
        {QStringLiteral("deathDate"), book.death_date.value_or(QString())},
        {QStringLiteral("id"), bookKey(book)},
        {QStringLiteral("title"), book.title.value_or(untitled)},
        {QStringLiteral("url"), book.pdf_url.value_or(QString())},
    };
}

std::optional<qint64> toInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Whole doubles below 9e15 in size are taken, inside the range where a double holds every
        // integer exactly: 12.0 gives 12, while 12.5, infinity and NaN give none.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        // Surrounding blanks are dropped, so " 42 " gives 42; empty or non-numeric text gives
        // none.
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace BookTexts
