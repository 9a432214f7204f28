#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class OpdsCatalogues;
class QJSEngine;
class QQmlEngine;

// The program's single router: seven flat routes from a path to a screen, each push carrying an
// argument map. Screens get the map, normalised by their route's defaults, as `routeArgs`.
//
// QML: Router.push("/pdf", {url: u, title: t, id: i}); Router.pop().
// The view (Main.qml) follows the pushed/popped signals with a StackView.
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY depthChanged)

public:
    // One screen of the table. A placeholder stands in for a screen that is not built yet: it
    // shows its screen name, path and arguments. To put a real screen in place, set `qml` to its
    // file and `placeholder` to false.
    struct Screen {
        QString name;      // e.g. "PdfViewerFromUrl"
        QString qml;       // resource path under qrc:/Qalmor/
        bool placeholder;
    };
    struct Route {
        QString path;
        Screen screen;
    };

    // The routes in registration order. THE table: edit entries here.
    static const QList<Route> &routes();
    // The four tab screens of the shell, in tab order (My Library, Books, Search, Settings).
    static const QList<Screen> &tabScreens();

    // The argument map a route hands its screen. Returns false (with *error) where the map
    // cannot open the route: an unknown path, or "/pdf_local" without its "path" and "url" texts.
    static bool normaliseArgs(const QString &path, const QVariantMap &args, QVariantMap *out,
                              QString *error);

    // No default constructor: QML must use create(), which hands out the engine's router.
    explicit Router(QObject *parent);
    // The catalogue list whose chosen catalogue the Books tab shows (none: the program's own).
    void setCatalogues(OpdsCatalogues *catalogues);
    static Router *create(QQmlEngine *, QJSEngine *);

    int depth() const { return int(m_stack.size()); }
    QString currentPath() const { return m_stack.isEmpty() ? QString() : m_stack.last(); }

    Q_INVOKABLE void push(const QString &path, const QVariantMap &args = {});
    // A reader: one per file. When a reader of the same file (the same "path" for "/pdf_local",
    // the same "url" for "/pdf") is on the stack, the screens above it are popped so that it is
    // shown again; otherwise the reader is pushed.
    Q_INVOKABLE void showReader(const QString &path, const QVariantMap &args);
    Q_INVOKABLE void pop();
    // The desktop's Back (Escape, Alt+Left, the mouse's back button): pops a pushed screen.
    // Returns false, and does nothing, on the shell itself.
    Q_INVOKABLE bool back();
    // Pops every pushed screen at once, so that the shell is shown again (a tab shortcut
    // pressed over a pushed screen first comes back here).
    Q_INVOKABLE void returnHome();
    // Forgets every pushed screen (a new root starts at "/").
    Q_INVOKABLE void resetToHome();

    // What the view builds for a path: {url, properties, path}. An unknown path gives the
    // standard error screen with the path and the reason in its properties.
    Q_INVOKABLE QVariantMap resolve(const QString &path, const QVariantMap &args = {}) const;
    // What the shell builds for a tab: {url, properties}.
    Q_INVOKABLE QVariantMap tab(int index) const;

signals:
    void pushed(const QUrl &url, const QVariantMap &properties);
    void popped();
    // Every screen above the given depth (the shell is depth 1) was popped at once.
    void poppedTo(int depth);
    void returnedHome();
    void depthChanged();

private:
    QString readerKey(const QString &path, const QVariantMap &args) const;

    QPointer<OpdsCatalogues> m_catalogues;
    QStringList m_stack{QStringLiteral("/")};
    QStringList m_readerKeys{QString()}; // per stack entry: which file a reader shows, else empty
};
