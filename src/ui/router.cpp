/*
 * Maps route paths to QML screens and keeps the navigation stack that the view mirrors. push()
 * resolves a path through normaliseArgs() and the route table into {url, properties}, appends the
 * path and its reader key, and emits pushed. The pop, back and home calls trim the stack and emit
 * the matching signals. m_stack and m_readerKeys always change together, one key per entry, and
 * the root "/" at index 0 is never removed. tab() builds the shell's tab screens and swaps in the
 * OPDS feed when a catalogue is chosen.
 */
#include "ui/router.h"
#include "platform/engineservices.h"

#include "catalogue/opdscatalogues.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace {

const QString kPlaceholderQml = QStringLiteral("qml/shell/PlaceholderScreen.qml");
const QString kErrorQml = QStringLiteral("qml/shell/RouteErrorScreen.qml");

QUrl qmlUrl(const QString &file)
{
    // e.g. "qml/shell/Pages.qml" becomes qrc:/Qalmor/qml/shell/Pages.qml.
    return QUrl(QStringLiteral("qrc:/Qalmor/") + file);
}

bool isAbsent(const QVariantMap &args, const QString &key)
{
    // A key holding a null QVariant counts as absent, so it gets the default too.
    return !args.contains(key) || args.value(key).isNull();
}

// "as text": any value in its text form; the default only when absent or none.
void asText(QVariantMap &args, const QString &key, const QString &defaultValue)
{
    // Example: {id: 42} becomes {id: "42"}, and a missing or null title becomes the given default
    // such as "PDF".
    if (isAbsent(args, key))
        args.insert(key, defaultValue);
    else
        args.insert(key, args.value(key).toString());
}

bool isText(const QVariantMap &args, const QString &key)
{
    // Only a value whose type is already QString passes; a number given for "path" fails.
    return args.contains(key) && args.value(key).typeId() == QMetaType::QString;
}

QVariantMap screenProperties(const Router::Screen &screen, const QString &path, const QVariantMap &args)
{
    QVariantMap properties{{QStringLiteral("routeArgs"), args}};
    // Every screen gets routeArgs; only a placeholder also gets the screen name and path, which it
    // shows.
    if (screen.placeholder) {
        properties.insert(QStringLiteral("screenName"), screen.name);
        properties.insert(QStringLiteral("routePath"), path);
    }
    return properties;
}

} // namespace

const QList<Router::Route> &Router::routes()
{
    static const QList<Route> table{
        {QStringLiteral("/"), {QStringLiteral("Pages"), QStringLiteral("qml/shell/Pages.qml"), false}},
        {QStringLiteral("/books"), {QStringLiteral("BooksView"), QStringLiteral("qml/catalogue/BooksView.qml"), false}},
        {QStringLiteral("/booksByCategory"), {QStringLiteral("BooksByCategoryView"), QStringLiteral("qml/library/BooksByCategoryView.qml"), false}},
        {QStringLiteral("/pdf"), {QStringLiteral("PdfViewerFromUrl"), QStringLiteral("qml/reader/PdfViewerFromUrl.qml"), false}},
        {QStringLiteral("/Category2Page"), {QStringLiteral("Category2Page"), QStringLiteral("qml/catalogue/Category2Page.qml"), false}},
        {QStringLiteral("/Category2PageLocal"), {QStringLiteral("Category2PageLocal"), QStringLiteral("qml/library/Category2PageLocal.qml"), false}},
        {QStringLiteral("/pdf_local"), {QStringLiteral("PdfViewerLocal"), QStringLiteral("qml/reader/PdfViewerLocal.qml"), false}},
    };
    return table;
}

const QList<Router::Screen> &Router::tabScreens()
{
    static const QList<Screen> tabs{
        {QStringLiteral("Mylibrary"), QStringLiteral("qml/library/Mylibrary.qml"), false},
        {QStringLiteral("CategoryPage"), QStringLiteral("qml/catalogue/CategoryPage.qml"), false},
        {QStringLiteral("SearchBook"), QStringLiteral("qml/search/SearchBook.qml"), false},
        {QStringLiteral("Settings"), QStringLiteral("qml/settings/Settings.qml"), false},
    };
    return tabs;
}

bool Router::normaliseArgs(const QString &path, const QVariantMap &args, QVariantMap *out, QString *error)
{
    QVariantMap result = args;
    // Writes the reason only when error is given and returns false, leaving *out untouched.
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };

    if (path == QLatin1String("/pdf")) {
        asText(result, QStringLiteral("url"), QString());
        asText(result, QStringLiteral("title"), QStringLiteral("PDF"));
        asText(result, QStringLiteral("id"), QString());
    } else if (path == QLatin1String("/Category2Page")) {
        asText(result, QStringLiteral("id"), QString());
        asText(result, QStringLiteral("category"), QString());
    } else if (path == QLatin1String("/Category2PageLocal")) {
        asText(result, QStringLiteral("category"), QString());
    } else if (path == QLatin1String("/pdf_local")) {
        // A saved book always has both; a caller that leaves one out gets the error screen
        // rather than a reader with nothing to open.
        for (const QString key : {QStringLiteral("path"), QStringLiteral("url")}) {
            // isText is strict here: {path: "/a.pdf"} without url fails, as does a path that is
            // not text.
            if (!isText(result, key))
                return fail(QStringLiteral("The route /pdf_local needs the text \"%1\".").arg(key));
        }
        // A title that is missing or not text becomes "PDF", whereas asText would convert a
        // non-text title.
        if (!isText(result, QStringLiteral("title")))
            result.insert(QStringLiteral("title"), QStringLiteral("PDF"));
    } else {
        bool known = false;
        // Every other path must be in the table; its arguments then pass through unchanged.
        for (const Route &route : routes())
            known = known || route.path == path;
        if (!known)
            return fail(QStringLiteral("no routes for location: ") + path);
        // "/", "/books" and "/booksByCategory" read their arguments in the screen itself.
    }
    if (out)
        *out = result;
    return true;
}

