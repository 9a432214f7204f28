/*
 * Takes ownership of the subclass's list and relays its changed signal to QML.
 */
#include "catalogue/categorylistprovider.h"

CategoryListProvider::CategoryListProvider(PagedListModel *list, QObject *parent)
    : QObject(parent)
    , m_list(list)
{
    m_list->setParent(this);
    connect(m_list, &PagedListModel::changed, this, &CategoryListProvider::changed);
}
