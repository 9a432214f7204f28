#pragma once

#include <QAbstractListModel>
#include <QQmlParserStatus>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class DownloadManager;

// The downloads panel's rows: every download the manager lists (queued, running, waiting to be
// retried, paused, failed), in the order they were asked for, with these roles:
//   url, title      the book's address and title
//   downloadState   "queued", "downloading", "retrying", "paused" or "failed"
//   fraction        0.0 to 1.0, or -1 while the length is unknown
//   received, total bytes on disk and the file's length (-1 while unknown)
//   speed           bytes per second while running
//   retrySeconds    seconds before the next try while waiting
//   reasonKey       the text catalogue's key of the failure message (failed ones)
// QML: DownloadListModel {}
class DownloadListModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        UrlRole = Qt::UserRole + 1,
        TitleRole,
        StateRole,
        FractionRole,
        ReceivedRole,
        TotalRole,
        SpeedRole,
        RetrySecondsRole,
        ReasonKeyRole,
    };

    explicit DownloadListModel(QObject *parent = nullptr);
    // Made in C++ with its manager; made by QML, it takes the manager of its engine.
    explicit DownloadListModel(DownloadManager *downloads, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

signals:
    void countChanged();

private:
    int rowOf(const QString &url) const;
    void follow(DownloadManager *downloads);

    QPointer<DownloadManager> m_downloads;
    QStringList m_urls;
};
