// Usage: xvfb-run -a qalmor-screenshots OUTDIR
// Writes shell-ar-light.png, shell-en-dark.png, settings-ur-light.png, settings-en-dark.png,
// pushed-pdf-ar-dark.png, mylibrary-empty-en-light.png, search-opened-{ar-light,en-dark}.png into OUTDIR, each from a fresh root on a fresh settings box.
#include "platform/box.h"
#include "platform/boxstore.h"
#include "ui/applicationroot.h"
#include "ui/appservices.h"
#include "ui/router.h"
#include "ui/wafeqfont.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

// Imports the statically linked QML plugin so the engine can resolve its module without loading a
// plugin at run time.
Q_IMPORT_QML_PLUGIN(QalmorPlugin)

namespace {

// One screenshot: the output file name, the locale and theme written to settings before the window
// exists, the shell tab to open, and an optional route.
struct Shot {
    const char *file;
    const char *locale;
    const char *theme;
    // Passed to the shell's go(); a value of 2 also calls openSearch.
    int tab;
    const char *push; // a route to push, or nullptr
};

// Searches depth first, each parent before its children, and returns the first item with that
// objectName, or nullptr when the tree has none.
QQuickItem *find(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = find(child, name))
            return found;
    return nullptr;
}

// Runs a local event loop instead of sleeping, so rendering, timers and animations keep running
// while it waits.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qalmor-screenshots OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    WafeqFont::registerAlias();
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const Shot shots[] = {
        {"shell-ar-light.png", "ar", "light", 0, nullptr},
        {"shell-en-dark.png", "en", "dark", 1, nullptr},
        {"settings-ur-light.png", "ur", "light", 3, nullptr},
        {"settings-en-dark.png", "en", "dark", 3, nullptr},
        {"pushed-pdf-ar-dark.png", "ar", "dark", 0, "/pdf"},
        {"mylibrary-empty-en-light.png", "en", "light", 0, nullptr},
        {"search-opened-ar-light.png", "ar", "light", 2, nullptr},
        {"search-opened-en-dark.png", "en", "dark", 2, nullptr},
    };
    // Each shot gets its own temporary directory, store and services, so the settings of one shot
    // cannot reach the next; they are destroyed in reverse order, so the store closes before its
    // directory is removed.
    for (const Shot &shot : shots) {
        QTemporaryDir dir;
        BoxStore store;
        store.initialise(dir.path());
        Box *settings = store.openBox(QStringLiteral("settings"));
        settings->put(QStringLiteral("locale"), QString::fromLatin1(shot.locale));
        settings->put(QStringLiteral("theme_mode"), QString::fromLatin1(shot.theme));
        // The holders read the settings just written.
        AppServices services(store, CatalogueEndpoint{});
        {
            // The engine and root live in this inner scope, so they are destroyed before the
            // services they were attached to.
            QQmlApplicationEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/"));
            services.attachTo(&engine);
            ApplicationRoot root(engine, services);
            QQuickWindow *window = root.load();
            // A failed load ends the whole run with status 1; shots saved earlier stay in OUTDIR.
            if (!window)
                return 1;
            QQuickItem *shell = find(window->contentItem(), QStringLiteral("adaptiveShell"));
            QMetaObject::invokeMethod(shell, "go", Q_ARG(QVariant, shot.tab));
            if (shot.tab == 2) // opened as Control+F does: the cursor in the field
                QMetaObject::invokeMethod(shell, "openSearch");
            // The pushed route gets a url and a title as its arguments.
            if (shot.push)
                services.router.push(QString::fromLatin1(shot.push),
                                         {{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:8000/files/a.pdf")},
                                          {QStringLiteral("title"), QStringLiteral("كتاب الأدب")}});
            wait(3200); // the splash fades out after about 2.4 s
            const QString path = out + QLatin1Char('/') + QLatin1String(shot.file);
            // Grabs what the window has rendered; a failed save also ends the run with status 1.
            if (!window->grabWindow().save(path))
                return 1;
            // Prints each saved path on stdout, one per line.
            std::printf("%s\n", qPrintable(path));
            services.router.resetToHome();
        }
    }
    return 0;
}
