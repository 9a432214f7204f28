// The personal library's record operations on real box files in a temporary
// folder. Runs with TZ set to a fixed offset (see CMakeLists.txt) so that
// local times are known.
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "library/booksbycategorymodel.h"
#include "library/libraryrecords.h"
#include "library/localcategoriesmodel.h"
#include "library/localsubcategoriesmodel.h"
#include "library/recordkey.h"
#include "recordtext.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// 2024-03-05T04:08:09.120 UTC, in microseconds since the epoch.
constexpr qint64 baseUsecs = 1709611689120000;

} // namespace

class TestLibraryRecords : public QObject {
    Q_OBJECT
    BoxStore m_store;  // the library of this test, in a temporary folder
private slots:
    void init();
    void cleanup();
    void savedAtText_data();
    void savedAtText();
    void saveWritesTheThreeRecords();
    void toggleFavorite();
    void deleteKeepsCountsTrue();
    void deleteKeepsAFileAnotherBookUses();
    void deleteBookAddedFromTheReader();
    void addFromTheReaderKeepsASavedBook();
    void openSavedBookChecksTheFile();
    void pathForBookKeepsBooksApart();
    void recordKeyShortForm_data();
    void recordKeyShortForm();
    void longLabelsAreSavedListedAndCounted();
    void repairBringsCountsInLineWithBooks();

private:
    QString writePdf(const QString &name, const QByteArray &bytes = "%PDF-1.4");
    void save(const QString &id, const QString &title, const QString &category, const QString &category2);
    QString record(const QString &box, const QString &key) const;
    QStringList keys(const QString &box) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LibraryRecords> m_records;
};

void TestLibraryRecords::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString error;
    QVERIFY2(m_store.initialise(m_dir->path(), &error), qPrintable(error));
    for (const QString &name : {LibraryRecords::booksBox, LibraryRecords::categoriesBox,
                                LibraryRecords::subcategoriesBox})
        QVERIFY2(m_store.openBox(name, &error), qPrintable(error));
    m_records = std::make_unique<LibraryRecords>(m_store);
    m_records->setClock([] { return baseUsecs; });
}

void TestLibraryRecords::cleanup()
{
    m_records.reset();
    m_store.closeAll();
}

