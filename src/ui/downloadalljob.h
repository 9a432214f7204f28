#pragma once

#include "catalogue/pagedlistmodel.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DownloadManager;

// "Download all" of one online book list (a subcategory's books, a search's results): queues every
// book of the list that is not saved yet, the rows not loaded yet included (the list pages through
// the rest itself), as one group of the download manager, with one overall progress and one
// cancel, which also stops the paging. The properties notify, so a bar binds them directly.
// QML: DownloadAllJob { list: booksState.books }, start(), cancel().
class DownloadAllJob : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(PagedListModel *list READ list WRITE setList NOTIFY listChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(int saved READ saved NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
public:
    explicit DownloadAllJob(QObject *parent = nullptr);
    // Made in C++ with its manager; made by QML, it takes the manager of its engine.
    DownloadAllJob(DownloadManager *manager, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    PagedListModel *list() const { return m_list; }
    void setList(PagedListModel *list);
    bool isRunning() const { return m_running; }
    int total() const { return m_total; }
    int saved() const { return m_saved; }
    double fraction() const { return m_fraction; }
    QString group() const { return m_group; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void cancel();

signals:
    void listChanged();
    void changed();

private:
    DownloadManager *manager() const;
    void follow(DownloadManager *manager);
    void update();

    QPointer<DownloadManager> m_manager;
    QPointer<PagedListModel> m_list;
    QString m_group;
    bool m_running = false;
    int m_total = 0;
    int m_saved = 0;
    double m_fraction = 0;
};