Router::Router(QObject *parent)
    : QObject(parent)
{
}

void Router::setCatalogues(OpdsCatalogues *catalogues)
{
    m_catalogues = catalogues;
}

Router *Router::create(QQmlEngine *engine, QJSEngine *)
{
    // The program's one object, handed to the engine by whoever built it.
    Router *one = EngineServices::find<Router>(engine);
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

QVariantMap Router::resolve(const QString &path, const QVariantMap &args) const
{
    QVariantMap normalised;
    QString error;
    // The error screen gets the caller's args as given, with the path and the reason from
    // normaliseArgs.
    if (!normaliseArgs(path, args, &normalised, &error)) {
        return {{QStringLiteral("url"), qmlUrl(kErrorQml)},
                {QStringLiteral("path"), path},
                {QStringLiteral("known"), false},
                {QStringLiteral("properties"),
                 QVariantMap{{QStringLiteral("routeArgs"), args},
                             {QStringLiteral("routePath"), path},
                             {QStringLiteral("errorText"), error}}}};
    }
    for (const Route &route : routes()) {
        if (route.path == path) {
            return {{QStringLiteral("url"), qmlUrl(route.screen.qml)},
                    {QStringLiteral("path"), path},
                    {QStringLiteral("known"), true},
                    {QStringLiteral("properties"), screenProperties(route.screen, path, normalised)}};
        }
    }
    return {};
}

QVariantMap Router::tab(int index) const
{
    if (index < 0 || index >= tabScreens().size())
        return {};
    // The Books tab shows the catalogue chosen in Settings: the own one, or an OPDS catalogue.
    const int catalogue = m_catalogues ? m_catalogues->current() : 0;
    // With no catalogue list the current catalogue counts as 0, the program's own. Only the Books
    // tab (index 1) switches: with catalogue 2 it builds OpdsFeedPage with routeArgs {catalogue:
    // 2}.
    if (index == 1 && catalogue > 0) {
        const Screen opds{QStringLiteral("OpdsFeedPage"), QStringLiteral("qml/catalogue/OpdsFeedPage.qml"), false};
        return {{QStringLiteral("url"), qmlUrl(opds.qml)},
                {QStringLiteral("properties"),
                 screenProperties(opds, QString(), {{QStringLiteral("catalogue"), catalogue}})}};
    }
    const Screen &screen = tabScreens().at(index);
    return {{QStringLiteral("url"), qmlUrl(screen.qml)},
            {QStringLiteral("properties"), screenProperties(screen, QString(), {})}};
}

QString Router::readerKey(const QString &path, const QVariantMap &args) const
{
    QVariantMap normalised;
    // Args that cannot open the route give no key, so such a push is never matched by showReader.
    if (!normaliseArgs(path, args, &normalised, nullptr))
        return {};
    // Example: "/pdf_local" with path "/b/x.pdf" gives "/pdf_local /b/x.pdf"; any other route
    // gives an empty key.
    if (path == QLatin1String("/pdf_local"))
        return path + QLatin1Char(' ') + normalised.value(QStringLiteral("path")).toString();
    if (path == QLatin1String("/pdf"))
        return path + QLatin1Char(' ') + normalised.value(QStringLiteral("url")).toString();
    return {};
}

void Router::showReader(const QString &path, const QVariantMap &args)
{
    const QString key = readerKey(path, args);
    // Index 0 is the root, whose key is always empty, so at < 1 means no matching reader;
    // lastIndexOf takes the highest match.
    const qsizetype at = key.isEmpty() ? -1 : m_readerKeys.lastIndexOf(key);
    if (at < 1) {
        push(path, args);
        return;
    }
    // The reader is already on top: nothing to pop.
    if (at == m_stack.size() - 1)
        return;
    // Example: stack ["/", "/pdf_local", "/books"] with the reader at 1 is cut to two entries, and
    // poppedTo(2) tells the view to pop down to it.
    m_stack.resize(at + 1);
    m_readerKeys.resize(at + 1);
    emit poppedTo(int(at + 1));
    emit depthChanged();
}

void Router::push(const QString &path, const QVariantMap &args)
{
    // Resolved before the stack grows, and pushed even when it resolves to the error screen, so
    // the view keeps one screen per entry.
    const QVariantMap target = resolve(path, args);
    m_stack.append(path);
    m_readerKeys.append(readerKey(path, args));
    emit pushed(target.value(QStringLiteral("url")).toUrl(),
                target.value(QStringLiteral("properties")).toMap());
    emit depthChanged();
}

void Router::pop()
{
    // The root is never popped.
    if (m_stack.size() <= 1)
        return;
    m_stack.removeLast();
    m_readerKeys.removeLast();
    emit popped();
    emit depthChanged();
}

bool Router::back()
{
    if (m_stack.size() <= 1)
        return false;
    pop();
    return true;
}

void Router::returnHome()
{
    if (m_stack.size() <= 1)
        return;
    // Both lists return to their one root entry, keeping their lengths equal.
    m_stack = QStringList{QStringLiteral("/")};
    m_readerKeys = QStringList{QString()};
    emit returnedHome();
    emit depthChanged();
}

void Router::resetToHome()
{
    // Unlike returnHome, this emits no returnedHome, only depthChanged: the view is not asked to
    // pop anything.
    if (m_stack.size() == 1)
        return;
    m_stack = QStringList{QStringLiteral("/")};
    m_readerKeys = QStringList{QString()};
    emit depthChanged();
}
