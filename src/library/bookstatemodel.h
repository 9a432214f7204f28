#pragma once

#include <QIdentityProxyModel>
#include <QQmlParserStatus>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class Box;
class DownloadManager;

// A book list as the cards show it: the rows of a source model that has the roles "key" (the book
// key, "" without one) and "url" (the PDF's address), plus what the personal library and the
// download manager know of each book, as roles updated with dataChanged:
//   saved       bool  the book key is in `mybooks`
//   downloading bool  a download of the URL runs
//   progress    real  fraction received, 0.0 to 1.0 (0.0 also while the length is unknown)
//   downloadState string "queued", "downloading", "retrying", "paused", or "" when not listed
//   retrySeconds int   seconds before a waiting download is tried again
//   favorite    bool  the saved record's `favorite` is true
//   starred     bool  starred during this visit (toggleStar); kept nowhere else
// QML: BookStateModel { sourceModel: provider.searchResults }
class BookStateModel : public QIdentityProxyModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QAbstractItemModel *source READ sourceModel WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        SavedRole = Qt::UserRole + 1000,
        DownloadingRole,
        ProgressRole,
        FavoriteRole,
        StarredRole,
        DownloadStateRole,
        RetrySecondsRole,
    };

    explicit BookStateModel(QObject *parent = nullptr);
    // Made in C++ with its manager; made by QML, it takes the manager of its engine.
    BookStateModel(DownloadManager *downloads, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    void setSource(QAbstractItemModel *source);
    int count() const { return rowCount(); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The search tab's stars: by the book's id, or by its row when it has none.
    Q_INVOKABLE QString starKey(int row) const;
    Q_INVOKABLE void toggleStar(int row);
    // The saved copy of the row's book for the local reader ({path, url, title}, as the personal
    // library's lists open it), or nothing when the book is not saved or its file has gone.
    Q_INVOKABLE QVariantMap savedCopyArgs(int row) const;

signals:
    void sourceChanged();
    void countChanged();

private:
    QString sourceText(const QModelIndex &index, int sourceRole) const;
    void follow(DownloadManager *downloads);
    void findSourceRoles();
    void watchBooksBox();
    void emitChanged(const QList<int> &roles);

    QPointer<DownloadManager> m_downloads;
    QPointer<Box> m_booksBox;
    QSet<QString> m_stars;
    // The source's "key" and "url" roles, looked up once per source (and after its reset), not per
    // data() call; -1 when the source has no such role.
    int m_keyRole = -1;
    int m_urlRole = -1;
};
