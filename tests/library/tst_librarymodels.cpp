// The personal library's list models over real box files in a temporary
// folder: reading records, filters, sorts and their ties, favourites, the
// visible count of each list, empty states, and the record operations behind
// the cards (counts kept true on delete and on opening a missing file).
#include "library/booksbycategorymodel.h"
#include "library/bookstatemodel.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "library/localcategoriesmodel.h"
#include "library/localsubcategoriesmodel.h"
#include "library/mybooksmodel.h"
#include "library/savedbook.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "texts/applocalizations.h"

#include <QFile>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A book record as the download manager writes it; fields set to a null
// QVariant are left out.
BoxMap bookRecord(const QString &title, const QString &category, const QString &category2,
                  const QString &savedAt, const QString &author = QStringLiteral("A"),
                  const QString &deathDate = QStringLiteral("0"))
{
    BoxMap record{{"title", title}, {"url", "http://127.0.0.1/" + title}};
    record.insert("category", category);
    record.insert("category2", category2);
    record.insert("path", "/nowhere/" + title + ".pdf");
    record.insert("author", author);
    record.insert("deathDate", deathDate);
    record.insert("savedAt", savedAt);
    return record;
}

// Reads one named role of every row, in the model's current order, so one comparison checks
// filter, sort and paging together. The role number is looked up by name through roleNames().
// Every value goes through toString, which is why counts compare as "3" and favourite marks as
// "true" or "false".
QStringList column(const QAbstractItemModel &model, const QByteArray &role)
{
    const int r = model.roleNames().key(role, -1);
    QStringList values;
    for (int i = 0; i < model.rowCount(); ++i)
        values << model.data(model.index(i, 0), r).toString();
    return values;
}

} // namespace

// Each test gets a fresh temporary folder holding a store with the four boxes "mybooks",
// "favorites", "mycategory" and "mycategory2". LibraryRecords and DownloadManager are built over
// that store in init and dropped in cleanup, so no records carry over from one test to the next.
class TestLibraryModels : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The library of one test, in m_dir.
    BoxStore m_store;
    std::unique_ptr<LibraryRecords> m_records;
    std::unique_ptr<DownloadManager> m_downloads;

    // Returns one of the boxes opened in init by name.
    Box *box(const QString &name) { return m_store.box(name); }

    // Writes a book record straight into "mybooks" and nothing else, so no category or subcategory
    // records are created the way download() creates them. Tests that need category records put
    // them into "mycategory" by hand. A failed QVERIFY2 here returns only from this helper, not
    // from the calling test.
    void putBook(const QString &key, const BoxMap &record)
    {
        QString error;
        QVERIFY2(box("mybooks")->put(key, QVariant::fromValue(record), &error), qPrintable(error));
    }

    // Creates a small file with a PDF header at <temp folder>/<name> and returns its path. If the
    // file cannot be opened, the path is still returned; the file is simply not there.
    QString writeFile(const QString &name)
    {
        const QString path = m_dir->path() + QLatin1Char('/') + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4");
        return path;
    }

    // Saves a book the way a download does: book, subcategory and category records.
    void download(const QString &id, const QString &title, const QString &category, const QString &category2,
                  bool withFile = true)
    {
        // Without a file, the path is built the same way but nothing is written. For example, id
        // "8" gives "<temp folder>/8.pdf", which does not exist, so the record refers to a missing
        // file. The delete, open and saved-copy tests depend on that.
        const QString path = withFile ? writeFile(id + ".pdf") : m_dir->path() + "/" + id + ".pdf";
        QVERIFY(m_records->saveDownloadedBook(
            BookDownload{"Author", category, category2, "0", id, title, "http://127.0.0.1/" + id}, path));
    }

