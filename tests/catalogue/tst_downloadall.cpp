// "Download all" of an online book list whose later pages are not loaded yet: the list pages
// through the rest with its own source, every book not yet saved joins one group of the download
// manager, and one cancel stops both the downloads and the paging. A scripted server on 127.0.0.1
// holds a subcategory of 25 books over 3 pages and the PDFs; the library lives in a temporary
// folder.
#include "catalogue/booklistmodel.h"
#include "catalogue/booksviewstate.h"
#include "catalogue/catalogueendpoint.h"
#include "catalogue/searchprovider.h"
#include "cataloguereplies.h"
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/boxstore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace CatalogueReplies;
using namespace std::chrono_literals;

namespace {
constexpr int kBooks = 25;
} // namespace

class DownloadAllTest : public QObject {
    Q_OBJECT
    BoxStore m_store;  // the library of this test, in a temporary folder
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<LibraryRecords> records;
    std::unique_ptr<DownloadManager> manager;

    // Books 1..25 of subcategory 7, ten a page, each PDF on this server; `holdPage` (2 or 3)
    // answers that page only when released.
    void serveShelf(int holdPage = 0)
    {
        const auto page = [this, holdPage](const RecordedRequest &r) {
            const qint64 after = r.formValue("lastID").toLongLong();
            QJsonArray data;
            for (qint64 id = after + 1; id <= qMin<qint64>(after + 10, kBooks); ++id)
                data.append(book(id, server->url(QStringLiteral("/books/%1.pdf").arg(id)).toString()));
            QJsonObject extra;
            if (after + 10 < kBooks)
                extra.insert("nextLastID", after + 10);
            extra.insert("hasMore", after + 10 < kBooks);  // the search pages by the server's word
            ScriptedReply reply = bookPage(data, extra);
            reply.held = holdPage > 0 && after == (holdPage - 1) * 10;
            return reply;
        };
        server->setHandler("POST", "/api/viewbooks", page);
        server->setHandler("POST", "/api/searchbooks", page);
        // The PDFs stay on their way, so that every book is still listed when the test looks.
        ScriptedReply pdf = ScriptedReply::generated(4000);
        pdf.held = true;
        server->setDefaultReply(pdf);
    }

    int bookRequests() const { return int(server->requests("/api/viewbooks").size()); }

    std::unique_ptr<BooksViewState> openFirstPage()
    {
        auto state = std::make_unique<BooksViewState>(std::make_shared<Crud>(CatalogueEndpoint{server->baseUrl()}));
        state->start({{"id", 7}, {"category", "Fiqh"}, {"category2", "Salat"}}, 400);
        [&] { QTRY_COMPARE(state->books()->rowCount(), 10); }();
        return state;
    }

    QStringList listedTitles() const
    {
        QStringList titles;
        for (const DownloadManager::Entry &entry : manager->entries())
            titles << entry.book.title;
        titles.sort();
        return titles;
    }

private slots:
    void init()
    {
        server = std::make_unique<TestHttpServer>();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(m_store.initialise(dir->path()));
        for (const QString &name : {QStringLiteral("settings"), LibraryRecords::booksBox,
                                    LibraryRecords::categoriesBox, LibraryRecords::subcategoriesBox})
            QVERIFY(m_store.openBox(name));
        records = std::make_unique<LibraryRecords>(m_store);
        manager = std::make_unique<DownloadManager>(*records, m_store);
        manager->setDocumentsFolder(dir->path());
        manager->downloader().setTimeouts(5s, 2s);
    }

    void cleanup()
    {
        manager.reset();
        records.reset();
        m_store.closeAll();
        server.reset();
    }

