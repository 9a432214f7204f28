/*
 * Checks go-to-page text for QML in two steps: a pattern decides it is a whole number, then the
 * shared page parser decides whether it names a page.
 */
#include "reader/pagenumberfield.h"

#include "reader/pagenumberinput.h"
#include "texts/applocalizations.h"

#include <QRegularExpression>

bool PageNumberField::outsideBook(const QString &text, int pagesCount)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    // A number too long for the parser also gives no page here, so it counts as outside the book.
    return wholeNumber.match(text).hasMatch() && !PageNumberInput::pageIndexFor(text, pagesCount);
}

QString PageNumberField::outsideBookMessage(int pagesCount)
{
    return AppLocalizations::text(QStringLiteral("pageOutsideBook")).arg(QString::number(pagesCount));
}
