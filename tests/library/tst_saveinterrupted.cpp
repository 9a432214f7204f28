// Saves that fail or are cut short, on real box files in a temporary folder:
// a full disk (a child process whose file-size limit the box file reaches
// after the PDF is written) and a kill between the record writes (a child
// process that ends itself with SIGKILL between two steps), each followed by
// the start-up repair.
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "recordtext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `body` in a forked child against its own store on `folder`; returns the
// wait status. The parent's boxes (`parentStore`) are closed first: a child must take the
// locks itself, as a second start of the program would.
int inChild(BoxStore &parentStore, const QString &folder, const std::function<int(LibraryRecords &)> &body)
{
    parentStore.closeAll();
    const pid_t pid = fork();
    if (pid == 0) {
        BoxStore store;
        QString error;
        if (!store.initialise(folder, &error))
            _exit(90);
        for (const QString &name : {LibraryRecords::booksBox, LibraryRecords::subcategoriesBox,
                                    LibraryRecords::categoriesBox}) {
            if (!store.openBox(name, &error))
                _exit(91);
        }
        LibraryRecords records(store);
        const int code = body(records);
        store.closeAll();
        _exit(code);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

BookDownload book(const QString &id, const QString &category2)
{
    return BookDownload{"Author", "C", category2, "0", id, "Title " + id, "http://127.0.0.1/" + id};
}

} // namespace

class TestSaveInterrupted : public QObject {
    Q_OBJECT
    BoxStore m_store;  // the library of this test, in a temporary folder
private slots:
    void init();
    void cleanup();
    void diskFullUndoesTheSave_data();
    void diskFullUndoesTheSave();
    void killBetweenStepsIsRepairedAtStart_data();
    void killBetweenStepsIsRepairedAtStart();
    void repairRemovesOnlyPartialDownloads();

private:
    void openStore();
    QString writePdf(const QString &name);
    QString dump(const QString &box) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LibraryRecords> m_records;
};

void TestSaveInterrupted::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    openStore();
}

void TestSaveInterrupted::cleanup()
{
    m_records.reset();
    m_store.closeAll();
}

void TestSaveInterrupted::openStore()
{
    m_records.reset();
    m_store.closeAll();
    QString error;
    QVERIFY2(m_store.initialise(m_dir->path(), &error), qPrintable(error));
    for (const QString &name : {LibraryRecords::booksBox, LibraryRecords::categoriesBox,
                                LibraryRecords::subcategoriesBox})
        QVERIFY2(m_store.openBox(name, &error), qPrintable(error));
    m_records = std::make_unique<LibraryRecords>(m_store);
}

QString TestSaveInterrupted::writePdf(const QString &name)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("%PDF-1.4\n" + QByteArray(2000, 'x'));
    return path;
}

// Every record of a box, one line each.
QString TestSaveInterrupted::dump(const QString &box) const
{
    QStringList lines;
    Box *b = m_store.box(box);
    for (const QVariant &k : b->keys())
        lines << k.toString() + ": " + recordText(b->get(k));
    return lines.join('\n');
}

void TestSaveInterrupted::diskFullUndoesTheSave_data()
{
    QTest::addColumn<QString>("fullBox");
    QTest::newRow("book record") << QString(LibraryRecords::booksBox);
    QTest::newRow("subcategory record") << QString(LibraryRecords::subcategoriesBox);
    QTest::newRow("category record") << QString(LibraryRecords::categoriesBox);
}

void TestSaveInterrupted::diskFullUndoesTheSave()
{
    QFETCH(QString, fullBox);
    QVERIFY(m_records->saveDownloadedBook(book("1", "S1"), writePdf("1.pdf")));
    // One large entry makes the chosen box the largest file; the limit below lets it grow by
    // a few bytes only, while the other boxes and the undo writes stay well under it.
    QVERIFY(m_store.box(fullBox)->put("~filler", QString(60000, 'f')));
    const QString books = dump("mybooks"), subs = dump("mycategory2"), cats = dump("mycategory");
    const QString pdf = writePdf("2.pdf");
    const qint64 limit = QFileInfo(m_dir->filePath(fullBox + ".vell")).size() + 16;

    const QString errorFile = m_dir->filePath("error.txt");
    const int status = inChild(m_store, m_dir->path(), [&](LibraryRecords &records) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of ending the process
        const rlimit fileSize{rlim_t(limit), rlim_t(limit)};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return 92;
        QString error;
        const bool saved = records.saveDownloadedBook(book("2", "S2"), pdf, &error);
        QFile out(errorFile);
        if (out.open(QIODevice::WriteOnly))
            out.write(error.toUtf8());
        return saved ? 1 : 0;
    });
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);  // the save reported its failure

    openStore();
    QFile errorText(errorFile);
    QVERIFY(errorText.open(QIODevice::ReadOnly));
    const QString error = QString::fromUtf8(errorText.readAll());
    QVERIFY2(error.contains(fullBox), qPrintable(error));  // the store's reason reached the caller
    // The new PDF is gone, and every record is as it was before the save.
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(QFile::exists(m_dir->filePath("1.pdf")));
    QCOMPARE(dump("mybooks"), books);
    QCOMPARE(dump("mycategory2"), subs);
    QCOMPARE(dump("mycategory"), cats);
}

