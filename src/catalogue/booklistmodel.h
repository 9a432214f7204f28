#pragma once

#include "catalogue/booktexts.h"
#include "catalogue/onlinelist.h"

#include <QList>

#include <functional>

// A paged online list of books (the books of a subcategory, the global search): the online list with
// the roles every book card reads. QML sees it as a PagedListModel. Its owner says how its pages are
// asked for and read (ListSource without roles) and how a row becomes what the download manager
// takes (setDownloadArgs).
class BookListModel : public OnlineList<ViewBooksModel> {
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // id as decimal text, "" without id
        HasIdRole,
        BookIdRole,      // the id, or undefined
        TitleRole,       // the title, or undefined
        HasTitleRole,
        AuthorRole,
        DeathDateRole,
        CreatedAtRole,
        UrlRole,         // pdf_url, "" when absent
        OpenableRole,    // pdf_url is an http(s) URL
        TitleLineRole,
        SubtitleLineRole,
        CategoryIdRole,  // category_id as text, "" when absent
        Category1IdRole, // category1_id as text, "" when absent
        ShownTitleLineRole, // titleLine with each piece in a Unicode isolate, as the cards show it
    };
    // The role names, in the order of Role.
    static QList<QByteArray> roleNameList();
    // A role's value for a book, as a list in `style` shows it.
    static QVariant roleValue(const ViewBooksModel &book, int role, YearMarkStyle style);

    // `source.roles` and `source.value` are set here.
    BookListModel(YearMarkStyle style, ListSource<ViewBooksModel> source, QObject *parent = nullptr);

    // What the download manager takes for a book of this list (the list knows its category labels).
    using DownloadArgsOf = std::function<QVariantMap(const ViewBooksModel &)>;
    void setDownloadArgs(DownloadArgsOf argsOf) { m_downloadArgs = std::move(argsOf); }
    // What a tap on a row's download control hands to the download manager; empty when the book
    // cannot be kept (no id, or no http(s) URL).
    QVariantMap downloadArgs(int row) const;
    // The download arguments of the rows [first, first + count) that can be downloaded.
    QVariantList downloadArgsOf(int first, int count) const;
    // The download arguments of every loaded row that can be downloaded.
    QVariantList downloadArgsOfLoaded() const { return downloadArgsOf(0, count()); }
    // "Download all" beyond the rows loaded: a task that pages through the rest of the list (its
    // own source, as a view would) and hands the download arguments of each page's rows to `add`,
    // until the list has no more, a page fails, the list is reset or `stop` is cancelled. The task
    // ends quietly when the list is destroyed meanwhile.
    using AddBooks = std::function<void(const QVariantList &books)>;
    using RemainingBooks = std::function<QCoro::Task<>(std::shared_ptr<CancelToken> stop, AddBooks add)>;
    RemainingBooks remainingBooks();

    // The route arguments of the online reader for a row: url (only an http(s) one), title, id.
    QVariantMap openArgs(int row) const;

private:
    DownloadArgsOf m_downloadArgs;
};
