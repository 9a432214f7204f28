#pragma once

#include <QString>

// The ways a personal-library list can be ordered or narrowed, and the one place that knows the
// chip label of each in the current language. A list takes the choices it offers and treats any
// other as None.
namespace LibrarySort {

enum class Choice {
    None,
    MostBooks,     // categories: most saved books first
    Least,         // categories: fewest saved books first
    Alphabetical,  // by label or title, code units
    Newest,        // books: the most recently saved first
    Favorite,      // books: the favourites only
};

// The chip label of `choice` in the current language; "" for None.
QString label(Choice choice);

// The choice whose chip label, in the current language, is `label`; None for "" or any other text.
Choice fromLabel(const QString &label);

} // namespace LibrarySort