void TestSaveInterrupted::killBetweenStepsIsRepairedAtStart_data()
{
    QTest::addColumn<int>("killAfter");
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("leftBehind");  // the category records the kill leaves
    QTest::addColumn<bool>("bookLeft");       // book 2's record is still there after the kill
    const QString s1 = "C|||S1: category=\"C\" category2=\"S1\" count=1\n";
    const QString s2 = "C|||S2: category=\"C\" category2=\"S2\" count=1\n";
    // After the book record of a save: book 2 has no subcategory record yet.
    QTest::newRow("save, after the book record") << 1 << false << s1 + "C: category=\"C\" count=1" << true;
    // After the subcategory record: the category still counts one subcategory.
    QTest::newRow("save, after the subcategory record") << 2 << false << s1 + s2 + "C: category=\"C\" count=1" << true;
    // After a delete removed the book record: its pair still has a record.
    QTest::newRow("delete, after the book record") << 0 << true << s1 + s2 + "C: category=\"C\" count=2" << false;
    // After a delete removed the file, before its record: the record, marked, has lost its file.
    QTest::newRow("delete, after the file") << 4 << true << s1 + s2 + "C: category=\"C\" count=2" << true;
}

void TestSaveInterrupted::killBetweenStepsIsRepairedAtStart()
{
    QFETCH(int, killAfter);
    QFETCH(bool, deleting);
    QFETCH(QString, leftBehind);
    QFETCH(bool, bookLeft);
    QVERIFY(m_records->saveDownloadedBook(book("1", "S1"), writePdf("1.pdf")));
    if (deleting)
        QVERIFY(m_records->saveDownloadedBook(book("2", "S2"), writePdf("2.pdf")));
    const QString pdf = writePdf("2.pdf");

    const int status = inChild(m_store, m_dir->path(), [&](LibraryRecords &records) {
        records.setStepHook([killAfter](int step) {
            if (step == killAfter)
                raise(SIGKILL);
        });
        if (deleting)
            records.deleteBook("2");
        else
            records.saveDownloadedBook(book("2", "S2"), pdf);
        return 0;  // not reached
    });
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);

    openStore();
    // The kill left the derived records out of line with the books.
    QCOMPARE(dump("mycategory2") + '\n' + dump("mycategory"), leftBehind);
    QCOMPARE(m_store.box("mybooks")->containsKey("2"), bookLeft);

    const LibraryRecords::Repair repair = m_records->repairAtStartup(m_dir->path());
    QVERIFY(repair.errors.isEmpty());
    QVERIFY(repair.changedSomething());
    if (deleting) {
        // The delete is finished: no record without its file is left.
        QVERIFY(!m_store.box("mybooks")->containsKey("2"));
        QVERIFY(!QFile::exists(m_dir->filePath("2.pdf")));
        QCOMPARE(dump("mycategory2"), "C|||S1: category=\"C\" category2=\"S1\" count=1");
        QCOMPARE(dump("mycategory"), "C: category=\"C\" count=1");
    } else {
        QCOMPARE(dump("mycategory2"), "C|||S1: category=\"C\" category2=\"S1\" count=1\n"
                                      "C|||S2: category=\"C\" category2=\"S2\" count=1");
        QCOMPARE(dump("mycategory"), "C: category=\"C\" count=2");
    }
    // A second start finds nothing to repair.
    QVERIFY(!m_records->repairAtStartup(m_dir->path()).changedSomething());
}

void TestSaveInterrupted::repairRemovesOnlyPartialDownloads()
{
    QDir dir(m_dir->path());
    const QStringList partial{".qalmor-download-Ab12Cd.part", ".qalmor-download-000000.part"};
    // The user's own files, however close their names come.
    const QStringList kept{"book.pdf",         ".hidden.pdf", "notes.part", ".qalmor-download-Ab12Cd.part.pdf",
                           ".qalmor-download-abc.part", "qalmor-download-Ab12Cd.part",
                           ".qalmor-download-Ab12Cé.part", ".qalmor-download-Ab-2Cd.part"};
    for (const QString &name : partial + kept) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QVERIFY(dir.mkdir(".qalmor-download-Folder.part"));  // a folder is never removed

    const LibraryRecords::Repair repair = m_records->repairAtStartup(m_dir->path());
    QCOMPARE(repair.partialFilesRemoved, 2);
    QVERIFY(repair.errors.isEmpty());
    for (const QString &name : partial)
        QVERIFY2(!dir.exists(name), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(dir.exists(name), qPrintable(name));
    QVERIFY(QFileInfo(dir.filePath(".qalmor-download-Folder.part")).isDir());
}

QTEST_GUILESS_MAIN(TestSaveInterrupted)
#include "tst_saveinterrupted.moc"
