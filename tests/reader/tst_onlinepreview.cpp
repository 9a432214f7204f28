// The online reader shows page 1 of a large linearised book while the rest is still arriving:
// a loopback server sends the first half of the file and waits, so the test decides when (and
// whether) the body ends.
#include "library/downloadmanager.h"
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "reader/firstpagepreview.h"
#include "reader/pdfviewerfromurlstate.h"
#include "reader/readerbookmarks.h"
#include "reader/readernavigation.h"
#include "largebook.h"
#include "texts/applocalizations.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers one GET with the whole length announced and the first `firstBytes` of `body`; the test
// then sends the rest (finish) or closes the connection (cut).
class HalfServer : public QObject {
public:
    HalfServer(QByteArray body, qint64 firstBytes)
        : m_body(std::move(body))
        , m_first(firstBytes)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this, [this] {
                m_request += m_socket->readAll();
                if (m_sent || !m_request.contains("\r\n\r\n"))
                    return;
                m_sent = true;
                m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: "
                                + QByteArray::number(m_body.size()) + "\r\n\r\n");
                m_socket->write(m_body.left(m_first));
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/book.pdf").arg(m_server.serverPort())); }
    bool answered() const { return m_sent; }
    void finish() { m_socket->write(m_body.mid(m_first)); }
    void cut() { m_socket->abort(); }

private:
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_request;
    QByteArray m_body;
    qint64 m_first = 0;
    bool m_sent = false;
};

// Page 1 as the preview draws it, `width` pixels wide.
QImage previewImage(const ReaderCore &reader, int width)
{
    const QString source = reader.previewSource(width, 1.0, false);
    const QStringList parts = QUrl(source).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const std::shared_ptr<FirstPagePreview> preview = parts.isEmpty() ? nullptr : FirstPagePreview::find(parts.first());
    if (!preview)
        return {};
    std::optional<QImage> drawn;
    preview->request(width, false, [&drawn](const QImage &image) {
        QMetaObject::invokeMethod(qApp, [&drawn, image] { drawn = image; }, Qt::QueuedConnection);
    });
    if (!QTest::qWaitFor([&drawn] { return drawn.has_value(); }, 20000))
        return {};
    return drawn.value_or(QImage());
}

} // namespace

