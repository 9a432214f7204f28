/*
 * Turns a row of an online list into a queued download or into the reader's route arguments,
 * asking the list itself for them. A list that is not a BookListModel yields nothing.
 */
#include "ui/bookactions.h"

#include "platform/engineservices.h"

#include "catalogue/booklistmodel.h"
#include "library/downloadmanager.h"

#include <QJSEngine>
#include <QQmlEngine>

BookActions::BookActions(DownloadManager *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
}

BookActions *BookActions::create(QQmlEngine *engine, QJSEngine *)
{
    return new BookActions(EngineServices::find<DownloadManager>(engine));
}

DownloadManager *BookActions::manager() const
{
    return m_manager;
}

bool BookActions::download(PagedListModel *list, int row)
{
    const auto *books = dynamic_cast<const BookListModel *>(list);
    const QVariantMap args = books ? books->downloadArgs(row) : QVariantMap();
    // An empty map means the row cannot be kept. A manager gone since create() also refuses the
    // row, since m_manager is a QPointer.
    if (args.isEmpty() || !manager())
        return false;
    manager()->downloadAndSave(args);
    return true;
}

QVariantMap BookActions::openArgs(PagedListModel *list, int row) const
{
    const auto *books = dynamic_cast<const BookListModel *>(list);
    return books ? books->openArgs(row) : QVariantMap();
}
