#pragma once
// Screens driven headless: one QML screen of the application's module in its own window, items
// found by objectName along the visual tree, and taps at their centres.
#include "ui/applicationroot.h"
#include "ui/appservices.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

namespace ScreenHarness {

// The first visible item of that name under `item`, following the visual tree (list delegates and
// popups are not QObject children of their views).
inline QQuickItem *findVisible(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findVisible(child, name))
            return found;
    }
    return nullptr;
}

// A shown text without its direction marks and isolates (U+200E, U+200F, U+2066 to U+2069): what
// a reader sees, for comparing with plain text.
inline QString withoutDirectionMarks(QString text)
{
    text.removeIf([](QChar c) {
        return c == QChar(0x200E) || c == QChar(0x200F) || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
    });
    return text;
}

inline QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// One screen in its own window.
struct Screen {
    std::unique_ptr<QQuickWindow> window;
    QQuickItem *root = nullptr;

    // Anywhere in the window, popups in its overlay included.
    QQuickItem *find(const QString &name) const { return findVisible(window->contentItem(), name); }
    // Only among the screen's own items.
    QQuickItem *findInScreen(const QString &name) const { return findVisible(root, name); }
    QObject *child(const char *property) const { return root->property(property).value<QObject *>(); }
    QColor pixel(QPoint at) const { return window->grabWindow().pixelColor(at); }
};

inline void tap(const Screen &screen, const QQuickItem *item)
{
    QVERIFY(item);
    QTest::mouseClick(screen.window.get(), Qt::LeftButton, {}, centreOf(item));
}

// Loads the application's QML module once, so that screens made from text can import it; the
// layers' own modules are found through the resource root.
inline void importApplicationModule(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent importer(engine);
    importer.setData("import Qalmor\nimport QtQml\nQtObject {}", QUrl());
    delete importer.create();
}

// Shows the component's root item at `size`, with `initialProperties` set before it completes.
inline Screen show(QQmlEngine *engine, QQmlComponent &component, const QVariantMap &initialProperties, QSize size,
                   bool activate)
{
    Screen screen;
    screen.window = std::make_unique<QQuickWindow>();
    screen.window->resize(size);
    if (component.isError())
        qWarning() << component.errors();
    screen.root = qobject_cast<QQuickItem *>(component.beginCreate(engine->rootContext()));
    if (!screen.root)
        return screen;
    if (!initialProperties.isEmpty())
        component.setInitialProperties(screen.root, initialProperties);
    screen.root->setParentItem(screen.window->contentItem());
    screen.root->setSize(size);
    component.completeCreate();
    screen.root->setParent(screen.window.get());
    screen.window->show();
    if (!QTest::qWaitForWindowExposed(screen.window.get()))
        qWarning("the screen's window was not exposed");
    if (activate) {
        screen.window->requestActivate();
        if (!QTest::qWaitForWindowActive(screen.window.get()))
            qWarning("the screen's window did not become active");
    }
    return screen;
}

// A screen of the module by its file under qml/ (e.g. "catalogue/BooksView.qml"), opened as the
// router opens it: with its route arguments.
inline Screen open(QQmlEngine *engine, const QString &file, const QVariantMap &routeArgs, QSize size = {800, 700},
                   bool activate = false)
{
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Qalmor/qml/") + file));
    return show(engine, component, {{QStringLiteral("routeArgs"), routeArgs}}, size, activate);
}

// A screen written in the test itself.
inline Screen openQml(QQmlEngine *engine, const QByteArray &qml, QSize size = {600, 400})
{
    QQmlComponent component(engine);
    component.setData(qml, QUrl());
    return show(engine, component, {}, size, false);
}

// Loads the application root as main() does: `services` (whose theme and language holders have
// read their box) are handed to the engine, then Main.qml loads in an engine the language holder
// retranslates. The window, or nullptr when the root did not load.
inline QQuickWindow *loadApplicationRoot(QQmlApplicationEngine &engine, AppServices &services)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    services.attachTo(&engine);
    ApplicationRoot root(engine, services);
    return root.load();
}

// What a screenshot gallery was asked for on its command line:
//   PROGRAM OUTDIR ar|en|ur dark|light [WIDTHxHEIGHT]
// (the window 1100 x 720 unless given). Makes OUTDIR; prints the usage and gives nothing when
// the arguments are short.
struct GalleryArguments {
    QString outDir;
    QString language;
    QString theme;
    QSize size{1100, 720};
    QString sizeName() const { return QString::number(size.width()) + u'x' + QString::number(size.height()); }
};

inline std::optional<GalleryArguments> galleryArguments(int argc, char *argv[], const char *program)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTDIR ar|en|ur dark|light [WIDTHxHEIGHT]\n", program);
        return std::nullopt;
    }
    GalleryArguments arguments{QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                               QString::fromLocal8Bit(argv[3])};
    if (argc > 4) {
        const QStringList size = QString::fromLocal8Bit(argv[4]).split(u'x');
        if (size.value(0).toInt() > 0 && size.value(1).toInt() > 0)
            arguments.size = QSize(size.value(0).toInt(), size.value(1).toInt());
    }
    QDir().mkpath(arguments.outDir);
    return arguments;
}

} // namespace ScreenHarness
