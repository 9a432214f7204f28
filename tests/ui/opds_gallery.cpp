// Screenshots of the OPDS screens in the whole program for a look by eye: the catalogue list in
// Settings, a catalogue's first feed and a feed of books in the Books tab (recorded calibre
// feeds on the scripted server). Not a test; run it under a real display server:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/tests/ui/opds_gallery OUTDIR ar light 1100x760
#include "catalogue/opdscatalogues.h"
#include "library/downloadmanager.h"
#include "platform/boxstore.h"
#include "screenharness.h"
#include "testhttpserver.h"
#include "ui/localeprovider.h"
#include "ui/themeprovidervell.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <cstdio>

// Saves pictures of the OPDS screens by driving the whole program against recorded feeds: the
// scripted server answers the root feed and a by-title feed in two pages, two catalogues are
// registered, and the run steps from the catalogue list through the add dialog to the Books tab.
// Each step waits for a named item, then grabs the window into a PNG named by screen, language,
// theme and size and prints the path.
Q_IMPORT_QML_PLUGIN(QalmorPlugin)

namespace {

// Reads a recorded feed from the fixture folder; a file that cannot be opened gives an empty body
// instead of stopping the run.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(QALMOR_OPDS_FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Serves a feed with status 200 and the OPDS catalogue media type.
ScriptedReply atom(const QByteArray &body)
{
    return ScriptedReply::withStatus(200, body, "application/atom+xml;profile=opds-catalog");
}

bool waitFor(const std::function<bool()> &condition, int ms = 8000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(50);
    return condition();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const auto arguments = ScreenHarness::galleryArguments(argc, argv, "opds_gallery");
    if (!arguments)
        return 2;
    QQuickStyle::setStyle("Material");
    QTemporaryDir documents;
    TestHttpServer server;
    server.setReply("GET", "/opds", atom(fixture("calibre-root.xml")));
    // A request target holding offset=2 gets the second page of the by-title feed; any other gets
    // the first page.
    server.setHandler("GET", "/opds/navcatalog/4f7469746c65", [](const RecordedRequest &request) {
        return atom(fixture(request.target.contains("offset=2") ? "calibre-by-title-2.xml" : "calibre-by-title.xml"));
    });
    BoxStore store;
    store.initialise(documents.path() + "/boxes");
    for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
        store.openBox(name);
    // Passwords typed here never reach the desktop's secret store (no secret store).
    AppServices services(store, CatalogueEndpoint{});
    services.downloads.setDocumentsFolder(documents.path());
    // Only the first catalogue points at the scripted server and carries a user name and password;
    // the second has no credentials.
    services.catalogues.add(QStringLiteral("calibre"), server.url("/opds?library_id=lib").toString(),
                                    QStringLiteral("reader"), QStringLiteral("not-shown"));
    services.catalogues.add(QStringLiteral("مكتبة الحي"), QStringLiteral("https://books.example/opds"), {}, {});

    services.theme.setMode(arguments->theme);
    services.locale.setLocale(arguments->language);
    QQmlApplicationEngine engine;
    QQuickWindow *window = ScreenHarness::loadApplicationRoot(engine, services);
    if (!window)
        return 1;
    window->resize(arguments->size);
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTest::qWait(3500);   // the splash fades out

    const auto shot = [&](const QString &name) {
        QTest::qWait(800);
        const QString file = arguments->outDir + "/" + name + "_" + arguments->language + "_" + arguments->theme
            + "_" + arguments->sizeName() + ".png";
        window->grabWindow().save(file);
        std::printf("%s\n", qPrintable(file));
    };
    auto find = [&](const QString &name) { return ScreenHarness::findVisible(window->contentItem(), name); };

    QQuickItem *shell = find("adaptiveShell");
    if (!shell)
        return 1;
    // Tab 3 lists the catalogues; once the second entry shows, both are listed and the first is
    // selected.
    QMetaObject::invokeMethod(shell, "go", Q_ARG(QVariant, 3));
    waitFor([&] { return find("catalogueChoice2") != nullptr; });
    QTest::mouseClick(window, Qt::LeftButton, {}, ScreenHarness::centreOf(find("catalogueChoice1")));
    shot("opds_catalogues");
    // The add dialog refusing a password over plain http to another machine.
    QTest::mouseClick(window, Qt::LeftButton, {}, ScreenHarness::centreOf(find("addCatalogueButton")));
    // A missing dialog or refusal is only reported on stderr and the run goes on, so the picture
    // is still taken.
    if (!waitFor([&] { return find("catalogueUrlField") != nullptr; }))
        std::fprintf(stderr, "opds_gallery: the add dialog did not open\n");
    QTest::qWait(500);
    // The fields are filled by setting their text directly, with a password and a plain http
    // address on another host, which the dialog must refuse.
    find("catalogueUrlField")->setProperty("text", QStringLiteral("http://books.example/opds"));
    find("catalogueUserField")->setProperty("text", QStringLiteral("reader"));
    find("cataloguePasswordField")->setProperty("text", QStringLiteral("secret"));
    QTest::mouseClick(window, Qt::LeftButton, {}, ScreenHarness::centreOf(find("catalogueAddConfirm")));
    if (!waitFor([&] { return find("catalogueRefusal") != nullptr; }))
        std::fprintf(stderr, "opds_gallery: no refusal shown\n");
    shot("opds_add_refused");
    // Escape closes the dialog; waiting for the URL field to vanish keeps it out of the next tab's
    // picture.
    QTest::keyClick(window, Qt::Key_Escape);
    waitFor([&] { return find("catalogueUrlField") == nullptr; });

    // Tab 1 opens the chosen catalogue's root feed from the scripted server.
    QMetaObject::invokeMethod(shell, "go", Q_ARG(QVariant, 1));
    waitFor([&] { return find("opdsEntry3") != nullptr; });
    shot("opds_root");
    QTest::mouseClick(window, Qt::LeftButton, {}, ScreenHarness::centreOf(find("opdsEntry1")));
    // Entries keep their object names from feed to feed, so isBook on the first entry tells the
    // book feed apart from the root feed that was showing.
    waitFor([&] { return find("opdsEntry1") && find("opdsEntry1")->property("isBook").toBool() && find("opdsEntry3"); });
    shot("opds_books");
    return 0;
}
