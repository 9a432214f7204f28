// Usage: xvfb-run -a reader_gallery OUTDIR [PART]   (PART: only the shots whose file name holds it)
// Screenshots of both readers for a look by eye: Arabic and English, light and
// dark pages, horizontal and vertical, with the actions sheet open, the
// waiting view, page 1 of a large book still arriving, an error and the go-to-page dialog. The online reader fetches
// its book from a scripted server on 127.0.0.1.
#include "platform/box.h"
#include "platform/boxstore.h"
#include "ui/localeprovider.h"
#include "reader/pdfviewerfromurlstate.h"
#include "ui/router.h"
#include "largebook.h"
#include "testhttpserver.h"
#include "ui/themeprovidervell.h"
#include "library/downloadmanager.h"
#include "ui/wafeqfont.h"
#include "testpdf.h"
#include "screenharness.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

// Q_IMPORT_QML_PLUGIN links in the statically built QML plugin, so the engine loaded for each shot
// can resolve its module without searching for it on disk.
Q_IMPORT_QML_PLUGIN(QalmorPlugin)

namespace {

// Depth-first and parent before children: the first visible item with this objectName wins, so a
// visible ancestor with the name is chosen over any descendant. Hidden items are skipped, but
// their children are still searched. Returns nullptr when nothing matches, and every caller then
// silently skips that step.
QQuickItem *find(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = find(child, name))
            return found;
    return nullptr;
}

// Runs a nested event loop instead of sleeping, so QML animations, rendering, timers and the test
// server's chunked replies all keep running during the pause.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A book-like PDF: a heading and paragraphs of Arabic text on every page.
bool writeBook(const QString &path, int pages)
{
    // At 144 dpi the A5 viewport is measured in device pixels, and the text width set below
    // follows from that, so lines wrap to the page width.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(144);
    writer.setTitle(QStringLiteral("كتاب الأدب"));
    QPainter painter;
    // A failed begin means nothing can be written, and main treats false as a reason to exit with
    // 1.
    if (!painter.begin(&writer))
        return false;
    const QString paragraph = QStringLiteral(
        "الحمد لله الذي علّم بالقلم، علّم الإنسان ما لم يعلم. أما بعد، فهذا كتاب جمعتُ فيه من أخبار "
        "الأدباء وأشعارهم ما يروق القارئ ويعينه على فهم لغة العرب وبيانها، ورتّبته على أبواب "
        "يسهل الرجوع إليها، وذكرتُ في كل باب ما صحّ عندي من الروايات. ");
    // begin() has already opened the first page, so newPage is called only from the second page
    // on. With pages = 0, the file still gets one empty page.
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        // Each page gets a fresh document: a heading with the page number, five paragraphs that
        // each hold the sample text twice, and a centred page number at the foot.
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Noto Naskh Arabic"), 11));
        doc.setTextWidth(painter.viewport().width());
        QString html = QStringLiteral("<div dir='rtl' align='right'><h2>الباب %1</h2>").arg(i + 1);
        for (int p = 0; p < 5; ++p)
            html += QStringLiteral("<p>") + paragraph + paragraph + QStringLiteral("</p>");
        html += QStringLiteral("<p align='center'>— %1 —</p></div>").arg(i + 1);
        doc.setHtml(html);
        doc.drawContents(&painter);
    }
    return painter.end();
}

// One screenshot and the state that leads to it. locale, theme, horizontal and darkPages are
// written into the settings box before the application is built. online selects the /pdf route
// (served by the test server) or /pdf_local. main also branches on "midturn", "waiting",
// "arriving", "sheetkeys", "gotooutside", "zoomed" and "pagedown" in extra.
struct Shot {
    const char *file;
    const char *locale;
    const char *theme;
    bool online;
    bool horizontal;
    bool darkPages;
    // "sheet", "goto", "waiting", "error", "find", "findzoomed", "contents", "thumbs", "select",
    // "drag" or ""
    const char *extra;
    const char *book = "ar"; // "ar", "en" (text in English) or "outline" (a book with contents)
};

// A press followed by its release, each delivered synchronously to the window, which passes key
// events on to the focused item.
void key(QQuickWindow *window, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, modifiers);
    QGuiApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers);
    QGuiApplication::sendEvent(window, &release);
}

} // namespace