QString TestLibraryRecords::writePdf(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->path() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

void TestLibraryRecords::save(const QString &id, const QString &title, const QString &category,
                              const QString &category2)
{
    const QString path = writePdf(id + QStringLiteral(".pdf"));
    QVERIFY(m_records->saveDownloadedBook(
        BookDownload{"Author", category, category2, "0", id, title, "http://127.0.0.1/" + id}, path));
}

QString TestLibraryRecords::record(const QString &box, const QString &key) const
{
    return recordText(m_store.box(box)->get(key));
}

QStringList TestLibraryRecords::keys(const QString &box) const
{
    QStringList result;
    for (const QVariant &k : m_store.box(box)->keys())
        result << k.toString();
    return result;
}

void TestLibraryRecords::savedAtText_data()
{
    QTest::addColumn<qint64>("usecs");
    QTest::addColumn<QString>("text");
    // Local time is UTC+3 in this test.
    QTest::newRow("milliseconds only") << baseUsecs << "2024-03-05T07:08:09.120";
    QTest::newRow("microseconds when not zero") << baseUsecs + 450 << "2024-03-05T07:08:09.120450";
    QTest::newRow("one microsecond") << baseUsecs - 120000 + 1 << "2024-03-05T07:08:09.000001";
    QTest::newRow("whole second keeps .000") << baseUsecs - 120000 << "2024-03-05T07:08:09.000";
    QTest::newRow("before 1970") << qint64(-1) << "1970-01-01T02:59:59.999999";
}

void TestLibraryRecords::savedAtText()
{
    QFETCH(qint64, usecs);
    QFETCH(QString, text);
    QCOMPARE(LibraryRecords::savedAtText(usecs), text);
}

void TestLibraryRecords::saveWritesTheThreeRecords()
{
    const QString path = writePdf("Kitab.pdf");
    QVERIFY(m_records->saveDownloadedBook(
        BookDownload{"Ibn Kathir", "Tafsir", "Juz 1", "774", "42", "Kitab", "http://127.0.0.1/k.pdf"},
        path));
    QCOMPARE(record("mybooks", "42"),
             QStringLiteral("title=\"Kitab\" url=\"http://127.0.0.1/k.pdf\" category=\"Tafsir\" "
                            "category2=\"Juz 1\" path=\"%1\" author=\"Ibn Kathir\" deathDate=\"774\" "
                            "savedAt=\"2024-03-05T07:08:09.120\"")
                 .arg(path));
    QCOMPARE(record("mycategory2", "Tafsir|||Juz 1"), "category=\"Tafsir\" category2=\"Juz 1\" count=1");
    QCOMPARE(record("mycategory", "Tafsir"), "category=\"Tafsir\" count=1");
    QVERIFY(m_records->isSaved("42"));
    QVERIFY(!m_records->isSaved("4"));

    // A second book of the subcategory counts there; the category still has one subcategory.
    save("43", "Other", "Tafsir", "Juz 1");
    QCOMPARE(record("mycategory2", "Tafsir|||Juz 1"), "category=\"Tafsir\" category2=\"Juz 1\" count=2");
    QCOMPARE(record("mycategory", "Tafsir"), "category=\"Tafsir\" count=1");
    // The first book of a new subcategory adds a subcategory to the category.
    save("44", "Third", "Tafsir", "Juz 2");
    QCOMPARE(record("mycategory2", "Tafsir|||Juz 2"), "category=\"Tafsir\" category2=\"Juz 2\" count=1");
    QCOMPARE(record("mycategory", "Tafsir"), "category=\"Tafsir\" count=2");
    // Saving a book again replaces its record whole, favourite mark included.
    QVERIFY(m_records->toggleFavorite("42", false));
    save("42", "Kitab", "Tafsir", "Juz 1");
    QVERIFY(!record("mybooks", "42").contains("favorite"));
    QCOMPARE(record("mycategory2", "Tafsir|||Juz 1"), "category=\"Tafsir\" category2=\"Juz 1\" count=3");
}

void TestLibraryRecords::toggleFavorite()
{
    save("7", "Book", "C", "S");
    const QString before = record("mybooks", "7");
    QVERIFY(m_records->toggleFavorite("7", false));
    QCOMPARE(record("mybooks", "7"), before + " favorite=true");
    QVERIFY(m_records->toggleFavorite("7", true));
    QCOMPARE(record("mybooks", "7"), before + " favorite=false");
    // The card's mark decides, not the stored one: a stale "false" sets it again.
    QVERIFY(m_records->toggleFavorite("7", false));
    QCOMPARE(record("mybooks", "7"), before + " favorite=true");

    QSignalSpy changes(m_store.box("mybooks"), &Box::changed);
    QVERIFY(!m_records->toggleFavorite("8", false));
    m_store.box("mybooks")->put("9", QStringLiteral("not a map"));
    changes.clear();
    QVERIFY(!m_records->toggleFavorite("9", false));
    QCOMPARE(changes.count(), 0);
    QVERIFY(!m_store.box("mybooks")->containsKey("8"));
}

void TestLibraryRecords::deleteKeepsCountsTrue()
{
    save("1", "A", "C", "S1");
    save("2", "B", "C", "S1");
    save("3", "D", "C", "S2");
    save("4", "E", "X", "S");
    save("4", "E", "X", "S"); // downloaded twice: the pair's count is 2 for one book
    QCOMPARE(record("mycategory", "C"), "category=\"C\" count=2");

    QVERIFY(m_records->deleteBook("3"));
    QVERIFY(!QFile::exists(m_dir->filePath("3.pdf")));
    QCOMPARE(keys("mycategory2"), (QStringList{"C|||S1", "X|||S"}));
    QCOMPARE(record("mycategory", "C"), "category=\"C\" count=1");

    QVERIFY(m_records->deleteBook("1"));
    QCOMPARE(record("mycategory2", "C|||S1"), "category=\"C\" category2=\"S1\" count=1");
    QCOMPARE(record("mycategory", "C"), "category=\"C\" count=1");

    QVERIFY(m_records->deleteBook("2"));
    QCOMPARE(keys("mycategory2"), QStringList{"X|||S"});
    QCOMPARE(keys("mycategory"), QStringList{"X"});

    // The last book of a pair takes the pair with it, whatever its count says.
    QVERIFY(m_records->deleteBook("4"));
    QCOMPARE(keys("mycategory2"), QStringList());
    QCOMPARE(keys("mycategory"), QStringList());
    QCOMPARE(keys("mybooks"), QStringList());

    // Deleting a book that is gone changes nothing and is not an error.
    QVERIFY(m_records->deleteBook("1"));
}

void TestLibraryRecords::deleteKeepsAFileAnotherBookUses()
{
    // Two records on one file, as books saved before names were kept apart.
    const QString shared = writePdf("Same.pdf");
    QVERIFY(m_records->saveDownloadedBook(BookDownload{"", "C", "S", "", "1", "Same", "http://h/1"}, shared));
    QVERIFY(m_records->saveDownloadedBook(BookDownload{"", "C", "S", "", "2", "Same", "http://h/2"}, shared));

    QVERIFY(m_records->deleteBook("1"));
    QVERIFY(QFile::exists(shared));
    QCOMPARE(m_records->openSavedBook("2").value("path").toString(), shared);
    QVERIFY(m_records->deleteBook("2"));
    QVERIFY(!QFile::exists(shared));
}

void TestLibraryRecords::deleteBookAddedFromTheReader()
{
    save("1", "A", "C", "S");
    const QString path = writePdf("Read.pdf");
    // The reader's four-field record: no category, never counted.
    m_store.box("mybooks")->put(
        "", QVariant::fromValue(BoxMap{{"title", "Read"}, {"url", "http://h/r"}, {"path", path},
                                       {"savedAt", "2024-01-01T00:00:00.000"}}));
    QVERIFY(m_records->deleteBook(""));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(keys("mybooks"), QStringList{"1"});
    QCOMPARE(record("mycategory2", "C|||S"), "category=\"C\" category2=\"S\" count=1");
    QCOMPARE(record("mycategory", "C"), "category=\"C\" count=1");
}

void TestLibraryRecords::addFromTheReaderKeepsASavedBook()
{
    const QString documents = m_dir->filePath("docs");
    QVERIFY(QDir().mkpath(documents));
    const QString fetched = writePdf("fetched.tmp", "%PDF-fetched");
    save("5", "Kitab", "Fiqh", "Hanafi");
    QVERIFY(m_records->toggleFavorite("5", false));
    const QString before5 = record("mybooks", "5");
    const QString counts = record("mycategory2", "Fiqh|||Hanafi") + record("mycategory", "Fiqh");

    // Saved by a download: the whole record stays, favourite mark and counts included.
    LibraryRecords::ReaderBookResult result = m_records->addBookFromReader("5", "Kitab", "http://h/5", fetched, documents);
    QVERIFY(result.ok);
    QVERIFY(result.alreadySaved);
    QCOMPARE(record("mybooks", "5"), before5);
    QCOMPARE(record("mycategory2", "Fiqh|||Hanafi") + record("mycategory", "Fiqh"), counts);
    QCOMPARE(QDir(documents).entryList(QDir::Files), QStringList());

    // Its file gone: the copy is put back and only the path changes.
    QVERIFY(QFile::remove(m_dir->filePath("5.pdf")));
    result = m_records->addBookFromReader("5", "Kitab", "http://h/5", fetched, documents);
    QVERIFY(result.ok);
    QVERIFY(result.alreadySaved);
    QCOMPARE(result.path, documents + "/Kitab.pdf");
    QCOMPARE(record("mybooks", "5"), QString(before5).replace(m_dir->filePath("5.pdf"), documents + "/Kitab.pdf"));
    QVERIFY(record("mybooks", "5").contains("favorite=true"));
    QFile copy(result.path);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("%PDF-fetched"));

    // Books with no id: one record each, found again by their address.
    result = m_records->addBookFromReader("", "First", "http://h/a.pdf", fetched, documents);
    QVERIFY(result.ok && !result.alreadySaved);
    const QString firstKey = result.key;
    QVERIFY(firstKey.startsWith("url-"));
    result = m_records->addBookFromReader("", "Second", "http://h/b.pdf", fetched, documents);
    QVERIFY(result.ok && !result.alreadySaved);
    QVERIFY(result.key != firstKey);
    QVERIFY(record("mybooks", firstKey).contains("title=\"First\""));
    QVERIFY(record("mybooks", result.key).contains("title=\"Second\""));
    QVERIFY(!m_store.box("mybooks")->containsKey(""));
    result = m_records->addBookFromReader("", "First again", "http://h/a.pdf", fetched, documents);
    QVERIFY(result.alreadySaved);
    QCOMPARE(result.key, firstKey);
    QVERIFY(record("mybooks", firstKey).contains("title=\"First\""));
    QCOMPARE(keys("mybooks").size(), 3);
}

