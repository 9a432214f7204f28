/*
 * Converts between a stored book record (a BoxMap) and SavedBook, and builds the text of the book
 * cards. fromRecord reads a text field only when its stored value is a QString and the favourite
 * only when it is a bool, and it parses savedAt into milliseconds. toRecord writes back only the
 * fields that are present. parseSavedAt checks fixed character positions with the digits helper.
 * cardTitle and cardSubtitle assemble the two card lines from the optional fields.
 */
#include "library/savedbook.h"

#include "platform/outsidetext.h"

#include <QDate>

namespace {

// A value of any other type reads as absent rather than being converted: the text "12" is kept,
// the number 12 gives nullopt.
std::optional<QString> textField(const BoxMap &record, const QString &name)
{
    const QVariant value = record.value(name);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The number in text[from, from + length) when every character is a digit.
std::optional<int> digits(QStringView text, qsizetype from, qsizetype length)
{
    // A range that runs past the end fails instead of being read; "1234" with length 4 gives 1234,
    // and "12a4" gives nullopt.
    if (from + length > text.size())
        return std::nullopt;
    int value = 0;
    for (qsizetype i = from; i < from + length; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Lengths used here are at most 4, so the value stays well within int.
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

bool allDigits(QStringView text)
{
    // Empty text is not all digits, so a fraction that is a bare "." is rejected.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

std::optional<SavedBook> SavedBook::fromRecord(const QString &key, const QVariant &value)
{
    if (!BoxMap::isMap(value))
        return std::nullopt;
    const BoxMap record = BoxMap::fromVariant(value);
    SavedBook book;
    book.key = key;
    book.title = textField(record, titleField);
    book.url = textField(record, urlField);
    book.category = textField(record, categoryField);
    book.category2 = textField(record, category2Field);
    book.path = textField(record, pathField);
    book.author = textField(record, authorField);
    book.deathDate = textField(record, deathDateField);
    book.savedAtText = textField(record, savedAtField);
    // savedAtMsecs is set only when the text exists; unreadable text leaves it nullopt while
    // savedAtText keeps the stored string.
    if (book.savedAtText)
        book.savedAtMsecs = parseSavedAt(*book.savedAtText);
    const QVariant favorite = record.value(favoriteField);
    // Only a stored bool sets the mark; any other type leaves it absent, which isFavorite() reads
    // as false.
    if (favorite.typeId() == QMetaType::Bool)
        book.favoriteMark = favorite.toBool();
    return book;
}

BoxMap SavedBook::toRecord() const
{
    BoxMap record;
    // Absent fields are left out rather than written as empty, so reading a record and writing it
    // back keeps absent fields absent.
    auto put = [&record](const QString &name, const std::optional<QString> &value) {
        if (value)
            record.insert(name, *value);
    };
    put(titleField, title);
    put(urlField, url);
    put(categoryField, category);
    put(category2Field, category2);
    put(pathField, path);
    put(authorField, author);
    put(deathDateField, deathDate);
    put(savedAtField, savedAtText);
    if (favoriteMark)
        record.insert(favoriteField, *favoriteMark);
    return record;
}

std::optional<qint64> SavedBook::parseSavedAt(const QString &text)
{
    const QStringView t = QStringView(text).trimmed();
    // The fields sit at fixed positions after trimming. The digit checks run first, and a
    // successful day check at 8-9 proves t has 10 characters before t.at(4) and t.at(7) are read.
    const auto year = digits(t, 0, 4);
    const auto month = digits(t, 5, 2);
    const auto day = digits(t, 8, 2);
    if (!year || !month || !day || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-'))
        return std::nullopt;
    // QDate rejects impossible dates such as month 13 or day 31 of a 30-day month.
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    qint64 msecOfDay = 0;
    // Exactly 10 characters is a date alone, read as midnight.
    if (t.size() > 10) {
        const auto hour = digits(t, 11, 2);
        const auto minute = digits(t, 14, 2);
        const auto second = digits(t, 17, 2);
        // The seconds check at 17-18 proves t has 19 characters before the separators at 13 and 16
        // are read; t.at(10) is safe because size exceeds 10.
        if (t.at(10) != QLatin1Char('T') || !hour || !minute || !second || t.at(13) != QLatin1Char(':')
            || t.at(16) != QLatin1Char(':') || *hour > 23 || *minute > 59 || *second > 59)
            return std::nullopt;
        int millis = 0;
        if (t.size() > 19) {
            // A fraction of any length; its first three digits are the milliseconds.
            if (t.at(19) != QLatin1Char('.') || !allDigits(t.mid(20)))
                return std::nullopt;
            // allDigits guarantees at least one fraction digit, so taken is 1 to 3. The fraction
            // "5" gives 500 ms and "123456" gives 123 ms; later digits are dropped, not rounded.
            const qsizetype taken = qMin<qsizetype>(3, t.size() - 20);
            millis = *digits(t, 20, taken);
            for (qsizetype i = taken; i < 3; ++i)
                millis *= 10;
        }
        msecOfDay = ((qint64(*hour) * 60 + *minute) * 60 + *second) * 1000 + millis;
    }
    // Whole days since the epoch times 86,400,000, plus the time of day, with no zone applied. One
    // day after the epoch at one second past midnight gives 86,401,000.
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    return days * 86'400'000 + msecOfDay;
}

QString SavedBook::cardTitle(bool isolatePieces) const
{
    const auto piece = [isolatePieces](const QString &text) {
        return isolatePieces ? OutsideText::isolated(text) : text;
    };
    QString line = piece(title.value_or(QString()));
    // Only the title when author and death date are both absent; if either is present, the colon
    // and the author (possibly empty) follow.
    if (!author && !deathDate)
        return line;
    line += QLatin1Char(':') + piece(author.value_or(QString()));
    const QString death = deathDate.value_or(QString());
    // Only "0" drops the parentheses; an absent death date reads as "" and still gives "()".
    if (death != QLatin1String("0"))
        line += QLatin1Char('(') + piece(death) + QLatin1Char(')');
    return line;
}

QString SavedBook::cardSubtitle(const QString &savedPrefix) const
{
    // Both the parsed time and the text are required, so an unreadable savedAt shows the dash even
    // though text exists.
    if (!savedAtMsecs || !savedAtText)
        return savedPrefix + QStringLiteral("—");
    const QString stored = savedAtText->trimmed();
    // The part before the first 'T' is the date; a date-only value is kept whole.
    return savedPrefix + OutsideText::isolatedLeftToRight(stored.section(QLatin1Char('T'), 0, 0));
}
