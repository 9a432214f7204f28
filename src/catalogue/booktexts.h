#pragma once

#include "catalogue/viewbooksmodel.h"

#include <QString>
#include <QVariantMap>

#include <optional>


// How a list writes the year mark after a death date: the book list puts it
// right after the year, the search tab leaves a blank before it.
enum class YearMarkStyle { Attached, Spaced };

namespace BookTexts {
// "title:author(1420ھ)": the death part is left out for "0" or no date, and
// "معاصر" stands without the year mark. An absent title or author leaves its
// place empty (the view shows the "Untitled" text for a missing title).
// `Isolated::Pieces` puts the title, the author and the date each in a Unicode
// isolate (OutsideText::isolated), as the cards show them.
enum class Isolated { None, Pieces };
QString titleLine(const ViewBooksModel &book, YearMarkStyle style, Isolated isolated = Isolated::None);
// "PDF • " and the date part of created_at, or "غير محدد" without a date.
QString subtitleLine(const ViewBooksModel &book);
// True only for absolute http and https URLs with a host: nothing else is
// opened or downloaded.
bool isOpenableUrl(const QString &url);
// The book's key in the personal library: its id as decimal text ("" without id).
QString bookKey(const ViewBooksModel &book);
// What a book's download control hands to the download manager, with the category names the
// caller knows. The caller checks first that the book has an id and an openable URL.
QVariantMap downloadArgs(const ViewBooksModel &book, const QString &category, const QString &category2,
                         const QString &untitled);
// Reads an integer the way routes and replies may carry it: an integer, a
// whole double, or text holding an integer. Anything else is absent.
std::optional<qint64> toInteger(const QVariant &value);
} // namespace BookTexts