void TestLibraryRecords::openSavedBookChecksTheFile()
{
    save("1", "A", "C", "S1");
    save("2", "B", "C", "S2");
    const QVariantMap args = m_records->openSavedBook("1");
    QCOMPARE(args, (QVariantMap{{"path", m_dir->filePath("1.pdf")}, {"title", "A"}, {"url", "http://127.0.0.1/1"}}));
    QVERIFY(m_records->isSaved("1"));

    QVERIFY(QFile::remove(m_dir->filePath("2.pdf")));
    QCOMPARE(m_records->openSavedBook("2"), QVariantMap());
    QVERIFY(!m_records->isSaved("2"));
    QCOMPARE(keys("mycategory2"), QStringList{"C|||S1"});
    QCOMPARE(record("mycategory", "C"), "category=\"C\" count=1");

    // A folder where the file should be is not a book.
    QVERIFY(QDir(m_dir->path()).mkdir("1.pdf.d"));
    m_store.box("mybooks")->put(
        "5", QVariant::fromValue(BoxMap{{"title", "Dir"}, {"path", m_dir->filePath("1.pdf.d")}}));
    QCOMPARE(m_records->openSavedBook("5"), QVariantMap());
    QVERIFY(!m_records->isSaved("5"));
    QVERIFY(QFileInfo(m_dir->filePath("1.pdf.d")).isDir());
}

