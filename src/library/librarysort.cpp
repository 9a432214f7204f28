/*
 * Maps each sort or filter choice to its chip label in the current language, and maps a label back
 * to its choice.
 */
#include "library/librarysort.h"

#include <QCoreApplication>

namespace LibrarySort {

namespace {
// The choices that have a label, and the only ones fromLabel searches; None is not among them.
constexpr Choice kLabelled[] = {Choice::MostBooks, Choice::Least, Choice::Alphabetical, Choice::Newest,
                                Choice::Favorite};
}

QString label(Choice choice)
{
    switch (choice) {
    case Choice::MostBooks: return qtTrId("sortMostBooks");
    case Choice::Least: return qtTrId("sortLeast");
    case Choice::Alphabetical: return qtTrId("sortAlphabetically");
    case Choice::Newest: return qtTrId("sortNewest");
    case Choice::Favorite: return qtTrId("favorite");
    case Choice::None: break;
    }
    return {};
}

Choice fromLabel(const QString &text)
{
    if (text.isEmpty())
        return Choice::None;
    // Compares against the labels of the current language, so a label saved in another language
    // gives None.
    for (const Choice choice : kLabelled) {
        if (text == label(choice))
            return choice;
    }
    return Choice::None;
}

} // namespace LibrarySort
