#pragma once

#include "library/libraryliststate.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Box;
class BoxStore;
class EngineServices;

// What the personal library's list models share: they read one box of the store and read it again
// whenever it changes, filter and sort what they read, and show a growing window of the rows left
// (`visibleCount` of `total`), with an empty state when nothing is left.
//
// The rows themselves and the way they are shown belong to SnapshotListModel<Row>, built on this.
class LibraryListModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int total READ total NOTIFY countChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY countChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY countChanged)
    Q_PROPERTY(LibraryListState::EmptyState emptyState READ emptyState NOTIFY countChanged)
public:
    int count() const { return rowCount(); }
    // The number of rows left after the query and the sort choice.
    virtual int total() const = 0;
    int visibleCount() const { return m_visible; }
    bool hasMore() const { return m_visible < total(); }
    LibraryListState::EmptyState emptyState() const { return m_empty; }

    // Made by QML, a list takes the box store (and what else it needs) from its engine, then reads.
    void classBegin() override;
    void componentComplete() override;

signals:
    void countChanged();

protected:
    // `store`: the box store read (null for a list QML makes: its engine's); `boxName`: the box
    // read; `what`: what the list shows, for the log; `pageStep`: the window's first size and its
    // growth.
    LibraryListModel(BoxStore *store, QString boxName, const char *what, int pageStep, QObject *parent);

    // What a list QML made takes from its engine's services besides the box store.
    virtual void takeServices(const EngineServices &) {}

    // The box, opened on first use and watched from then on (every change calls reread()); null
    // when it cannot be opened (logged).
    Box *box();
    // Reads the box afresh and shows the result.
    virtual void reread() = 0;

    // The empty state after a filter: nothing left of `readCount` rows read.
    void setEmptyState(qsizetype leftCount, qsizetype readCount);
    void setEmptyState(LibraryListState::EmptyState state) { m_empty = state; }
    // Back to the first window (a new query or sort choice).
    void resetWindow() { m_visible = m_pageStep; }
    int pageStep() const { return m_pageStep; }

    QPointer<BoxStore> m_store;
    int m_visible;

private:
    const QString m_boxName;
    const char *m_what;
    const int m_pageStep;
    QPointer<Box> m_box;
    LibraryListState::EmptyState m_empty = LibraryListState::NothingSaved;
};