// For each shot, main builds a fresh store and engine, drives the reader to the wanted state
// through simulated input, and saves a window grab. It exits with 2 on bad arguments and with 1 if
// any book, window or image fails.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: reader_gallery OUTDIR [PART]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // With no PART this is a null QString, and contains() of an empty string is true, so every
    // shot runs. With PART "find", only the six reader-find-* shots run.
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    WafeqFont::registerAlias();
    // The style must be set before any engine loads QML, so it comes before the loop.
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // Holds every generated book for the whole run. It is removed when main returns, which also
    // deletes anything the online reader stores there (see setTemporaryFolder below).
    QTemporaryDir files;
    // The file name is in Arabic, like the title, so the local reader handles a non-Latin path.
    const QString book = files.filePath(QStringLiteral("كتاب الأدب.pdf"));
    if (!writeBook(book, 12))
        return 1;
    const QString english = files.filePath(QStringLiteral("reader.pdf"));
    QStringList englishPages;
    // Six pages, each containing the word "reader" several times, which the "find" shots search
    // for in English.
    for (int i = 0; i < 6; ++i)
        englishPages << QStringLiteral("Chapter %1\nThe reader turns the pages of the book.\nA good reader finds "
                                       "every word\nthe reader looks for.\nThe end of page %1.").arg(i + 1);
    const QString outlined = files.filePath(QStringLiteral("contents.pdf"));
    // The outlined book has 12 pages and nine outline entries, and is used only by the "contents"
    // shots.
    if (!TestPdf::writeTextPdf(english, englishPages)
        || !TestPdf::writeOutlinedPdf(outlined, 12, {{"Introduction", 0, 0, 842}, {"Part one: the letters", 0, 1, 842},
                                                     {"Alef and its forms", 1, 2, 842}, {"Heh and ta marbuta", 1, 3, 842},
                                                     {"Yeh and alef maqsura", 1, 4, 842}, {"Part two: the words", 0, 6, 842},
                                                     {"Roots", 1, 7, 842}, {"Patterns", 1, 9, 842}, {"Index", 0, 11, 842}}))
        return 1;
    TestHttpServer server;
    QFile pdf(book);
    pdf.open(QIODevice::ReadOnly);
    ScriptedReply reply;
    reply.body = pdf.readAll();
    server.setReply("GET", "/files/adab.pdf", reply);
    // 8,000,000 bytes sent 40,000 at a time every 100 ms take 200 chunks, about 20 s. The grab
    // happens after about 3.2 s, so the reader is still in its waiting view.
    ScriptedReply slow = ScriptedReply::generated(8'000'000);
    slow.chunkSize = 40'000;
    slow.chunkIntervalMs = 100;
    server.setReply("GET", "/files/slow.pdf", slow);
    // A large linearised book that takes a while: page 1 shows while the rest arrives.
    const QString large = files.filePath(QStringLiteral("large.pdf")), arriving = files.filePath(QStringLiteral("arriving.pdf"));
    QFile arrivingFile(arriving);
    // The book is written and then linearised by the external qpdf tool. Any failure here,
    // including qpdf not being installed, ends the run with 1.
    if (!LargeBook::write(large, 12) || !LargeBook::linearise(large, arriving) || !arrivingFile.open(QIODevice::ReadOnly))
        return 1;
    ScriptedReply arrivingReply;
    arrivingReply.body = arrivingFile.readAll();
    // At 40 KB every 100 ms (400 KB/s), eleven pages of about 0.3 MB take roughly 8 s. Because
    // linearisation puts page 1 near the front of the file, it can show long before the download
    // ends.
    arrivingReply.chunkSize = 40'000;
    arrivingReply.chunkIntervalMs = 100;
    server.setReply("GET", "/files/arriving.pdf", arrivingReply);
    // Points the URL reader's temporary folder at the run's temporary directory, so anything it
    // writes is removed with it.
    PdfViewerFromUrlState::setTemporaryFolder(files.path());

    // Shots run in this order. Shots that give no book use "ar", so both "gotooutside" shots open
    // the 12-page Arabic book.
    const Shot shots[] = {
        {"reader-local-ar-light-vertical.png", "ar", "light", false, false, false, ""},
        {"reader-local-en-dark-horizontal.png", "en", "light", false, true, true, ""},
        {"reader-online-ar-dark-horizontal-sheet.png", "ar", "dark", true, true, true, "sheet"},
        {"reader-online-en-light-vertical-sheet.png", "en", "light", true, false, false, "sheet"},
        {"reader-local-ar-light-horizontal-sheet.png", "ar", "light", false, true, false, "sheet"},
        {"reader-local-en-light-vertical-goto.png", "en", "light", false, false, false, "goto"},
        {"reader-local-ar-horizontal-midturn.png", "ar", "light", false, true, false, "midturn"},
        {"reader-local-en-horizontal-dark-midturn.png", "en", "light", false, true, true, "midturn"},
        {"reader-online-ar-waiting.png", "ar", "light", true, false, false, "waiting"},
        {"reader-online-ar-arriving.png", "ar", "light", true, false, false, "arriving"},
        {"reader-online-en-dark-arriving.png", "en", "dark", true, false, true, "arriving"},
        {"reader-local-en-error.png", "en", "dark", false, false, false, "error"},
        {"reader-find-ar-light.png", "ar", "light", false, false, false, "find", "ar"},
        {"reader-find-ar-dark.png", "ar", "dark", false, false, true, "find", "ar"},
        {"reader-find-en-light.png", "en", "light", false, false, false, "find", "en"},
        {"reader-find-en-dark.png", "en", "dark", false, false, true, "find", "en"},
        {"reader-find-ar-light-horizontal.png", "ar", "light", false, true, false, "find", "ar"},
        {"reader-find-en-800x600-zoomed.png", "en", "light", false, false, false, "findzoomed", "en"},
        {"reader-contents-en-light.png", "en", "light", false, false, false, "contents", "outline"},
        {"reader-contents-ar-dark.png", "ar", "dark", false, false, true, "contents", "outline"},
        {"reader-thumbnails-ar-light.png", "ar", "light", false, false, false, "thumbs", "ar"},
        {"reader-thumbnails-en-dark.png", "en", "dark", false, false, true, "thumbs", "en"},
        {"reader-select-en-light.png", "en", "light", false, false, false, "select", "en"},
        {"reader-select-ar-dark.png", "ar", "dark", false, false, true, "select", "ar"},
        {"reader-select-drag-ar-light.png", "ar", "light", false, false, false, "drag", "ar"},
        {"reader-select-drag-en-dark.png", "en", "dark", false, false, true, "drag", "en"},
        {"reader-online-ar-800x600-sheet-keys.png", "ar", "light", true, false, false, "sheetkeys"},
        {"reader-local-en-800x600-sheet-keys.png", "en", "dark", false, false, false, "sheetkeys"},
        {"reader-local-ar-800x600-goto-outside.png", "ar", "light", false, false, false, "gotooutside"},
        {"reader-local-en-800x600-goto-outside.png", "en", "light", false, false, false, "gotooutside"},
        {"reader-local-ar-800x600-zoomed.png", "ar", "light", false, false, false, "zoomed"},
        {"reader-local-en-800x600-pagedown.png", "en", "light", false, false, false, "pagedown"},
    };
    for (const Shot &shot : shots) {
        if (!QString::fromLatin1(shot.file).contains(only))
            continue;
        // A temporary directory per shot, so settings, documents and reading positions from one
        // shot never carry over into the next.
        QTemporaryDir dir;
        BoxStore store;
        store.initialise(dir.path());
        Box *settings = store.openBox(QStringLiteral("settings"));
        settings->put(QStringLiteral("locale"), QString::fromLatin1(shot.locale));
        settings->put(QStringLiteral("theme_mode"), QString::fromLatin1(shot.theme));
        settings->put(QStringLiteral("pdfSwipeHorizontal"), shot.horizontal);
        settings->put(QStringLiteral("pdfForceDark"), shot.darkPages);
        // The holders read the settings just written.
        AppServices services(store, CatalogueEndpoint{});
        // Downloads go into the per-shot directory, not the user's documents folder.
        services.downloads.setDocumentsFolder(dir.path());
        QQmlApplicationEngine engine;
        // Returns null when the root QML fails to load or has no window, and the run then stops
        // with 1.
        QQuickWindow *window = ScreenHarness::loadApplicationRoot(engine, services);
        if (!window)
            return 1;
        const QString extra = QString::fromLatin1(shot.extra);
        const QString title = QStringLiteral("كتاب الأدب");
        if (shot.online) {
            const QString path = extra == QLatin1String("waiting")    ? QStringLiteral("/files/slow.pdf")
                : extra == QLatin1String("arriving")                     ? QStringLiteral("/files/arriving.pdf")
                                                                         : QStringLiteral("/files/adab.pdf");
            // The arriving book was never read, so it opens on page 1.
            const QString id = extra == QLatin1String("arriving") ? QStringLiteral("8") : QStringLiteral("7");
            services.router.push(QStringLiteral("/pdf"), {{QStringLiteral("url"), server.url(path).toString()},
                                                              {QStringLiteral("title"), title},
                                                              {QStringLiteral("id"), id}});
        } else {
            const QString which = QString::fromLatin1(shot.book);
            // gone.pdf is never written, so the "error" shot asks the local reader to open a file
            // that does not exist.
            const QString path = extra == QLatin1String("error") ? files.filePath(QStringLiteral("gone.pdf"))
                : which == QLatin1String("en")                  ? english
                : which == QLatin1String("outline")             ? outlined
                                                                : book;
            services.router.push(QStringLiteral("/pdf_local"), {{QStringLiteral("path"), path},
                                                                    {QStringLiteral("url"), QString()},
                                                                    {QStringLiteral("title"), title}});
        }
        // The size comes from the file name alone. For example,
        // "reader-find-en-800x600-zoomed.png" is resized, while "reader-find-en-light.png" keeps
        // the default window size.
        if (QString::fromLatin1(shot.file).contains(QLatin1String("800x600")))
            window->resize(800, 600);
        wait(3200); // the splash fades out after about 2.4 s
        if (extra == QLatin1String("sheetkeys")) {
            // Opened, then walked by keyboard to the dark-pages toggle.
            if (QQuickItem *more = find(window->contentItem(), QStringLiteral("readerMoreButton")))
                QMetaObject::invokeMethod(more, "clicked");
            // Gives the actions sheet time to open before the arrow keys arrive, otherwise they
            // would reach the page view.
            wait(800);
            for (int i = 0; i < 12; ++i)
                key(window, Qt::Key_Down);
            wait(300);
        } else if (extra == QLatin1String("gotooutside")) {
            // Ctrl+G opens the go-to-page dialog, the same as in the "goto" shot.
            key(window, Qt::Key_G, Qt::ControlModifier);
            wait(600);
            if (QQuickItem *field = find(window->contentItem(), QStringLiteral("goToPageField")))
                field->setProperty("text", QStringLiteral("99"));
            if (QQuickItem *go = find(window->contentItem(), QStringLiteral("goToPageGo")))
                QMetaObject::invokeMethod(go, "clicked");
            wait(600);
        } else if (extra == QLatin1String("zoomed")) {
            // Two zoom-in steps, with no key release in between.
            key(window, Qt::Key_Plus, Qt::ControlModifier);
            key(window, Qt::Key_Plus, Qt::ControlModifier);
            wait(1200);
        } else if (extra == QLatin1String("pagedown")) {
            key(window, Qt::Key_PageDown);
            wait(1200);
        } else if (extra == QLatin1String("sheet")) {
            if (QQuickItem *more = find(window->contentItem(), QStringLiteral("readerMoreButton")))
                QMetaObject::invokeMethod(more, "clicked");
            wait(800);
        } else if (extra == QLatin1String("goto")) {
            // Moves to page 2 first, so the dialog opens on a page other than the first. Only the
            // Ctrl+G press is sent.
            if (QQuickItem *next = find(window->contentItem(), QStringLiteral("nextPageButton")))
                QMetaObject::invokeMethod(next, "clicked");
            wait(700);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier);
            QGuiApplication::sendEvent(window, &press);
            wait(600);
        } else if (extra == QLatin1String("midturn")) {
            // Zoomed out, halfway from page 1 to page 2: shows where the next page comes from.
            for (int i = 0; i < 3; ++i) {
                QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier);
                QGuiApplication::sendEvent(window, &minus);
            }
            wait(600);
            // Reads contentX with the view positioned at page 1 and then at page 2, and sets the
            // midpoint. For example, x0 = 0 and x1 = 600 give 300, half a turn.
            if (QQuickItem *view = find(window->contentItem(), QStringLiteral("pageView"))) {
                QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 1));
                const qreal x0 = view->property("contentX").toReal();
                QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, 1), Q_ARG(int, 1));
                const qreal x1 = view->property("contentX").toReal();
                view->setProperty("contentX", (x0 + x1) / 2);
            }
            wait(800);
        } else if (extra == QLatin1String("find") || extra == QLatin1String("findzoomed")) {
            key(window, Qt::Key_F, Qt::ControlModifier);
            wait(300);
            // Typed without its hamza, found as "إليها". Not a word with a lam-alef: the PDF writer
            // of this Qt gives that ligature no text in the file, so no reader can find it there.
            const QString query = QString::fromLatin1(shot.book) == QLatin1String("en") ? QStringLiteral("reader")
                                                                                        : QStringLiteral("اليها");
            for (const QChar c : query) {
                // Key_unknown carrying the character as text lets the search field take it as
                // typed input, including Arabic letters that have no Qt key code.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QGuiApplication::sendEvent(window, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QGuiApplication::sendEvent(window, &release);
            }
            // Long enough for the whole book to be read on a busy machine.
            wait(6000);
            // The zoom comes after the search has finished, so the highlights are shown at the
            // larger scale.
            if (extra == QLatin1String("findzoomed")) {
                key(window, Qt::Key_Plus, Qt::ControlModifier);
                key(window, Qt::Key_Plus, Qt::ControlModifier);
                wait(1500);
            }
        } else if (extra == QLatin1String("contents")) {
            // F9, then End, then PageUp, each followed by a pause so the panel and its list can
            // settle before the next key.
            key(window, Qt::Key_F9);
            wait(400);
            key(window, Qt::Key_End);
            wait(400);
            key(window, Qt::Key_PageUp);
            wait(1200);
        } else if (extra == QLatin1String("thumbs")) {
            // Moves to page 2 first, so the thumbnail view opens with a page other than the first
            // as the current one.
            if (QQuickItem *next = find(window->contentItem(), QStringLiteral("nextPageButton")))
                QMetaObject::invokeMethod(next, "clicked");
            wait(700);
            if (QQuickItem *thumbs = find(window->contentItem(), QStringLiteral("readerThumbnailsButton")))
                QMetaObject::invokeMethod(thumbs, "clicked");
            wait(1500);
        } else if (extra == QLatin1String("select")) {
            // Ctrl+A selects all text on the page, shown after 1.5 s.
            key(window, Qt::Key_A, Qt::ControlModifier);
            wait(1500);
        } else if (extra == QLatin1String("drag")) {
            // From a word near the start of the second line to one further on in the fourth,
            // in the direction the lines run.
            if (QQuickItem *page = find(window->contentItem(), QStringLiteral("pageImage_0"))) {
                const bool arabic = QString::fromLatin1(shot.book) == QLatin1String("ar");
                const auto at = [&](double x, double y) {
                    return page->mapToScene({page->width() * (arabic ? 1 - x : x), page->height() * y}).toPoint();
                };
                const QPoint from = arabic ? at(0.12, 0.095) : at(0.3, 0.22);
                const QPoint to = arabic ? at(0.6, 0.155) : at(0.45, 0.3);
                QTest::mousePress(window, Qt::LeftButton, {}, from);
                // Ten intermediate moves, 20 ms apart, along the straight line from the start
                // point to the end point, so the reader sees a drag rather than a jump. At step 5
                // the pointer is halfway.
                for (int step = 1; step <= 10; ++step)
                    QTest::mouseMove(window, from + (to - from) * step / 10, 20);
                QTest::mouseRelease(window, Qt::LeftButton, {}, to);
            }
            wait(1500);
        }
        const QString file = out + QLatin1Char('/') + QLatin1String(shot.file);
        // A grab that cannot be saved, for example because OUTDIR is missing, stops the run with
        // 1.
        if (!window->grabWindow().save(file))
            return 1;
        // Each saved path is printed on its own line, so a caller can collect the images.
        std::printf("%s\n", qPrintable(file));
        // Returns the router to home before the engine, window and services of this shot are
        // destroyed at the end of the iteration.
        services.router.resetToHome();
    }
    return 0;
}
