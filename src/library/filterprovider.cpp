/*
 * Holds the library search state and emits a change signal only when the stored value really
 * differs, so repeated assignments from QML trigger no extra refiltering.
 */
#include "library/filterprovider.h"

FilterProvider::FilterProvider(QObject *parent)
    : QObject(parent)
{
}

void FilterProvider::updateTabIndex(int index)
{
    if (index == m_tabIndex)
        return;
    m_tabIndex = index;
    emit tabIndexChanged();
}

void FilterProvider::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
}

void FilterProvider::chooseSort(const QVariant &label)
{
    // A null QVariant, sent when a chip is deselected, becomes an empty choice.
    const QString choice = label.isNull() ? QString() : label.toString();
    if (choice == m_sortChoice)
        return;
    m_sortChoice = choice;
    emit sortChoiceChanged();
}

void FilterProvider::clear()
{
    setQuery(QString());
    chooseSort(QVariant());
}