void TestLibraryRecords::pathForBookKeepsBooksApart()
{
    const QString dir = m_dir->path();
    QCOMPARE(m_records->pathForBook(dir, "1", "a/b"), dir + "/a_b.pdf");
    QVERIFY(m_records->saveDownloadedBook(BookDownload{"", "C", "S", "", "1", "a/b", "u1"}, dir + "/a_b.pdf"));
    // Another book with a title that gives the same name gets its key in the name.
    QCOMPARE(m_records->pathForBook(dir, "2", "a:b"), dir + "/a_b_2.pdf");
    // The same book downloaded again keeps its own path.
    QCOMPARE(m_records->pathForBook(dir, "1", "a/b"), dir + "/a_b.pdf");
    // A path a running download of another book holds is taken too.
    QCOMPARE(m_records->pathForBook(dir, "3", "a|b", {dir + "/a_b_3.pdf"}), dir + "/a_b_3_2.pdf");
    QCOMPARE(m_records->pathForBook(dir, "3", "x", {dir + "/a_b.pdf"}), dir + "/x.pdf");

    QVERIFY(m_records->saveDownloadedBook(BookDownload{"", "C", "S", "", "2", "a:b", "u2"}, dir + "/a_b_2.pdf"));
    QCOMPARE(m_records->pathForBook(dir, "2", "a:b"), dir + "/a_b_2.pdf");
    // Once the first book is gone its name is free, and book 2 keeps the one it has.
    QVERIFY(m_records->deleteBook("1"));
    QCOMPARE(m_records->pathForBook(dir, "2", "a:b"), dir + "/a_b_2.pdf");
    QCOMPARE(m_records->pathForBook(dir, "4", "a?b"), dir + "/a_b.pdf");
}

