#pragma once

#include "catalogue/pagedlistmodel.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class DownloadManager;
class QQmlEngine;
class QJSEngine;

// What a book card of an online list does, from the row and its list: QML hands over the list and
// the row, never a map of its own making; the book's record, its category labels and the fallback
// texts for what the server left out are chosen in C++ (BookListModel::downloadArgs).
// QML: the singleton BookActions with download(list, row) and openArgs(list, row).
class BookActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The manager downloads go to. No default constructor: the engine would build the singleton
    // with it instead of asking create(), which hands in the engine's manager.
    explicit BookActions(DownloadManager *manager, QObject *parent = nullptr);
    static BookActions *create(QQmlEngine *, QJSEngine *);

    // Queues the row's book and files it once saved; nothing for a row that cannot be kept (no id
    // or no http(s) address) or a list of other records. Returns whether it was queued.
    Q_INVOKABLE bool download(PagedListModel *list, int row);
    // The online reader's route arguments for the row: url (only an http(s) one), title, id.
    Q_INVOKABLE QVariantMap openArgs(PagedListModel *list, int row) const;

private:
    DownloadManager *manager() const;
    QPointer<DownloadManager> m_manager;
};
