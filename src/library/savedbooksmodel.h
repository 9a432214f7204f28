#pragma once

#include "library/librarysort.h"
#include "library/savedbook.h"
#include "library/snapshotlistmodel.h"

#include <optional>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class BoxStore;
class DownloadManager;
class LibraryRecords;

// The saved books of the box `mybooks` as book cards: the base of the list of
// all saved books and of the books of one subcategory.
//
// Every change of `mybooks` reads the box afresh, in the store's key order,
// into snapshots (values that are not maps are skipped). The query and the
// sort choice filter and sort those snapshots; the model then shows the first
// `visibleCount` of the books left (`total`). The sort choice is the label of a
// chip in the current language: "Alphabetically" sorts by title (code units),
// "Newest" by the time of saving, newest first, "Favorite" keeps only the
// favourites; any other text leaves the store's order. Equal keys keep the
// store's order.
//
// Roles:
//   key           text  the book key (catalogue id as decimal text)
//   title         text  the stored title ("" when absent)
//   author        text  the stored author ("" when absent)
//   category      text  category label ("" when absent)
//   category2     text  subcategory label ("" when absent)
//   path          text  the saved file ("" when absent)
//   url           text  the PDF's address on the server ("" when absent)
//   deathDate     text  the author's year of death as stored ("" when absent)
//   savedAt       text  the stored time of saving ("" when absent)
//   isFavorite    bool  the favourite mark (only the boolean true counts)
//   cardTitle     text  "title:author(deathDate)", see SavedBook::cardTitle
//   cardSubtitle  text  "Saved • " and the date of saving, or "—"
//   fileMissing   bool  the saved file is no longer on disk (checked when the row is read)
//   canDownloadAgain bool  the record has what a new download needs: an http(s) address and
//                       the category it was filed under
class SavedBooksModel : public SnapshotListModel<SavedBook> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of MyBooksModel and BooksByCategoryModel")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TitleRole,
        AuthorRole,
        CategoryRole,
        Category2Role,
        PathRole,
        UrlRole,
        DeathDateRole,
        SavedAtRole,
        FavoriteRole,
        CardTitleRole,
        CardSubtitleRole,
        ShownCardTitleRole,  // the card title with each piece in a Unicode isolate, as shown
        FileMissingRole,
        CanDownloadAgainRole,
    };
    Q_ENUM(Role)

    ~SavedBooksModel() override;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int total() const override { return int(m_order.size()); }

    // The record operations behind a card, by row. Each reads the record
    // afresh: a row shown before the box changed acts on the current record.
    Q_INVOKABLE bool toggleFavorite(int row);
    Q_INVOKABLE bool deleteBook(int row);
    // {path, title, url} for the local reader when the book's file exists;
    // otherwise the record is removed and the map is empty.
    Q_INVOKABLE QVariantMap openBook(int row);
    // Downloads the book of a record whose file has gone into the documents folder again; the
    // record is rewritten when the file is complete. False when the record cannot be downloaded
    // (see canDownloadAgain).
    Q_INVOKABLE bool downloadAgain(int row);

protected:
    // Null store and records: a list QML made, which takes its engine's.
    SavedBooksModel(BoxStore *store, LibraryRecords *records, QObject *parent);
    void takeServices(const EngineServices &services) override;

    struct Entry {
        SavedBook book;
        QString title;  // "" when absent: the key of the sort "Alphabetically"
        // What the query is looked for in, in the search normal form: the title (searchText()
        // may add more, apart from it by a character no one types).
        QString searchText;
    };

    // Reads the box and shows the result. Called when the box changes.
    void reread() override;
    // Filters and sorts the last read again, then shows the result.
    void refilter();
    // Orders the last read by the sort (store order for none and for favourites).
    void sortAll(LibrarySort::Choice sort);
    // Takes a chip label in the current language ("" or null: none) as the sort choice.
    void setSortLabel(const QString &label);
    // Shows the first visibleCount() books of the last filter.
    void showVisible();
    void setVisible(int count);

    // Whether the list takes the book at all (before the query).
    virtual bool belongs(const SavedBook &) const { return true; }
    // The text, in the search normal form, that a query must be part of for the book to match.
    virtual QString searchText(const SavedBook &book) const = 0;
    // The time of saving that a book without one counts as, in the sort "Newest".
    virtual qint64 missingSavedAt() const = 0;
    // Adjusts the visible count to the number of books left, before they are shown.
    virtual void fitVisible() {}

    QString m_query;
    QString m_sortChoice;  // the chip label as given
    LibrarySort::Choice m_sort = LibrarySort::Choice::None;
    QList<qsizetype> m_order;  // indices into m_entries: the books left, in the order shown

private:
    QPointer<LibraryRecords> m_records;
    QPointer<DownloadManager> m_downloads;  // "Download again"; a list QML made takes its engine's
    QList<Entry> m_entries;  // the last read of the box, in store order
    // m_entries in the order of m_sortedFor, made once per read and sort choice: the
    // query only filters it, so that a keystroke is one pass without sorting.
    QList<qsizetype> m_sorted;
    std::optional<LibrarySort::Choice> m_sortedFor;
};