    // Only page 1 is loaded: the other two pages are asked for by the list itself, and all 25
    // books (less the one saved already) join one group whose total grows to 24.
    void queuesTheBooksOfPagesNotLoadedYet()
    {
        serveShelf();
        auto state = openFirstPage();
        QCOMPARE(bookRequests(), 1);
        // Book 4 is in the library already.
        QFile saved(dir->filePath("Book 4.pdf"));
        QVERIFY(saved.open(QIODevice::WriteOnly) && saved.write("%PDF-1.4\n") > 0);
        saved.close();
        QVERIFY(records->saveDownloadedBook(BookDownload::fromVariantMap(state->downloadArgs(3, "c", "u")),
                                            saved.fileName()));
        QVERIFY(records->isSaved("4"));

        auto *books = static_cast<BookListModel *>(state->books());
        const QString group = manager->downloadAll(books->downloadArgsOfLoaded(), books->remainingBooks());
        QVERIFY(!group.isEmpty());
        QVERIFY(manager->groupState(group).value("paging").toBool());
        QTRY_COMPARE(state->books()->rowCount(), kBooks);
        QCOMPARE(bookRequests(), 3);
        QCOMPARE(server->requests("/api/viewbooks").at(1).formValue("lastID"), QString("10"));
        QCOMPARE(server->requests("/api/viewbooks").at(2).formValue("lastID"), QString("20"));
        QTRY_VERIFY(!manager->groupState(group).value("paging").toBool());

        const QVariantMap state0 = manager->groupState(group);
        QCOMPARE(state0.value("total").toInt(), kBooks - 1);
        QVERIFY(state0.value("active").toBool());
        QStringList expected;
        for (int id = 1; id <= kBooks; ++id)
            if (id != 4)
                expected << QStringLiteral("Book %1").arg(id);
        expected.sort();
        QCOMPARE(listedTitles(), expected);
        // Filed under the route's names, as a single card's download would be.
        QCOMPARE(manager->entries().first().book.category, QString("Fiqh"));

        // One cancel ends them all.
        manager->cancelGroup(group);
        QCOMPARE(manager->entries().size(), 0);
        QVERIFY(!manager->groupState(group).value("active").toBool());
    }

    // A cancel while a later page is on its way stops the paging: that page's books never join,
    // and no further page is asked for.
    void cancelStopsThePaging()
    {
        serveShelf(/*holdPage=*/2);
        auto state = openFirstPage();
        auto *books = static_cast<BookListModel *>(state->books());
        const QString group = manager->downloadAll(books->downloadArgsOfLoaded(), books->remainingBooks());
        QTRY_COMPARE(bookRequests(), 2);
        QCOMPARE(manager->groupState(group).value("total").toInt(), 10);

        manager->cancelGroup(group);
        QCOMPARE(manager->entries().size(), 0);
        QVERIFY(!manager->groupState(group).value("active").toBool());
        // The held page arrives after the cancel: the list may show it, but nothing is queued
        // and the third page is never asked for.
        server->releaseAllHeld();  // the page (and the PDFs, whose downloads are gone)
        QTRY_COMPARE(state->books()->rowCount(), 20);
        QTest::qWait(100);
        QCOMPARE(bookRequests(), 2);
        QCOMPARE(manager->entries().size(), 0);
    }

    // The search's results page the same way; a list closed while paging ends the paging quietly.
    void searchResultsAndAClosedList()
    {
        serveShelf(/*holdPage=*/3);
        auto provider = std::make_unique<SearchProvider>(std::make_shared<Crud>(CatalogueEndpoint{server->baseUrl()}));
        provider->startLoad("book", true);
        QTRY_COMPARE(provider->searchResults()->rowCount(), 10);
        auto *books = static_cast<BookListModel *>(provider->searchResults());
        const QString group = manager->downloadAll(books->downloadArgsOfLoaded(), books->remainingBooks());
        QTRY_COMPARE(server->requests("/api/searchbooks").size(), 3);
        QCOMPARE(manager->groupState(group).value("total").toInt(), 20);
        // Search results are filed by their catalogue ids.
        QCOMPARE(manager->entries().first().book.categoryId, QString("3"));

        provider.reset();  // the list goes while its third page is on its way
        server->releaseAllHeld();
        QTRY_VERIFY(!manager->groupState(group).value("paging").toBool());
        QCOMPARE(manager->groupState(group).value("total").toInt(), 20);
        manager->cancelGroup(group);
    }
};

QTEST_GUILESS_MAIN(DownloadAllTest)
#include "tst_downloadall.moc"
