// The restore of a damaged library file, on real box files in a temporary folder: thirty books
// saved through the records, one flipped bit in `mybooks`, the start as the program makes it
// (open, recovery, start-up repair), then the count and the restore through the open boxes.
#include "damagedlibrary.h"
#include "library/libraryrecords.h"
#include "library/libraryrestore.h"
#include "library/mybooksmodel.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "recordtext.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace DamagedLibrary;

namespace {

const QStringList libraryBoxes{LibraryRecords::booksBox, LibraryRecords::subcategoriesBox,
                               LibraryRecords::categoriesBox};

QString fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex()) : QString();
}

} // namespace

class TestLibraryRestore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void flippedBitIsCountedAndRestored_data();
    void flippedBitIsCountedAndRestored();
    void failedRestoreLosesNothing_data();
    void failedRestoreLosesNothing();
    void damagedCategoryBoxCountsRecords();

private:
    bool openLibrary(BoxStore &store);
    // Writes the library, keeps what its boxes hold, closes it, flips one bit of `box` and
    // starts again.
    void damageAndStart(int frame, qint64 byteInFrame, const QString &box = LibraryRecords::booksBox);
    static QMap<QString, QString> dump(Box *box);
    QMap<QString, QString> records(const QString &box) const;
    QMap<QString, QString> books() const { return records(LibraryRecords::booksBox); }
    QString fileOf(const QString &box) const { return QDir(m_dir->path()).filePath(box + ".vell"); }
    void verifyCategoriesInLine();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoxStore> m_store;
    std::unique_ptr<LibraryRecords> m_records;
    QList<Write> m_writes;
    QMap<QString, QMap<QString, QString>> m_written;  // by box, before the damage
};

void TestLibraryRestore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestLibraryRestore::cleanup()
{
    m_records.reset();
    m_store.reset();
    m_dir.reset();
}

bool TestLibraryRestore::openLibrary(BoxStore &store)
{
    if (!store.initialise(m_dir->path()))
        return false;
    for (const QString &name : libraryBoxes) {
        if (!store.openBox(name))
            return false;
    }
    return true;
}

void TestLibraryRestore::damageAndStart(int frame, qint64 byteInFrame, const QString &box)
{
    {
        BoxStore store;
        QVERIFY(openLibrary(store));
        LibraryRecords records(store);
        m_writes = write(store, records, m_dir->path());
        QCOMPARE(m_writes.size(), bookCount + 2);
        for (const QString &name : libraryBoxes)
            m_written[name] = dump(store.box(name));
    }
    QVERIFY(flipBit(fileOf(box), offsetIn(fileOf(box), frame, byteInFrame)));

    m_store = std::make_unique<BoxStore>();
    QVERIFY(openLibrary(*m_store));
    m_records = std::make_unique<LibraryRecords>(*m_store);
    QVERIFY(m_records->repairAtStartup(m_dir->path()).errors.isEmpty());
    QCOMPARE(m_store->recoveries().size(), 1);
    QCOMPARE(m_store->recoveries().constFirst().box, box);
}

QMap<QString, QString> TestLibraryRestore::records(const QString &name) const
{
    return dump(m_store->box(name));
}

QMap<QString, QString> TestLibraryRestore::dump(Box *box)
{
    QMap<QString, QString> out;
    for (const QVariant &key : box->keys())
        out.insert(key.toString(), recordText(box->get(key)));
    return out;
}

// The category boxes agree with the books: one subcategory record per pair that has books,
// counting at least those books; one category record per category, counting its pairs.
void TestLibraryRestore::verifyCategoriesInLine()
{
    Box *books = m_store->box(LibraryRecords::booksBox);
    QMap<std::pair<QString, QString>, qint64> booksOfPair;
    QMap<QString, QSet<QString>> pairsOf;
    for (const QVariant &key : books->keys()) {
        const BoxMap record = BoxMap::fromVariant(books->get(key));
        const QString category = record.value("category").toString();
        const QString category2 = record.value("category2").toString();
        ++booksOfPair[{category, category2}];
        pairsOf[category].insert(category2);
    }

    Box *subcategories = m_store->box(LibraryRecords::subcategoriesBox);
    QCOMPARE(subcategories->count(), booksOfPair.size());
    for (const QVariant &key : subcategories->keys()) {
        const BoxMap record = BoxMap::fromVariant(subcategories->get(key));
        const std::pair<QString, QString> pair{record.value("category").toString(),
                                               record.value("category2").toString()};
        QVERIFY2(booksOfPair.contains(pair), qPrintable(key.toString()));
        QVERIFY2(record.value("count").toLongLong() >= booksOfPair.value(pair), qPrintable(key.toString()));
    }
    Box *categories = m_store->box(LibraryRecords::categoriesBox);
    QCOMPARE(categories->count(), pairsOf.size());
    for (auto it = pairsOf.cbegin(); it != pairsOf.cend(); ++it) {
        const BoxMap record = BoxMap::fromVariant(categories->get(LibraryRecords::categoryKey(it.key())));
        QCOMPARE(record.value("count").toLongLong(), qint64(it.value().size()));
    }
}