void TestLibraryRecords::recordKeyShortForm_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("keptStart");  // the part of the label the key starts with

    const QString alef = QStringLiteral("ا");  // two bytes
    QTest::newRow("ascii at the limit") << QString(255, 'x') << QString(255, 'x');
    QTest::newRow("one byte over") << QString(256, 'x') << QString(222, 'x');
    QTest::newRow("two-byte letters") << alef.repeated(200) << alef.repeated(111);
    // 222 bytes leave room for 74 three-byte characters, and 55 four-byte ones.
    QTest::newRow("three-byte characters") << QStringLiteral("ༀ").repeated(100) << QStringLiteral("ༀ").repeated(74);
    QTest::newRow("surrogate pairs stay whole") << QStringLiteral("📖").repeated(100)
                                                << QStringLiteral("📖").repeated(55);
    QTest::newRow("odd byte left over") << "x" + alef.repeated(200) << "x" + alef.repeated(110);
}

void TestLibraryRecords::recordKeyShortForm()
{
    QFETCH(QString, label);
    QFETCH(QString, keptStart);
    const QString key = RecordKey::forLabel(label);
    QVERIFY(key.toUtf8().size() <= RecordKey::maxKeyBytes);
    QCOMPARE(RecordKey::forLabel(label), key);
    if (label.toUtf8().size() <= RecordKey::maxKeyBytes) {
        QCOMPARE(key, label);
        return;
    }
    QVERIFY2(key.startsWith(keptStart + "#"), qPrintable(key));
    QCOMPARE(key.size(), keptStart.size() + RecordKey::checksumBytes);
    // Two labels that differ only past the cut get different keys.
    const QString other = label.left(label.size() - 1) + QLatin1Char('y');
    QVERIFY(RecordKey::forLabel(other) != key);
    QCOMPARE(RecordKey::forLabel(other).left(keptStart.size()), keptStart);
}

void TestLibraryRecords::longLabelsAreSavedListedAndCounted()
{
    // 63 and 77 Arabic letters: the pair's label takes 283 UTF-8 bytes, past the store's limit.
    const QString category = QStringLiteral("ت").repeated(63);
    const QString sub1 = QStringLiteral("ع").repeated(76) + QStringLiteral("ا");
    const QString sub2 = QStringLiteral("ع").repeated(76) + QStringLiteral("ب");
    const QString pair1 = category + "|||" + sub1;
    QVERIFY(pair1.toUtf8().size() > RecordKey::maxKeyBytes);

    QString error;
    QVERIFY2(m_records->saveDownloadedBook(BookDownload{"", category, sub1, "", "1", "One", "u1"},
                                           writePdf("1.pdf"), &error),
             qPrintable(error));
    QVERIFY(m_records->saveDownloadedBook(BookDownload{"", category, sub2, "", "2", "Two", "u2"}, writePdf("2.pdf")));
    QVERIFY(m_records->saveDownloadedBook(BookDownload{"", category, sub1, "", "3", "Three", "u3"}, writePdf("3.pdf")));

    // Two subcategory records under different short keys, with the full labels in their fields.
    const QString key1 = LibraryRecords::subcategoryKey(category, sub1);
    const QString key2 = LibraryRecords::subcategoryKey(category, sub2);
    QCOMPARE(key1, RecordKey::forLabel(pair1));
    QVERIFY(key1 != key2);
    QCOMPARE(keys("mycategory2").size(), 2);
    QCOMPARE(record("mycategory2", key1), QStringLiteral("category=\"%1\" category2=\"%2\" count=2").arg(category, sub1));
    QCOMPARE(record("mycategory2", key2), QStringLiteral("category=\"%1\" category2=\"%2\" count=1").arg(category, sub2));
    // The category's own label fits and stays its key; it counts both subcategories.
    QCOMPARE(record("mycategory", category), QStringLiteral("category=\"%1\" count=2").arg(category));

    // The screens list and count by the full labels.
    LocalCategoriesModel categories(m_store);
    QCOMPARE(categories.rowCount(), 1);
    QCOMPARE(categories.data(categories.index(0), LocalCategoriesModel::CategoryRole).toString(), category);
    QCOMPARE(categories.data(categories.index(0), LocalCategoriesModel::CountRole).toLongLong(), 2);
    LocalSubcategoriesModel subcategories(m_store);
    subcategories.setCategory(category);
    QCOMPARE(subcategories.rowCount(), 2);
    QStringList labels;
    for (int row = 0; row < 2; ++row)
        labels << subcategories.data(subcategories.index(row), LocalSubcategoriesModel::LabelRole).toString();
    labels.sort();
    QCOMPARE(labels, (QStringList{sub1, sub2}));
    BooksByCategoryModel books(m_store, *m_records);
    books.setRouteArgs({{"category", category}, {"category2", sub1}});
    QCOMPARE(books.rowCount(), 2);

    // A category label too long for a key of its own gets the short form as well.
    const QString longCategory = QStringLiteral("ك").repeated(200);
    QVERIFY(m_records->saveDownloadedBook(BookDownload{"", longCategory, "S", "", "4", "Four", "u4"}, writePdf("4.pdf")));
    QCOMPARE(record("mycategory", RecordKey::forLabel(longCategory)),
             QStringLiteral("category=\"%1\" count=1").arg(longCategory));

    // Deleting lowers the counts found under the short keys.
    QVERIFY(m_records->deleteBook("2"));
    QVERIFY(!keys("mycategory2").contains(key2));
    QCOMPARE(record("mycategory", category), QStringLiteral("category=\"%1\" count=1").arg(category));
    QVERIFY(m_records->deleteBook("4"));
    QCOMPARE(keys("mycategory"), QStringList{category});
    QVERIFY(m_records->deleteBook("1"));
    QVERIFY(m_records->deleteBook("3"));
    QCOMPARE(keys("mycategory2"), QStringList());
    QCOMPARE(keys("mycategory"), QStringList());
}

