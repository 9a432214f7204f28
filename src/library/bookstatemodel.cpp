/*
 * Adds download and library state to every row of a source book list without changing the rows. It
 * looks up the source's "key" and "url" roles once for each source and again after each reset.
 * data() computes the added roles on each call from the DownloadManager, the `mybooks` box and the
 * local star set. Views therefore learn of changes from whole-list dataChanged signals: a manager
 * change re-announces the download roles, and a box change re-announces saved and favorite. The
 * manager comes from the constructor, or from the QML engine in classBegin.
 */
#include "library/bookstatemodel.h"

#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "platform/engineservices.h"

#include <QFileInfo>
#include <QQmlEngine>

BookStateModel::BookStateModel(QObject *parent)
    : BookStateModel(nullptr, parent)
{
}

BookStateModel::BookStateModel(DownloadManager *downloads, QObject *parent)
    : QIdentityProxyModel(parent)
{
    follow(downloads);
    // Role numbers can differ from one source to another, so they are looked up again for a new
    // source and after a reset. A stale number would make data() read the wrong field.
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, &BookStateModel::findSourceRoles);
    connect(this, &QAbstractItemModel::modelReset, this, &BookStateModel::findSourceRoles);
    // count is rowCount, so it is re-announced after every insert, remove and reset.
    connect(this, &QAbstractItemModel::rowsInserted, this, &BookStateModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &BookStateModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &BookStateModel::countChanged);
}

void BookStateModel::classBegin()
{
    // A manager passed in from C++ is kept. Only an object created without one asks its QML engine
    // for one.
    if (!m_downloads)
        follow(EngineServices::find<DownloadManager>(qmlEngine(this)));
}

void BookStateModel::follow(DownloadManager *downloads)
{
    m_downloads = downloads;
    if (!downloads)
        return;
    // The manager reports starts, progress, ends and changes of the saved books.
    connect(downloads, &DownloadManager::changed, this, [this] {
        // The books box may open only after start-up, so each manager change also tries to hook it
        // before the rows are refreshed.
        watchBooksBox();
        emitChanged({SavedRole, DownloadingRole, ProgressRole, DownloadStateRole, RetrySecondsRole});
    });
    watchBooksBox();
}

void BookStateModel::setSource(QAbstractItemModel *source)
{
    if (source == sourceModel())
        return;
    setSourceModel(source);
    emit sourceChanged();
    emit countChanged();
}

void BookStateModel::watchBooksBox()
{
    // `mybooks` is opened at start-up; a list made before that starts watching once it is open.
    Box *books = m_downloads ? m_downloads->store().box(LibraryRecords::booksBox) : nullptr;
    // Nothing is done while the box is not open, or when this box is already watched, so each box
    // is connected only once.
    if (!books || books == m_booksBox)
        return;
    m_booksBox = books;
    connect(books, &Box::changed, this, [this] { emitChanged({SavedRole, FavoriteRole}); });
}

void BookStateModel::emitChanged(const QList<int> &roles)
{
    // An empty model has no valid first and last index to announce.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), roles);
}

void BookStateModel::findSourceRoles()
{
    const QHash<int, QByteArray> names = sourceModel() ? sourceModel()->roleNames() : QHash<int, QByteArray>();
    // A missing role becomes -1, and sourceText then returns empty text for it.
    m_keyRole = names.key("key", -1);
    m_urlRole = names.key("url", -1);
}

QString BookStateModel::sourceText(const QModelIndex &index, int sourceRole) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source || sourceRole < 0)
        return {};
    return source->data(mapToSource(index), sourceRole).toString();
}

QVariant BookStateModel::data(const QModelIndex &index, int role) const
{
    switch (role) {
    case SavedRole: {
        const QString key = sourceText(index, m_keyRole);
        // An empty key (a book without an id) is never shown as saved.
        return !key.isEmpty() && m_downloads && m_downloads->isSaved(key);
    }
    case DownloadingRole:
        return m_downloads && m_downloads->isDownloading(sourceText(index, m_urlRole));
    case ProgressRole:
        // A URL without a progress entry reads as 0.0.
        return m_downloads ? m_downloads->progress().value(sourceText(index, m_urlRole), 0.0).toDouble() : 0.0;
    case FavoriteRole: {
        const QString key = sourceText(index, m_keyRole);
        if (key.isEmpty() || !m_booksBox)
            return false;
        const QVariant favorite = m_booksBox->get(key).toMap().value(QStringLiteral("favorite"));
        // Only a stored bool true counts, so a string "true" or the number 1 reads as false.
        return favorite.typeId() == QMetaType::Bool && favorite.toBool();
    }
    case StarredRole:
        // A keyless book's star is tied to its row number, so the star stays on that row number if
        // rows move.
        return m_stars.contains(starKey(index.row()));
    case DownloadStateRole:
        return m_downloads ? m_downloads->states().value(sourceText(index, m_urlRole)).toString() : QString();
    case RetrySecondsRole:
        return m_downloads ? m_downloads->retrySeconds().value(sourceText(index, m_urlRole), 0).toInt() : 0;
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QVariantMap BookStateModel::savedCopyArgs(int row) const
{
    // The record is read as the personal library's lists read it (its value is a box map).
    if (!m_downloads)
        return {};
    return m_downloads->records().savedCopy(sourceText(index(row, 0), m_keyRole));
}

QHash<int, QByteArray> BookStateModel::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(SavedRole, "saved");
    names.insert(DownloadingRole, "downloading");
    names.insert(ProgressRole, "progress");
    names.insert(FavoriteRole, "favorite");
    names.insert(StarredRole, "starred");
    names.insert(DownloadStateRole, "downloadState");
    names.insert(RetrySecondsRole, "retrySeconds");
    return names;
}

QString BookStateModel::starKey(int row) const
{
    const QString key = sourceText(index(row, 0), m_keyRole);
    // For example, key "17" gives "id:17" and keyless row 3 gives "row:3". The prefixes keep the
    // two kinds of key apart, so a key "row:3" becomes "id:row:3".
    return key.isEmpty() ? QStringLiteral("row:%1").arg(row) : QStringLiteral("id:") + key;
}

void BookStateModel::toggleStar(int row)
{
    // Rows outside the list are ignored.
    if (row < 0 || row >= rowCount())
        return;
    const QString key = starKey(row);
    // QSet::remove returns whether the key was present, so this one lookup both removes a star and
    // decides whether to add one.
    if (!m_stars.remove(key))
        m_stars.insert(key);
    // Only this row and the starred role are re-announced.
    emit dataChanged(index(row, 0), index(row, 0), {StarredRole});
}