private slots:
    // Called before every test function and before each of its data rows. It loads English first
    // so the English sort labels such as "Alphabetically" and "Favorite" are recognised. The store
    // must be initialised and its boxes opened before LibraryRecords and DownloadManager are built
    // on it.
    void init()
    {
        QVERIFY(AppLocalizations::load("en"));
        m_dir = std::make_unique<QTemporaryDir>();
        QString error;
        QVERIFY2(m_store.initialise(m_dir->path(), &error), qPrintable(error));
        for (const char *name : {"mybooks", "favorites", "mycategory", "mycategory2"})
            QVERIFY2(m_store.openBox(name, &error), qPrintable(error));
        m_records = std::make_unique<LibraryRecords>(m_store);
        m_downloads = std::make_unique<DownloadManager>(*m_records, m_store);
    }

    // Tears down in the reverse order of init: the download manager is built on the records and
    // the store, and the records on the store, so the store is closed last. The temporary folder
    // is replaced at the next init.
    void cleanup()
    {
        m_downloads.reset();
        m_records.reset();
        m_store.closeAll();
    }

    // A book of an online list that is saved on this computer opens from its saved copy; one
    // whose file has gone, or that was never saved, opens online as before.
    void savedCopyOfAnOnlineRow()
    {
        // Book 7 is saved with its file; book 8 has a record but no file on disk.
        download("7", "Kept", "C", "S");
        download("8", "Gone", "C", "S", /*withFile=*/false);
        QStandardItemModel online;
        online.setItemRoleNames({{Qt::UserRole, "key"}, {Qt::UserRole + 1, "url"}});
        for (const char *key : {"7", "8", "9", ""}) {
            auto *item = new QStandardItem;
            item->setData(QString::fromLatin1(key), Qt::UserRole);
            item->setData(QStringLiteral("http://127.0.0.1/") + key, Qt::UserRole + 1);
            online.appendRow(item);
        }
        // The state model matches each row of the online source to the download manager's records
        // through the source's "key" role.
        BookStateModel states(m_downloads.get());
        states.setSource(&online);
        QCOMPARE(states.savedCopyArgs(0), (QVariantMap{{"path", m_dir->path() + "/7.pdf"},
                                                       {"url", "http://127.0.0.1/7"},
                                                       {"title", "Kept"}}));
        QVERIFY(states.savedCopyArgs(1).isEmpty()); // saved, but its file was removed
        QVERIFY(states.savedCopyArgs(2).isEmpty()); // never saved
        QVERIFY(states.savedCopyArgs(3).isEmpty()); // no key
        // Row 9 lies past the four rows of the source.
        QVERIFY(states.savedCopyArgs(9).isEmpty()); // no such row
    }

    // Each row gives a stored value and the expected SavedBook reading. The card title is
    // "title:author(death date)". A death date of "0" drops the brackets, and an empty one leaves
    // "()". The subtitle is the given prefix followed by the date part of savedAt, wrapped in a
    // left-to-right isolate and mark. Fractions of a second of three, six or no digits all read. A
    // time that cannot be read shows "—". Only a boolean true marks a favourite; the text "true"
    // does not.
    void savedBookReadsRecordsLeniently_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("isBook");
        QTest::addColumn<QString>("cardTitle");
        QTest::addColumn<QString>("cardSubtitle");
        QTest::addColumn<bool>("favorite");

        const auto v = [](const BoxMap &m) { return QVariant::fromValue(m); };
        QTest::newRow("download") << v(bookRecord("T", "c", "s", "2024-03-05T07:08:09.120", "Au", "1420"))
                                  << true << "T:Au(1420)" << u"Saved • \u2066\u200E2024-03-05\u2069"_qs << false;
        QTest::newRow("death date 0") << v(bookRecord("T", "c", "s", "2024-03-05T07:08:09.120123", "Au", "0"))
                                      << true << "T:Au" << u"Saved • \u2066\u200E2024-03-05\u2069"_qs << false;
        QTest::newRow("empty death date") << v(bookRecord("T", "c", "s", "2024-03-05T07:08:09", "Au", ""))
                                          << true << "T:Au()" << u"Saved • \u2066\u200E2024-03-05\u2069"_qs << false;
        // A record written by the reader has no author or category fields and is still a book; its
        // card title is the bare title.
        QTest::newRow("from the reader") << v(BoxMap{{"title", "R"}, {"url", "u"}, {"path", "p"},
                                                     {"savedAt", "2023-01-02T00:00:00.000"}})
                                         << true << "R" << u"Saved • \u2066\u200E2023-01-02\u2069"_qs << false;
        BoxMap favourite = bookRecord("F", "c", "s", "not a time");
        favourite.insert("favorite", true);
        QTest::newRow("favourite, unreadable time") << v(favourite) << true << "F:A" << "Saved • —" << true;
        BoxMap textMark = bookRecord("G", "c", "s", "2024-02-30T00:00:00");
        textMark.insert("favorite", "true");
        QTest::newRow("mark as text, impossible date") << v(textMark) << true << "G:A" << "Saved • —" << false;
        // A value that is not a map is not a book, so fromRecord returns no value.
        QTest::newRow("not a map") << QVariant("text") << false << "" << "" << false;
    }

    void savedBookReadsRecordsLeniently()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, isBook);
        // The key "1" is the same for every row; only the stored value changes.
        const std::optional<SavedBook> book = SavedBook::fromRecord("1", value);
        QCOMPARE(book.has_value(), isBook);
        if (!book)
            return;
        QTEST(book->cardTitle(), "cardTitle");
        QTEST(book->cardSubtitle("Saved • "), "cardSubtitle");
        QTEST(book->isFavorite(), "favorite");
        // The record written back is the record read, less values of the wrong type.
        BoxMap expected = BoxMap::fromVariant(value);
        if (expected.value("favorite").typeId() != QMetaType::Bool)
            expected.remove("favorite");
        QCOMPARE(book->toRecord(), expected);
    }

    // parseSavedAt gives a number that is zero at 1970-01-01T00:00:00.000, and its order follows
    // the wall-clock time. A bare date reads as midnight. The failing inputs are, in turn: empty
    // text, a one-digit month, hour 24, a dot with no digits after it, a zone suffix, a space in
    // place of "T", and a letter in the fraction.
    void savedAtOrdersByWallClock()
    {
        const auto at = [](const char *text) { return SavedBook::parseSavedAt(QString::fromLatin1(text)); };
        QVERIFY(at("2024-03-05T07:08:09.120") < at("2024-03-05T07:08:09.121"));
        QVERIFY(at("2024-03-05T07:08:09.120999") < at("2024-03-05T07:08:09.121"));
        QVERIFY(at("1969-12-31T23:59:59.999") < at("1970-01-01T00:00:00"));
        QCOMPARE(at("1970-01-01T00:00:00.000"), std::optional<qint64>(0));
        QCOMPARE(at("2024-03-05"), at("2024-03-05T00:00:00"));
        for (const char *bad : {"", "2024-3-5T00:00:00", "2024-03-05T24:00:00", "2024-03-05T10:00:00.",
                                "2024-03-05T10:00:00Z", "2024-03-05 10:00:00", "2024-03-05T10:00:00.12a"})
            QVERIFY2(!at(bad), bad);
    }

    // Matching ignores case and checks title, author and category. "usul" is only the subcategory
    // of book 1 and finds nothing, so category2 is not searched. An empty query shows every book.
    // The junk entry under key "junk" is not a map and is left out of the list. A query that
    // leaves no rows gives NothingFound, not NothingSaved.
    void myBooksMatchesTitleAuthorOrCategory()
    {
        putBook("1", bookRecord("Fiqh basics", "Law", "Usul", "2024-01-01T00:00:00.000", "Nawawi"));
        putBook("2", bookRecord("Poems", "Literature", "Verse", "2024-01-02T00:00:00.000", "Mutanabbi"));
        putBook("3", BoxMap{{"title", "Reader copy"}, {"url", "u"}, {"path", "p"}});
        box("mybooks")->put("junk", 5);  // not a map: skipped
        MyBooksModel model(m_store, *m_records);
        QCOMPARE(column(model, "key"), (QStringList{"1", "2", "3"}));
        const QList<std::pair<QString, QStringList>> cases{
            {"FIQH", {"1"}}, {"nawawi", {"1"}}, {"literat", {"2"}}, {"copy", {"3"}}, {"usul", {}}, {"", {"1", "2", "3"}}};
        for (const auto &[query, keys] : cases) {
            model.setQuery(query);
            QCOMPARE(column(model, "key"), keys);
            QCOMPARE(model.emptyState(), keys.isEmpty() ? LibraryListState::NothingFound : LibraryListState::NotEmpty);
        }
    }

    // The personal library's searches match Arabic as the catalogue's search does: letter
    // variants, marks and tatweel of the stored labels and of the query do not keep them apart.
    void arabicQueriesFindTheirVariants()
    {
        // The stored labels carry forms that the queries spell another way: a final teh marbuta,
        // an alef with hamza, and a shadda on the author's name.
        putBook("1", bookRecord(u"الرسالة"_qs, u"الإسلام"_qs, u"أدب"_qs, "", u"الشافعيّ"_qs));
        putBook("2", bookRecord(u"ديوان"_qs, u"الشعر"_qs, u"المعلّقات"_qs, ""));
        // putBook writes no category records, so the two categories are put into "mycategory" by
        // hand, each with a count of 1.
        box("mycategory")->put(u"الإسلام"_qs, QVariant::fromValue(BoxMap{{"category", u"الإسلام"_qs}, {"count", qint64(1)}}));
        box("mycategory")->put(u"الشعر"_qs, QVariant::fromValue(BoxMap{{"category", u"الشعر"_qs}, {"count", qint64(1)}}));

        MyBooksModel books(m_store, *m_records);
        const QList<std::pair<QString, QStringList>> bookCases{
            {u"الرساله"_qs, {"1"}}, {u"الاسلام"_qs, {"1"}}, {u"الشافعي"_qs, {"1"}}, {u"ديـوان"_qs, {"2"}},
            {u"الرِّسالة"_qs, {"1"}}, {u"الرسالت"_qs, {}}};
        for (const auto &[query, keys] : bookCases) {
            books.setQuery(query);
            QCOMPARE(column(books, "key"), keys);
        }

        LocalCategoriesModel categories(m_store);
        categories.setQuery(u"الاسلام"_qs);
        QCOMPARE(column(categories, "categoryKey"), QStringList{u"الإسلام"_qs});

        // The category is given with hamza while the search uses a bare alef and finds the
        // hamza-spelled subcategory label.
        LocalSubcategoriesModel subcategories(m_store);
        subcategories.setCategory(u"الإسلام"_qs);
        subcategories.search(u"ادب"_qs);
        QCOMPARE(column(subcategories, "label"), QStringList{u"أدب"_qs});

        // With only "category" in the route, the list covers every subcategory of that category;
        // the query is the heh spelling of the stored title.
        BooksByCategoryModel byCategory(m_store, *m_records);
        byCategory.setRouteArgs({{"category", u"الإسلام"_qs}});
        byCategory.search(u"الرساله"_qs);
        QCOMPARE(byCategory.total(), 1);
    }

    // Each row sets the language loaded, the sort label, and the expected key order of My books
    // and of the subcategory list. A label that is not a sort of these lists, or not one of the
    // loaded language, leaves store order. "Favorite" filters rather than sorts: only 11 and 9
    // carry the mark, and they stay in store order.
    void sortsAndTheirTies_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("myBooks");
        QTest::addColumn<QStringList>("byCategory");
        // Keys in store order: "10" before "9" (text, code units).
        QTest::newRow("none") << "en" << "" << QStringList{"10", "11", "12", "13", "9"}
                              << QStringList{"10", "11", "12", "13", "9"};
        QTest::newRow("other tab's label") << "en" << "Most Books" << QStringList{"10", "11", "12", "13", "9"}
                                           << QStringList{"10", "11", "12", "13", "9"};
        // "a" and "a" tie and keep store order; "B" < "a" by code units.
        QTest::newRow("alphabetically") << "en" << "Alphabetically" << QStringList{"12", "10", "13", "11", "9"}
                                        << QStringList{"12", "10", "13", "11", "9"};
        // 9 has no time: year 0 in My books, 1970 in a subcategory (after the 1960 save).
        QTest::newRow("newest") << "en" << "Newest" << QStringList{"11", "12", "10", "13", "9"}
                                << QStringList{"11", "12", "10", "9", "13"};
        QTest::newRow("favourites") << "en" << "Favorite" << QStringList{"11", "9"} << QStringList{"11", "9"};
        QTest::newRow("arabic label") << "ar" << AppLocalizations::text("sortAlphabetically")
                                      << QStringList{"12", "10", "13", "11", "9"}
                                      << QStringList{"12", "10", "13", "11", "9"};
        QTest::newRow("english label in kurdish") << "ur" << "Alphabetically"
                                                  << QStringList{"10", "11", "12", "13", "9"}
                                                  << QStringList{"10", "11", "12", "13", "9"};
    }

    // The Arabic row's label is looked up again after Arabic is loaded, so the label compared is
    // the loaded language's own text.
    void sortsAndTheirTies()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        QVERIFY(AppLocalizations::load(language));
        if (language == "ar")
            label = AppLocalizations::text("sortAlphabetically");
        // Books: 10 "a" saved 2024-01, 11 "z" favourite 2024-06, 12 "B" 2024-03, 13 "a" 1960, and
        // 9 "zz" favourite with no time. Newest in My books gives 11, 12, 10, 13, 9. In the
        // subcategory, 9 reads as 1970 and lands before 13.
        putBook("10", bookRecord("a", "C", "S", "2024-01-01T00:00:00.000"));
        BoxMap favourite = bookRecord("z", "C", "S", "2024-06-01T00:00:00.000");
        favourite.insert("favorite", true);
        putBook("11", favourite);
        putBook("12", bookRecord("B", "C", "S", "2024-03-01T00:00:00.000"));
        putBook("13", bookRecord("a", "C", "S", "1960-01-01T00:00:00.000"));
        BoxMap noTime = bookRecord("zz", "C", "S", "");
        noTime.insert("favorite", true);
        putBook("9", noTime);

        MyBooksModel myBooks(m_store, *m_records);
        myBooks.setSortChoice(label);
        QTEST(column(myBooks, "key"), "myBooks");
        BooksByCategoryModel byCategory(m_store, *m_records);
        byCategory.setRouteArgs({{"category", "C"}, {"category2", "S"}});
        byCategory.chooseSort(label);
        QTEST(column(byCategory, "key"), "byCategory");
    }

    // Pages hold ten rows: 25 books show 10, 20, then 25. A loadMore past the end leaves
    // visibleCount at 25 here. The query "t" matches every title t0 to t24, yet setting it resets
    // the count to 10. Setting the same query again keeps 20, and a new sort resets to 10.
    void myBooksPaging()
    {
        for (int i = 0; i < 25; ++i)
            putBook(QString::number(100 + i), bookRecord(QString("t%1").arg(i), "C", "S", "2024-01-01T00:00:00"));
        MyBooksModel model(m_store, *m_records);
        QCOMPARE(model.count(), 10);
        QVERIFY(model.hasMore());
        model.loadMore();
        QCOMPARE(model.count(), 20);
        model.loadMore();
        QCOMPARE(model.count(), 25);
        QVERIFY(!model.hasMore());
        model.loadMore();
        QCOMPARE(model.visibleCount(), 25);
        // A new query starts again at 10; the same query changes nothing.
        model.setQuery("t");
        QCOMPARE(model.count(), 10);
        model.loadMore();
        model.setQuery("t");
        QCOMPARE(model.count(), 20);
        model.setSortChoice("Newest");
        QCOMPARE(model.count(), 10);
    }

    // Three books fit on the first page. A fourth put into the box raises total to 4 without a
    // model reset. It is not shown until loadMore runs, and then it is appended after the other
    // three.
    void myBooksVisibleCountFollowsASmallLibrary()
    {
        for (int i = 1; i <= 3; ++i)
            putBook(QString::number(i), bookRecord(QString("t%1").arg(i), "C", "S", "2024-01-01T00:00:00"));
        MyBooksModel model(m_store, *m_records);
        QCOMPARE(model.visibleCount(), 3);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        putBook("4", bookRecord("t4", "C", "S", "2024-01-02T00:00:00"));
        // The fourth book waits behind the spinner until the list is scrolled to its end.
        QCOMPARE(model.count(), 3);
        QCOMPARE(model.total(), 4);
        QVERIFY(model.hasMore());
        model.loadMore();
        QCOMPARE(column(model, "key"), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(resets.count(), 0);
    }

    // Keys a00 to a24 are zero-padded, so text order matches number order. Odd i goes to Usul, 12
    // books (1, 3, …, 23), and even i to Fiqh, 13 books. The Poetry book and the reader copy are
    // outside Law.
    void booksByCategoryRouteAndPaging()
    {
        for (int i = 0; i < 25; ++i)
            putBook(QString("a%1").arg(i, 2, 10, QChar('0')), bookRecord("t", "Law", i % 2 ? "Usul" : "Fiqh", ""));
        putBook("other", bookRecord("t", "Poetry", "Usul", ""));
        putBook("reader", BoxMap{{"title", "t"}, {"url", "u"}, {"path", "p"}});

        BooksByCategoryModel any(m_store, *m_records);
        any.setRouteArgs({{"category", "Law"}});
        QCOMPARE(any.title(), QString("Law"));
        QCOMPARE(any.total(), 25);  // every subcategory of Law, no other category, no reader copy
        QCOMPARE(any.count(), 10);
        any.growOnScroll();
        QCOMPARE(any.count(), 20);
        any.growOnScroll();
        QCOMPARE(any.count(), 25);
        QVERIFY(!any.hasMore());
        any.growOnScroll();  // the count has no bound; the list shows what is there
        // Here the visible count keeps growing by ten past the rows that exist, while count stays
        // at the 25 rows there are.
        QCOMPARE(any.visibleCount(), 40);
        QCOMPARE(any.count(), 25);
        // A search resets the visible count to one page of 10.
        any.search("T");
        QCOMPARE(any.visibleCount(), 10);

        BooksByCategoryModel one(m_store, *m_records);
        one.setRouteArgs({{"category", "Law"}, {"category2", "Usul"}, {"title", 7}});
        QCOMPARE(one.title(), QString("Usul"));  // a title that is not text counts as absent
        QCOMPARE(one.total(), 12);

        BooksByCategoryModel none(m_store, *m_records);
        // With no route arguments, both category and title fall back to "Category", and with no
        // category the list is NothingSaved.
        none.setRouteArgs({});
        QCOMPARE(none.category(), QString("Category"));
        QCOMPARE(none.title(), QString("Category"));
        QCOMPARE(none.emptyState(), LibraryListState::NothingSaved);

        // No Usul book is a favourite, so the favourite filter leaves nothing and gives
        // NothingFound. clear() then empties the sort choice and the list reports NotEmpty.
        one.chooseSort("Favorite");
        QCOMPARE(one.emptyState(), LibraryListState::NothingFound);
        one.clear();
        QCOMPARE(one.emptyState(), LibraryListState::NotEmpty);
        QCOMPARE(one.sortChoice(), QString());
    }

    // The model is built on an empty box and follows later puts without being rebuilt. The default
    // order compares keys by code units, so "B" comes before "a", and a missing count reads as 0.
    // Most Books gives B, b, ab, a, c, and Least the reverse by count. The equal counts of B and b
    // keep their default order both ways. "A" matches a and ab, ignoring case.
    void localCategoriesFilterSortAndPaging()
    {
        LocalCategoriesModel model(m_store);
        QCOMPARE(model.emptyState(), LibraryListState::NothingSaved);
        const QList<std::pair<QString, QVariant>> records{
            {"b", 3}, {"a", 1}, {"c", QVariant()}, {"B", 3}, {"ab", 2}};
        for (const auto &[label, count] : records) {
            BoxMap record{{"category", label}};
            if (count.isValid())
                record.insert("count", qint64(count.toInt()));
            box("mycategory")->put(label, QVariant::fromValue(record));
        }
        QCOMPARE(column(model, "categoryKey"), (QStringList{"B", "a", "ab", "b", "c"}));
        QCOMPARE(column(model, "count"), (QStringList{"3", "1", "2", "3", "0"}));
        model.setSortChoice("Most Books");
        QCOMPARE(column(model, "categoryKey"), (QStringList{"B", "b", "ab", "a", "c"}));
        model.setSortChoice("Least");
        QCOMPARE(column(model, "categoryKey"), (QStringList{"c", "a", "ab", "B", "b"}));
        model.setSortChoice("Newest");  // a Books-tab chip: no sort here
        QCOMPARE(column(model, "categoryKey"), (QStringList{"B", "a", "ab", "b", "c"}));
        model.setQuery("A");
        QCOMPARE(column(model, "categoryKey"), (QStringList{"a", "ab"}));
        model.setQuery("zzz");
        QCOMPARE(model.emptyState(), LibraryListState::NothingFound);
        model.setQuery("");

        // Twenty more categories, k00 to k19, bring the total to 25, which pages by ten: 10, 20,
        // 25.
        for (int i = 0; i < 20; ++i)
            box("mycategory")->put(QString("k%1").arg(i, 2, 10, QChar('0')),
                                   QVariant::fromValue(BoxMap{{"category", "k"}, {"count", qint64(1)}}));
        QCOMPARE(model.total(), 25);
        QCOMPARE(model.count(), 10);
        QVERIFY(model.hasMore());
        model.growOnScroll();
        QCOMPARE(model.count(), 20);
        model.growOnScroll();
        model.growOnScroll();
        QCOMPARE(model.visibleCount(), 25);
        QVERIFY(!model.hasMore());
        // A change of the box keeps the count; a new sort starts again at 10.
        box("mycategory")->remove("k00");
        QCOMPARE(model.count(), 24);
        model.setSortChoice("Alphabetically");
        QCOMPARE(model.count(), 10);
    }

    // Only Law's subcategories are counted: Usul gets books 1 and 3 and Fiqh gets book 2. Poetry's
    // Usul, book 5 with an empty subcategory, and book 6 with no category at all are left out. The
    // search ignores case and the spaces around "us". A search that finds nothing reports NotEmpty
    // here, not NothingFound. The sort is kept through a search as the key "least", and a null
    // choice restores the default order.
    void localSubcategoriesCountBooks()
    {
        putBook("1", bookRecord("t", "Law", "Usul", ""));
        putBook("2", bookRecord("t", "Law", "Fiqh", ""));
        putBook("3", bookRecord("t", "Law", "Usul", ""));
        putBook("4", bookRecord("t", "Poetry", "Usul", ""));  // another category's Usul
        putBook("5", bookRecord("t", "Law", "", ""));         // no subcategory label
        putBook("6", BoxMap{{"title", "t"}});

        LocalSubcategoriesModel model(m_store);
        model.setCategory("Law");
        QCOMPARE(column(model, "label"), (QStringList{"Usul", "Fiqh"}));
        QCOMPARE(column(model, "count"), (QStringList{"2", "1"}));
        model.chooseSort("Least");
        QCOMPARE(column(model, "label"), (QStringList{"Fiqh", "Usul"}));
        model.search("  us ");
        QCOMPARE(column(model, "label"), (QStringList{"Usul"}));
        model.search("nothing");
        QCOMPARE(model.count(), 0);
        QCOMPARE(model.emptyState(), LibraryListState::NotEmpty);  // an empty list, no empty state
        model.search("");  // clearing keeps the sort
        QCOMPARE(model.sortKey(), QString("least"));
        QCOMPARE(column(model, "label"), (QStringList{"Fiqh", "Usul"}));
        model.chooseSort(QVariant());
        QCOMPARE(column(model, "label"), (QStringList{"Usul", "Fiqh"}));

        // A category whose only book has no subcategory label gives an empty subcategory list,
        // reported as NothingSaved.
        LocalSubcategoriesModel unlabeled(m_store);
        putBook("7", bookRecord("t", "Loose", "", ""));
        unlabeled.setCategory("Loose");
        QCOMPARE(unlabeled.emptyState(), LibraryListState::NothingSaved);
    }

    // This list pages by twelve, not ten: 30 subcategories show 12, 24, then 30, and a new sort
    // resets to 12.
    void localSubcategoriesPageByTwelve()
    {
        for (int i = 0; i < 30; ++i)
            putBook(QString::number(i), bookRecord("t", "C", QString("s%1").arg(i, 2, 10, QChar('0')), ""));
        LocalSubcategoriesModel model(m_store);
        model.setCategory("C");
        QCOMPARE(model.count(), 12);
        model.growOnScroll();
        QCOMPARE(model.count(), 24);
        model.growOnScroll();
        QCOMPARE(model.count(), 30);
        QVERIFY(!model.hasMore());
        model.chooseSort("Most Books");
        QCOMPARE(model.count(), 12);
    }

    // Book 3's record exists but its file does not. The category count equals the number of its
    // subcategories (2, then 1), not the number of its books (3, then 2). Subcategory records in
    // "mycategory2" are keyed "category|||subcategory", e.g. "Law|||Fiqh".
    void deleteThroughTheListKeepsCountsTrue()
    {
        download("1", "One", "Law", "Usul");
        download("2", "Two", "Law", "Usul");
        download("3", "Three", "Law", "Fiqh", false);  // its file is already gone
        MyBooksModel books(m_store, *m_records);
        LocalCategoriesModel categories(m_store);
        LocalSubcategoriesModel subcategories(m_store);
        subcategories.setCategory("Law");
        QCOMPARE(column(categories, "count"), QStringList{"2"});

        // Without its file: the record goes all the same, with its subcategory.
        QSignalSpy removed(&books, &QAbstractItemModel::rowsRemoved);
        // Row 2 is key "3", since keys sort "1", "2", "3". Deleting it removes one row, drops the
        // now empty Fiqh record, and lowers Law's count.
        QVERIFY(books.deleteBook(2));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(column(books, "key"), (QStringList{"1", "2"}));
        QCOMPARE(column(categories, "count"), QStringList{"1"});
        QCOMPARE(column(subcategories, "label"), QStringList{"Usul"});
        QVERIFY(!box("mycategory2")->containsKey("Law|||Fiqh"));

        const QString file = m_dir->path() + "/1.pdf";
        QVERIFY(QFile::exists(file));
        // Row 0 is now book 1. Deleting it removes its file as well and lowers Usul's count from 2
        // to 1.
        QVERIFY(books.deleteBook(0));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(BoxMap::fromVariant(box("mycategory2")->get("Law|||Usul")).value("count").toLongLong(), 1);
        // Deleting the last book empties the category and subcategory boxes, so both lists become
        // NothingSaved.
        QVERIFY(books.deleteBook(0));
        // The emptied category is gone from the category list at once.
        QCOMPARE(categories.count(), 0);
        QCOMPARE(categories.emptyState(), LibraryListState::NothingSaved);
        QCOMPARE(box("mycategory2")->count(), 0);
        QCOMPARE(books.emptyState(), LibraryListState::NothingSaved);
        QVERIFY(!books.deleteBook(0));  // no such row
    }

    void openingAMissingFileRemovesTheRecord()
    {
        // Rows are keys "1" and "2". Opening row 1 finds no file, so it returns an empty map and
        // removes the book, its Fiqh subcategory record, and one from Law's count.
        download("1", "Here", "Law", "Usul");
        download("2", "Gone", "Law", "Fiqh", false);
        BooksByCategoryModel books(m_store, *m_records);
        books.setRouteArgs({{"category", "Law"}});
        const QVariantMap args = books.openBook(0);
        QCOMPARE(args, (QVariantMap{{"path", m_dir->path() + "/1.pdf"}, {"title", "Here"}, {"url", "http://127.0.0.1/1"}}));
        QVERIFY(books.openBook(1).isEmpty());
        QCOMPARE(column(books, "key"), QStringList{"1"});
        QVERIFY(!box("mycategory2")->containsKey("Law|||Fiqh"));
        QCOMPARE(BoxMap::fromVariant(box("mycategory")->get("Law")).value("count").toLongLong(), 1);
    }

    // Toggling row 1, book "2", sends one dataChanged for that row and no reset. Under the
    // Favorite filter, book 2 becomes row 0, and clearing its mark removes the row. The stored
    // value stays as boolean false rather than being removed.
    void favouriteToggleChangesTheRowInPlace()
    {
        download("1", "One", "Law", "Usul");
        download("2", "Two", "Law", "Usul");
        MyBooksModel books(m_store, *m_records);
        QSignalSpy resets(&books, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&books, &QAbstractItemModel::dataChanged);
        QVERIFY(books.toggleFavorite(1));
        QCOMPARE(column(books, "isFavorite"), (QStringList{"false", "true"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(resets.count(), 0);
        // Under the favourite filter, taking the mark away removes the row.
        books.setSortChoice("Favorite");
        QCOMPARE(column(books, "key"), QStringList{"2"});
        QVERIFY(books.toggleFavorite(0));
        QCOMPARE(books.emptyState(), LibraryListState::NothingFound);
        QCOMPARE(BoxMap::fromVariant(box("mybooks")->get("2")).value("favorite"), QVariant(false));
    }
};

// Runs every private slot as a test under a QCoreApplication, calling init before each test and
// cleanup after it.
QTEST_GUILESS_MAIN(TestLibraryModels)
#include "tst_librarymodels.moc"