class TestOnlinePreview : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The library the readers keep their positions in and add books to.
    BoxStore m_store;
    LibraryRecords m_records{m_store};
    DownloadManager m_downloads{m_records, m_store};
    QByteArray plainBook;
    QByteArray linearisedBook;

    QStringList leftovers() const { return QDir(dir.filePath("tmp")).entryList(QDir::Files | QDir::Hidden); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        AppLocalizations::load("en");
        const QString documents = dir.filePath("documents");
        m_downloads.setDocumentsFolder(documents);
        QString error;
        QVERIFY2(m_store.initialise(documents, &error), qPrintable(error));
        for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
            QVERIFY2(m_store.openBox(QString::fromLatin1(name), &error), qPrintable(error));
        PdfViewerFromUrlState::setTemporaryFolder(dir.filePath("tmp"));
        QVERIFY(QDir().mkpath(dir.filePath("tmp")));

        const QString plain = dir.filePath("plain.pdf"), linearised = dir.filePath("linearised.pdf");
        QVERIFY(LargeBook::write(plain, 12));
        QVERIFY2(LargeBook::linearise(plain, linearised), "qpdf (scripts/setup-deps.sh installs it) could not linearise the book");
        QFile a(plain), b(linearised);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        plainBook = a.readAll();
        linearisedBook = b.readAll();
        QVERIFY2(linearisedBook.size() > 2'000'000, qPrintable(QString::number(linearisedBook.size())));
    }

    void firstPageShowsBeforeTheBookIsWhole()
    {
        HalfServer server(linearisedBook, linearisedBook.size() / 2);
        PdfViewerFromUrlState reader;
        reader.useLibrary(&m_store, &m_downloads);
        reader.setRouteArgs({{"url", server.url().toString()}, {"title", "Large"}, {"id", "41"}});
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(reader.hasPreview(), 20000);
        QVERIFY(!reader.documentOpen());
        QVERIFY(reader.fetchProgress() < 0.6);

        const QImage page = previewImage(reader, 200);
        QVERIFY(!page.isNull());
        QCOMPARE(page.width(), 200);
        QVERIFY2(TestPdf::near(page.pixelColor(100, page.height() / 2), TestPdf::pageColour(0)),
                 qPrintable(page.pixelColor(100, page.height() / 2).name()));
        QVERIFY(!reader.documentOpen()); // drawn while half the book is still to come

        // The rest arrives: the book opens whole and the preview goes.
        server.finish();
        QTRY_COMPARE_WITH_TIMEOUT(reader.navigation()->pagesCount(), 12, 20000);
        QVERIFY(reader.documentOpen());
        QVERIFY(!reader.hasPreview());
        QCOMPARE(reader.previewSource(200, 1.0, false), QString());
        QCOMPARE(reader.error(), QString());
    }

    void cutDownloadFailsCleanly()
    {
        HalfServer server(linearisedBook, linearisedBook.size() / 2);
        {
            PdfViewerFromUrlState reader;
            reader.useLibrary(&m_store, &m_downloads);
            reader.setRouteArgs({{"url", server.url().toString()}, {"title", "Large"}, {"id", "42"}});
            reader.start();
            QTRY_VERIFY_WITH_TIMEOUT(reader.hasPreview(), 20000);
            server.cut();
            QTRY_COMPARE_WITH_TIMEOUT(reader.error(), QStringLiteral("File download failed: network error"), 20000);
            QVERIFY(!reader.hasPreview());
            QVERIFY(!reader.documentOpen());
            // Neither the copy nor the partial file stays behind.
            QTRY_COMPARE(leftovers(), QStringList());
        }
        QCOMPARE(leftovers(), QStringList());
    }

    void bookNotLinearisedOpensWhenWhole()
    {
        // No engine is taken for a preview that could only be refused: the spare stays waiting.
        PdfEngineProcess::keepSpareReady(true);
        const auto off = qScopeGuard([] { PdfEngineProcess::keepSpareReady(false); });
        const qint64 spare = PdfEngineProcess::sparePid();
        QVERIFY(spare > 0);
        HalfServer server(plainBook, plainBook.size() / 2);
        PdfViewerFromUrlState reader;
        reader.useLibrary(&m_store, &m_downloads);
        QSignalSpy previews(&reader, &ReaderCore::previewChanged);
        reader.setRouteArgs({{"url", server.url().toString()}, {"title", "Plain"}, {"id", "43"}});
        reader.start();
        QTRY_VERIFY(server.answered());
        QTRY_VERIFY(reader.fetchProgress() > 0.4);
        QTest::qWait(300); // time enough for a preview to be refused
        QVERIFY(!reader.hasPreview());
        QCOMPARE(PdfEngineProcess::sparePid(), spare);
        server.finish();
        QTRY_COMPARE_WITH_TIMEOUT(reader.navigation()->pagesCount(), 12, 20000);
        QCOMPARE(previews.count(), 0);
        QCOMPARE(reader.error(), QString());
    }

    void bookOpeningPastPageOneGetsNoPreview()
    {
        // A book read before reopens at its saved page: page 1 would be the wrong page to show.
        Box *bookmarks = m_store.openBox(ReaderBookmarks::bookmarksBox);
        QVERIFY(bookmarks && bookmarks->put(QStringLiteral("bookmark::44"), qint64(3)));
        HalfServer server(linearisedBook, linearisedBook.size() / 2);
        PdfViewerFromUrlState reader;
        reader.useLibrary(&m_store, &m_downloads);
        QSignalSpy previews(&reader, &ReaderCore::previewChanged);
        reader.setRouteArgs({{"url", server.url().toString()}, {"title", "Large"}, {"id", "44"}});
        reader.start();
        QTRY_VERIFY(reader.fetchProgress() > 0.4);
        QTest::qWait(300);
        server.finish();
        QTRY_COMPARE_WITH_TIMEOUT(reader.navigation()->pagesCount(), 12, 20000);
        QCOMPARE(previews.count(), 0);
    }
};

QTEST_MAIN(TestOnlinePreview)
#include "tst_onlinepreview.moc"
