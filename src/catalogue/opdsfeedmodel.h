#pragma once

#include "catalogue/opdsclient.h"
#include "catalogue/opdsfeed.h"
#include "catalogue/statusrequest.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class OpdsCatalogues;

// One screen of an OPDS catalogue: the entries of a feed (links to other feeds, or books),
// paged by the feed's rel="next" link, or the results of a search through the catalogue's
// search template. Set `catalogue` (a row of OpdsCatalogues) and `url` (a feed address; empty
// for the catalogue's own address), then call reload().
class OpdsFeedModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int catalogue READ catalogue WRITE setCatalogue NOTIFY settingsChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY settingsChanged)
    Q_PROPERTY(QString catalogueName READ catalogueName NOTIFY settingsChanged)
    Q_PROPERTY(StatusRequest::Value statusRequest READ statusRequest NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
    Q_PROPERTY(bool laterPageFailed READ laterPageFailed NOTIFY changed)
    Q_PROPERTY(bool canSearch READ canSearch NOTIFY changed)
    Q_PROPERTY(bool inSearchMode READ inSearchMode NOTIFY changed)
    Q_PROPERTY(bool credentialsRefused READ credentialsRefused NOTIFY changed)
    Q_PROPERTY(int count READ rowCount NOTIFY changed)
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,   // a book's author, a link's description
        IsBookRole,
        IsPdfRole,      // a book whose acquisition is a PDF: it can be read and downloaded
        FormatRole,     // a book's format in short ("PDF", "EPUB", "TXT" …)
        KeyRole,        // the book's key in the personal library ("opds-" and a digest)
        UrlRole,        // a book's acquisition address
        FeedUrlRole,    // a link's feed address
    };

    explicit OpdsFeedModel(QObject *parent = nullptr);

    // The catalogue list the rows of `catalogue` refer to (default: the one of the QML engine).
    void setCatalogueList(OpdsCatalogues *list) { m_list = list; }
    void setLimits(OpdsClient::Limits limits) { m_limits = limits; }

    int catalogue() const { return m_catalogue; }
    void setCatalogue(int row);
    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QString catalogueName() const;
    StatusRequest::Value statusRequest() const { return m_status; }
    QString title() const { return m_title; }
    bool hasMore() const { return !m_next.isEmpty(); }
    bool isLoadingMore() const { return m_loadingMore; }
    bool laterPageFailed() const { return m_laterPageFailed; }
    bool canSearch() const { return m_searchSource.canSearch(); }
    bool inSearchMode() const { return m_inSearch; }
    bool credentialsRefused() const { return m_credentialsRefused; }
    const QList<OpdsEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // A view pages through the feed as through the other online lists: it asks for the next page
    // when it lays out its last row (a failed later page again when the user reaches the end).
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The key a book of this catalogue has in the personal library.
    static QString bookKey(const QUrl &catalogueUrl, const OpdsEntry &entry);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void retry() { loadMore(); }
    // A search through the catalogue's template; an empty text goes back to the feed.
    Q_INVOKABLE void search(const QString &text);
    // Route arguments: "/opds" for a link row, "/pdf" for a PDF book; {} for anything else. A
    // book's "source" is the catalogue's address, whose credentials may fetch it.
    Q_INVOKABLE QVariantMap feedArgs(int row) const;
    Q_INVOKABLE QVariantMap readArgs(int row) const;
    // The map DownloadManager.downloadAndSave takes: filed under the catalogue's name and the
    // feed's title. {} for a row that is not a PDF book.
    Q_INVOKABLE QVariantMap downloadArgs(int row) const;

signals:
    void settingsChanged();
    void changed();

private:
    enum class Page { First, Next };
    QCoro::Task<> fetch(Page page, QString searchText);
    void setEntries(const QList<OpdsEntry> &entries, bool append);
    OpdsCredentials credentials() const;
    QUrl rootUrl() const;
    OpdsCatalogues *catalogueList() const;
    QString shelfName() const;

    QPointer<OpdsCatalogues> m_list;
    OpdsClient::Limits m_limits;
    int m_catalogue = 0;
    QString m_url;
    StatusRequest::Value m_status = StatusRequest::none;
    QString m_title;
    QUrl m_next;
    OpdsFeed m_searchSource;   // the browsed feed, whose search link a search uses
    QList<OpdsEntry> m_entries;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_laterPageFailed = false;
    bool m_inSearch = false;
    bool m_credentialsRefused = false;
    quint64 m_generation = 0;
    std::shared_ptr<CancelToken> m_inFlight;
};
