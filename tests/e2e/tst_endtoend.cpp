// One walk through the program against the reference catalogue server: the server builds its
// small demo catalogue in a temporary folder and serves it on 127.0.0.1; the catalogue lists,
// the download manager, the library records and the local reader of the program, headless,
// browse to a book, download it, find it saved, open it and delete it. After each step the
// box files are checked with the box tool, which reads them as they are on disk.
#include "catalogue/booksviewstate.h"
#include "catalogue/booklistmodel.h"
#include "catalogue/catalogueendpoint.h"
#include "catalogue/catalogueroutes.h"
#include "catalogue/category2provider.h"
#include "catalogue/categoryprovider.h"
#include "catalogue/crud.h"
#include "catalogue/pagedlistmodel.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "reader/pdfviewerlocalstate.h"
#include "reader/readernavigation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class TestEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_documents;
    // The program's objects over that folder and the server started here.
    BoxStore m_store;
    Crud m_crud;
    LibraryRecords m_records{m_store};

    // The box tool's dump of a box: one {"key", "value"} line per record.
    QString dump(const QString &box)
    {
        QProcess tool;
        tool.start(QStringLiteral(QALMOR_BOX_TOOL), {QStringLiteral("dump"), m_documents, box});
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return QStringLiteral("<dump failed: %1>").arg(QString::fromUtf8(tool.readAllStandardError()));
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // Every box of the library is undamaged on disk.
    bool boxesVerify()
    {
        for (const QString &box : {LibraryRecords::booksBox, LibraryRecords::subcategoriesBox,
                                   LibraryRecords::categoriesBox}) {
            QProcess tool;
            tool.start(QStringLiteral(QALMOR_BOX_TOOL), {QStringLiteral("verify"), m_documents, box});
            if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
                qWarning() << box << tool.readAllStandardOutput() << tool.readAllStandardError();
                return false;
            }
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString database = QStringLiteral("sqlite:") + m_dir.filePath("demo.db");
        const QString files = m_dir.filePath("files");
        QProcess demo;
        demo.start(QStringLiteral(QALMOR_SERVER_BINARY),
                   {"demo", "--small", "--database", database, "--files", files});
        QVERIFY(demo.waitForFinished(240000));
        QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError().constData());

        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral(QALMOR_SERVER_BINARY),
                       {"serve", "--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--database", database,
                        "--files", files, "--public-url", base});
        QVERIFY(m_server.waitForStarted());
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (!output.contains("serving") && timer.elapsed() < 20000) {
            m_server.waitForReadyRead(200);
            output += m_server.readAll();
        }
        QVERIFY2(output.contains("serving"), output.constData());
        m_crud.setEndpoint({QUrl(base)});

        // The program's start: the store on the documents folder, its boxes, the repair.
        m_documents = m_dir.filePath("documents");
        QString error;
        QVERIFY2(m_store.initialise(m_documents, &error), qPrintable(error));
        for (const QString &box : {QStringLiteral("settings"), LibraryRecords::booksBox, QStringLiteral("favorites"),
                                   LibraryRecords::categoriesBox, LibraryRecords::subcategoriesBox})
            QVERIFY2(m_store.openBox(box, &error), qPrintable(error));
        QVERIFY(m_records.repairAtStartup(m_documents).errors.isEmpty());
    }

    void cleanupTestCase()
    {
        m_store.closeAll();
        m_server.terminate();
        m_server.waitForFinished(10000);
    }

    void browseDownloadReadAndDelete()
    {
        // Catalogue tab: the first category, then the first of its subcategories with books.
        CategoryProvider categories(&m_crud);
        categories.loadInitial();
        QTRY_VERIFY_WITH_TIMEOUT(categories.categoriesModel()->rowCount() > 0, 20000);
        QCOMPARE(categories.statusRequest(), StatusRequest::success);
        const QVariantMap category = categories.categoriesModel()->get(0).value("record").toMap();
        const QVariantMap category2Args = CatalogueRoutes::category2Args(category);
        const QString categoryName = category2Args.value("category").toString();
        QVERIFY(!categoryName.isEmpty());

        Category2Provider subcategories(&m_crud);
        subcategories.loadInitial(category2Args.value("id").toString());
        QTRY_VERIFY_WITH_TIMEOUT(subcategories.categoriesModel()->rowCount() > 0, 20000);
        QVariantMap subcategory;
        for (int row = 0; row < subcategories.categoriesModel()->rowCount() && subcategory.isEmpty(); ++row) {
            const QVariantMap candidate = subcategories.categoriesModel()->get(row).value("record").toMap();
            if (candidate.value("files_count").toLongLong() > 0)
                subcategory = candidate;
        }
        QVERIFY(!subcategory.isEmpty());
        const QVariantMap booksArgs = CatalogueRoutes::booksArgs(subcategory, categoryName);

        // The books of the subcategory; the first one is downloaded as its card's button does.
        BooksViewState books(std::shared_ptr<Crud>(&m_crud, [](Crud *) {}));
        books.start(booksArgs, 800);
        QTRY_VERIFY_WITH_TIMEOUT(books.books()->rowCount() > 0, 20000);
        const QVariantMap download = books.downloadArgs(0, "Category", "Untitled");
        QVERIFY(download.value("url").toString().startsWith(m_crud.endpoint().apiBaseUrl.toString()));
        const QString id = download.value("id").toString();
        QVERIFY(!id.isEmpty());
        QVERIFY(boxesVerify());
        QCOMPARE(dump(LibraryRecords::booksBox), QString());

        // Download: the card's button hands the book to the download manager.
        DownloadManager manager(m_records, m_store);
        manager.setDocumentsFolder(m_documents);
        manager.downloadAndSave(download);
        QVERIFY(manager.isDownloading(download.value("url").toString()));
        QTRY_VERIFY_WITH_TIMEOUT(manager.isSaved(id), 60000);
        QTRY_VERIFY(!manager.isDownloading(download.value("url").toString()));

        // Saved: the record names the file, which is the PDF the server sent; the pair and the
        // category count one book, under the catalogue's names.
        const QString subName = booksArgs.value("category2").toString();
        const QVariantMap record = BoxMap::fromVariant(m_store.box(LibraryRecords::booksBox)->get(id)).toVariantMap();
        const QString path = record.value("path").toString();
        QCOMPARE(record.value("category").toString(), categoryName);
        QCOMPARE(record.value("category2").toString(), subName);
        QFile pdf(path);
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY(pdf.read(5) == "%PDF-");
        pdf.close();
        QVERIFY(boxesVerify());
        QVERIFY(dump(LibraryRecords::booksBox).contains(QStringLiteral("{\"key\": \"%1\"").arg(id)));
        QCOMPARE(dump(LibraryRecords::subcategoriesBox),
                 QStringLiteral("{\"key\": \"%1|||%2\", \"value\": {\"category\":\"%1\",\"category2\":\"%2\",\"count\":1}}\n")
                     .arg(categoryName, subName));
        QCOMPARE(dump(LibraryRecords::categoriesBox),
                 QStringLiteral("{\"key\": \"%1\", \"value\": {\"category\":\"%1\",\"count\":1}}\n").arg(categoryName));
        // No partial file is left beside it.
        QCOMPARE(QDir(m_documents).entryList({".qalmor-download-*"}, QDir::Files | QDir::Hidden), QStringList());

        // Open it in the local reader, as a tap on its card does.
        const QVariantMap openArgs = m_records.openSavedBook(id);
        QCOMPARE(openArgs.value("path").toString(), path);
        {
            PdfViewerLocalState reader;
            reader.useLibrary(&m_store, &manager);
            reader.setRouteArgs(openArgs);
            reader.start();
            QTRY_VERIFY_WITH_TIMEOUT(reader.navigation()->pagesCount() > 0, 20000);
            QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
            QVERIFY(reader.documentOpen());
        }

        // Delete it: the file and every record go.
        QVERIFY(m_records.deleteBook(id));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!manager.isSaved(id));
        QVERIFY(boxesVerify());
        QCOMPARE(dump(LibraryRecords::booksBox), QString());
        QCOMPARE(dump(LibraryRecords::subcategoriesBox), QString());
        QCOMPARE(dump(LibraryRecords::categoriesBox), QString());
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
