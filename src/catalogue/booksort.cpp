/*
 * Translates between the sort chips and the book request: serverFilter and contemporaryOnly give
 * the form's filter and modern values, chipLabels builds the labels from two fixed Arabic terms
 * and the caller's text for Newest, and fromLabel maps a label back to its order.
 */
#include "catalogue/booksort.h"

namespace BookSort {

namespace {
const QString kDeathYearLabel = QStringLiteral("سنة الوفاة");
const QString kContemporaryLabel = QStringLiteral("معاصر");
} // namespace

QString serverFilter(Value sort)
{
    switch (sort) {
    case DeathYear: return QStringLiteral("death_date");
    case Newest: return QStringLiteral("created_at");
    case Default:
    case Contemporary: break;
    }
    // Default and Contemporary both ask for the id order; only contemporaryOnly tells them apart.
    return QStringLiteral("id");
}

bool contemporaryOnly(Value sort)
{
    return sort == Contemporary;
}

QStringList chipLabels(const QString &newestLabel)
{
    return {kDeathYearLabel, kContemporaryLabel, newestLabel};
}

Value fromLabel(const QString &label, const QString &newestLabel)
{
    if (label.isEmpty())
        return Default;
    if (label == kDeathYearLabel)
        return DeathYear;
    if (label == kContemporaryLabel)
        return Contemporary;
    if (label == newestLabel)
        return Newest;
    return Default;
}

} // namespace BookSort
