/*
 * Mirrors the download manager's list as rows keyed by URL. m_urls holds the row order, and data()
 * reads the row's current entry from the manager on every call. The rows are seeded from entries()
 * when the manager is followed. After that, entryAdded appends a row, entryRemoved takes one out
 * and entryChanged refreshes one. Each change is wrapped in the begin/end calls that views need,
 * and count is re-announced after each insert or removal.
 */
#include "library/downloadlistmodel.h"

#include "library/downloadmanager.h"
#include "platform/engineservices.h"

#include <QQmlEngine>

DownloadListModel::DownloadListModel(QObject *parent)
    : DownloadListModel(nullptr, parent)
{
}

DownloadListModel::DownloadListModel(DownloadManager *downloads, QObject *parent)
    : QAbstractListModel(parent)
{
    follow(downloads);
}

void DownloadListModel::classBegin()
{
    // A manager passed in from C++ is kept. Only an object created without one asks its QML engine
    // for one.
    if (!m_downloads)
        follow(EngineServices::find<DownloadManager>(qmlEngine(this)));
}

void DownloadListModel::follow(DownloadManager *downloads)
{
    m_downloads = downloads;
    if (!downloads)
        return;
    // Rows are seeded in the manager's own order before the signals are connected.
    for (const DownloadManager::Entry &entry : m_downloads->entries())
        m_urls << entry.book.url;
    connect(m_downloads, &DownloadManager::entryAdded, this, [this](const QString &url) {
        // A URL that is already listed is ignored, so one URL never gets two rows.
        if (m_urls.contains(url))
            return;
        // A new row is appended: with 2 rows, the new one becomes row 2.
        beginInsertRows({}, int(m_urls.size()), int(m_urls.size()));
        m_urls << url;
        endInsertRows();
        emit countChanged();
    });
    connect(m_downloads, &DownloadManager::entryRemoved, this, [this](const QString &url) {
        const int row = rowOf(url);
        // A URL that has no row (-1) is ignored.
        if (row < 0)
            return;
        beginRemoveRows({}, row, row);
        m_urls.removeAt(row);
        endRemoveRows();
        emit countChanged();
    });
    connect(m_downloads, &DownloadManager::entryChanged, this, [this](const QString &url) {
        const int row = rowOf(url);
        if (row >= 0)
            emit dataChanged(index(row), index(row));
    });
}

int DownloadListModel::rowOf(const QString &url) const
{
    return int(m_urls.indexOf(url));
}

int DownloadListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_urls.size());
}

QVariant DownloadListModel::data(const QModelIndex &index, int role) const
{
    // An empty value comes back for a row past m_urls and for a URL the manager no longer lists.
    if (!m_downloads || !index.isValid() || index.row() >= m_urls.size())
        return {};
    const QString url = m_urls.at(index.row());
    const std::optional<DownloadManager::Entry> found = m_downloads->entry(url);
    if (!found)
        return {};
    const DownloadManager::Entry &entry = *found;
    switch (role) {
    case UrlRole: return url;
    case TitleRole: return entry.book.title;
    case StateRole: return DownloadManager::stateName(entry.state);
    case FractionRole:
        // For example, 512 of 2048 bytes gives 0.25. An unknown length (total 0 or -1) gives -1,
        // and qBound keeps a received count above total at 1.0.
        return entry.total > 0 ? qBound(0.0, double(entry.received) / double(entry.total), 1.0) : -1.0;
    case ReceivedRole: return entry.received;
    case TotalRole: return entry.total;
    case SpeedRole: return entry.bytesPerSecond;
    case RetrySecondsRole: return entry.retrySeconds;
    case ReasonKeyRole:
        // The failure text key is given only for failed entries; every other entry gets an empty
        // string.
        return entry.state == DownloadManager::State::Failed ? DownloadManager::failureTextKey(entry.reason)
                                                              : QString();
    default: return {};
    }
}

QHash<int, QByteArray> DownloadListModel::roleNames() const
{
    return {{UrlRole, "url"},           {TitleRole, "title"},   {StateRole, "downloadState"},
            {FractionRole, "fraction"}, {ReceivedRole, "received"}, {TotalRole, "total"},
            {SpeedRole, "speed"},       {RetrySecondsRole, "retrySeconds"}, {ReasonKeyRole, "reasonKey"}};
}