void TestLibraryRecords::repairBringsCountsInLineWithBooks()
{
    save("1", "A", "C", "S1");
    save("2", "B", "C", "S1");
    save("3", "D", "C", "S2");
    save("3", "D", "C", "S2");  // a second download counts twice
    save("4", "E", "X", "S");
    Box *subs = m_store.box("mycategory2");
    Box *cats = m_store.box("mycategory");
    // What interrupted saves and deletes leave: a pair with no record, a pair and a
    // category whose books are gone, a count below the pair's books, a wrong category count.
    QVERIFY(subs->remove("X|||S"));
    QVERIFY(subs->put("Gone|||S", QVariant::fromValue(BoxMap{{"category", "Gone"}, {"category2", "S"}, {"count", 1}})));
    QVERIFY(cats->put("Gone", QVariant::fromValue(BoxMap{{"category", "Gone"}, {"count", 1}})));
    QVERIFY(subs->put("C|||S1", QVariant::fromValue(BoxMap{{"category", "C"}, {"category2", "S1"}, {"count", 1}})));
    QVERIFY(cats->put("C", QVariant::fromValue(BoxMap{{"category", "C"}, {"count", 5}})));
    // A book from the reader has no category and files nowhere.
    QVERIFY(m_store.box("mybooks")->put("r", QVariant::fromValue(BoxMap{{"title", "R"}})));

    const LibraryRecords::Repair repair = m_records->repairCounts();
    QVERIFY(repair.errors.isEmpty());
    QCOMPARE(repair.subcategoriesWritten, 2);
    QCOMPARE(repair.subcategoriesRemoved, 1);
    QCOMPARE(repair.categoriesWritten, 1);  // C; X's record is still right
    QCOMPARE(repair.categoriesRemoved, 1);
    QCOMPARE(keys("mycategory2"), (QStringList{"C|||S1", "C|||S2", "X|||S"}));
    QCOMPARE(record("mycategory2", "C|||S1"), "category=\"C\" category2=\"S1\" count=2");
    QCOMPARE(record("mycategory2", "C|||S2"), "category=\"C\" category2=\"S2\" count=2");
    QCOMPARE(record("mycategory2", "X|||S"), "category=\"X\" category2=\"S\" count=1");
    QCOMPARE(keys("mycategory"), (QStringList{"C", "X"}));
    QCOMPARE(record("mycategory", "C"), "category=\"C\" count=2");

    // A library in line is left as it is.
    QVERIFY(!m_records->repairCounts().changedSomething());
}

QTEST_GUILESS_MAIN(TestLibraryRecords)
#include "tst_libraryrecords.moc"