// Frames 0-29 save books 0-29, frame 30 saves book 25 again, frame 31 deletes book 27.
void TestLibraryRestore::flippedBitIsCountedAndRestored_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<qint64>("byteInFrame");  // negative: from the frame's end
    QTest::addColumn<int>("setAside");        // keys whose newest kept-aside frame is a put
    QTest::addColumn<int>("booksBack");

    // 101-129 less 127, deleted later; 125 written twice counts once.
    QTest::newRow("value of the first record") << 0 << qint64(20) << 28 << 28;
    // The length now runs past the end of the file.
    QTest::newRow("length of the 13th record") << 12 << qint64(2) << 16 << 16;
    // Only the second save of book 25 and the deletion of book 27 follow.
    QTest::newRow("checksum of the 30th record") << 29 << qint64(-2) << 1 << 1;
    QTest::newRow("the last frame, a deletion") << 31 << qint64(6) << 0 << 0;
}

void TestLibraryRestore::flippedBitIsCountedAndRestored()
{
    QFETCH(int, frame);
    QFETCH(qint64, byteInFrame);
    QFETCH(int, setAside);
    QFETCH(int, booksBack);
    damageAndStart(frame, byteInFrame);
    const QString keptAside = m_store->recoveries().constFirst().keptAside;
    MyBooksModel model(*m_store, *m_records);

    // The dry run applies nothing.
    const QMap<QString, QString> before = books();
    const LibraryRestore::SetAside counted = LibraryRestore::count(m_dir->path(), "mybooks", keptAside);
    QVERIFY2(counted.error.isEmpty(), qPrintable(counted.error));
    QCOMPARE(counted.records, setAside);
    QCOMPARE(counted.restorable(), setAside > 0);
    QCOMPARE(books(), before);
    verifyCategoriesInLine();

    const LibraryRestore::Result result = LibraryRestore(*m_store, *m_records).restore({counted});
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.books, booksBack);

    // Every frame but the damaged one is in the box, and what shows the books has them.
    QMap<QString, QString> expected;
    const QMap<QString, QVariant> wanted = booksWithout(m_writes, frame);
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        expected.insert(it.key(), recordText(it.value()));
    QCOMPARE(books(), expected);
    QCOMPARE(model.total(), int(expected.size()));
    verifyCategoriesInLine();

    // Applied once: the kept-aside bytes stay, under a name that says so.
    const QString salvaged = QString(keptAside).replace(".damaged-", ".salvaged-");
    QCOMPARE(QFile::exists(keptAside), setAside == 0);
    QCOMPARE(QFile::exists(salvaged), setAside > 0);

    // On disk: the next start finds the books whole.
    m_records.reset();
    m_store = std::make_unique<BoxStore>();
    QVERIFY(openLibrary(*m_store));
    QVERIFY(m_store->recoveries().isEmpty());
    QCOMPARE(books(), expected);
}

void TestLibraryRestore::failedRestoreLosesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("failure");
    QTest::newRow("kept-aside file removed") << "removed" << int(LibraryRestore::Failure::SetAsideMissing);
    QTest::newRow("library file changed by another program")
        << "changed" << int(LibraryRestore::Failure::NotWritten);
}

void TestLibraryRestore::failedRestoreLosesNothing()
{
    QFETCH(QString, fault);
    QFETCH(int, failure);
    damageAndStart(12, 20);
    const QString keptAside = m_store->recoveries().constFirst().keptAside;
    const LibraryRestore::SetAside counted = LibraryRestore::count(m_dir->path(), "mybooks", keptAside);
    QCOMPARE(counted.records, 16);
    const QString keptBytes = fileContents(keptAside);
    const QMap<QString, QString> before = books();

    if (fault == "removed") {
        QVERIFY(QFile::remove(keptAside));
    } else {
        QFile file(fileOf(LibraryRecords::booksBox));
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("written by someone else") > 0);
    }
    const LibraryRestore::Result result = LibraryRestore(*m_store, *m_records).restore({counted});
    QCOMPARE(int(result.failure), failure);
    QCOMPARE(result.keptAside, keptAside);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(result.books, 0);
    QCOMPARE(books(), before);
    if (fault == "changed")
        QCOMPARE(fileContents(keptAside), keptBytes);  // still there, for a later salvage
    QCOMPARE(QDir(m_dir->path()).entryList({"*.salvaged-*"}, QDir::Files), QStringList());
}

// A damaged subcategory box: its records are counted and restored as records, and the counts
// of downloads they carried come back rather than the book counts the start-up repair wrote.
void TestLibraryRestore::damagedCategoryBoxCountsRecords()
{
    damageAndStart(3, 20, LibraryRecords::subcategoriesBox);
    const QString keptAside = m_store->recoveries().constFirst().keptAside;
    const LibraryRestore::SetAside counted =
        LibraryRestore::count(m_dir->path(), LibraryRecords::subcategoriesBox, keptAside);
    QCOMPARE(counted.records, 6);  // the six category and subcategory pairs, each saved again later

    const LibraryRestore::Result result = LibraryRestore(*m_store, *m_records).restore({counted});
    QVERIFY2(result.ok(), qPrintable(result.error));
    QVERIFY(!result.restoredBooks);
    QVERIFY(result.records > 0);
    QCOMPARE(books(), m_written.value(LibraryRecords::booksBox));
    QCOMPARE(records(LibraryRecords::subcategoriesBox), m_written.value(LibraryRecords::subcategoriesBox));
    QCOMPARE(records(LibraryRecords::categoriesBox), m_written.value(LibraryRecords::categoriesBox));
    verifyCategoriesInLine();
}

QTEST_GUILESS_MAIN(TestLibraryRestore)
#include "tst_libraryrestore.moc"
