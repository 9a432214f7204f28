/*
 * Runs the logic both PDF readers share. The constructor wires the owned parts together with
 * signals, so a page change reaches the finder, the actions sheet and the last-shown bookmark
 * without the core stepping in. setRouteArgs() lets the subclass read its arguments, then sets the
 * bookmark key, the turn time and the file. start() installs the image providers once, loads the
 * preferences and has the subclass open the document through openPdf(). A first-page preview may
 * show while the file arrives; onOpened() drops it, hands the renderer to the reading tools and
 * jumps to the stored position, and the remaining methods turn view sizes into image sources and
 * tiles, build the sheet and map keys to actions.
 */
#include "reader/readercore.h"

#include "library/downloadmanager.h"
#include "platform/boxstore.h"
#include "platform/engineservices.h"
#include "reader/bookfinder.h"
#include "reader/firstpagepreview.h"
#include "reader/pageimageprovider.h"
#include "reader/pagetiles.h"
#include "reader/pagerenderservice.h"
#include "reader/pagetextsource.h"
#include "reader/readerbookmarks.h"
#include "reader/readercontents.h"
#include "reader/readerfileactions.h"
#include "reader/readerkeys.h"
#include "reader/readerlinks.h"
#include "reader/readerlog.h"
#include "reader/readernavigation.h"
#include "reader/readerpreferences.h"
#include "reader/textselection.h"
#include "texts/applocalizations.h"

#include <QQmlEngine>

#include <cmath>

namespace {

// Builds one actions-sheet row as a map that QML reads by key; the text is looked up only when a
// textKey is given, so dividers and gaps carry an empty text.
QVariantMap entry(const QString &kind, const QString &action = {}, const QString &icon = {},
                  const QString &textKey = {}, const QString &subtitle = {})
{
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("action"), action},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("textKey"), textKey},
            {QStringLiteral("text"), textKey.isEmpty() ? QString() : AppLocalizations::text(textKey)},
            {QStringLiteral("subtitle"), subtitle}};
}

} // namespace

// The parts are parented to the core, so Qt deletes them with it. Contents and links take the
// navigation and files pointers, which the member order in the header initializes first.
ReaderCore::ReaderCore(QObject *parent)
    : QObject(parent)
    , m_preferences(new ReaderPreferences(this))
    , m_bookmarks(new ReaderBookmarks(this))
    , m_navigation(new ReaderNavigation(this))
    , m_files(new ReaderFileActions(this))
    , m_finder(new BookFinder(this))
    , m_contents(new ReaderContents(m_navigation, this))
    , m_links(new ReaderLinks(m_navigation, m_files, this))
    , m_selection(new TextSelection(this))
{
    // The finder is told of every page change, and a hit it shows moves navigation to the hit's
    // page and point.
    connect(m_navigation, &ReaderNavigation::currentPageChanged, this,
            [this] { m_finder->setShownPage(m_navigation->currentPage()); });
    connect(m_finder, &BookFinder::hitShown, this, [this](int page, double x, double y) {
        m_navigation->jumpTo(page, x, y, false);
    });
    // Both settings feed reversed() and pagesRightToLeft(), which QML reads through
    // directionChanged.
    connect(m_preferences, &ReaderPreferences::swipeHorizontalChanged, this, &ReaderCore::directionChanged);
    connect(m_preferences, &ReaderPreferences::arabicLTRChanged, this, &ReaderCore::directionChanged);
    // These three preferences decide the icons and texts of the sheet's toggles, so any change of
    // them makes QML read the entries again.
    for (auto changed : {&ReaderPreferences::swipeHorizontalChanged, &ReaderPreferences::arabicLTRChanged,
                         &ReaderPreferences::forceDarkChanged})
        connect(m_preferences, changed, this, &ReaderCore::sheetEntriesChanged);
    // The "page N of M" subtitle of the goToPage entry follows the current page.
    connect(m_navigation, &ReaderNavigation::currentPageChanged, this, &ReaderCore::sheetEntriesChanged);
    // documentOpen() is pagesCount() > 0, so a new count is announced as a document change.
    connect(m_navigation, &ReaderNavigation::pagesCountChanged, this, &ReaderCore::documentChanged);
    // With continue reading on, each page change is stored as the last-shown page, but only while
    // a document is open, so page changes made with no pages do not overwrite the stored position.
    connect(m_navigation, &ReaderNavigation::currentPageChanged, this, [this] {
        if (m_preferences->continueReading() && documentOpen())
            m_bookmarks->setLastShown(m_navigation->currentPage());
    });
    connect(m_bookmarks, &ReaderBookmarks::pageSaved, this, [this] { emitSnack(QStringLiteral("pageSaved")); });
    connect(m_files, &ReaderFileActions::message, this, &ReaderCore::snack);
}

ReaderCore::~ReaderCore() = default;

// Preferences and bookmarks share one store; the download manager is held in a QPointer, so it
// reads as null once that manager is deleted.
void ReaderCore::useLibrary(BoxStore *store, DownloadManager *downloads)
{
    m_preferences->setStore(store);
    m_bookmarks->setStore(store);
    m_downloads = downloads;
}

DownloadManager *ReaderCore::downloads() const
{
    return m_downloads;
}

void ReaderCore::classBegin()
{
    // QML calls this before it assigns properties, so the store is in place before routeArgs
    // arrives; without an engine services registry useLibrary() is not called.
    if (EngineServices *services = EngineServices::of(qmlEngine(this)))
        useLibrary(services->get<BoxStore>(), services->get<DownloadManager>());
}

// The subclass reads the arguments first so that bookmarkKey(), pageAnimationMs() and
// readerFile(), asked next, can answer from them. The title property is notified by
// routeArgsChanged, so setTitle() belongs in readRouteArgs().
void ReaderCore::setRouteArgs(const QVariantMap &args)
{
    m_routeArgs = args;
    readRouteArgs(args);
    m_bookmarks->setKey(bookmarkKey());
    m_navigation->setTurnMs(pageAnimationMs());
    fileChanged();
    emit routeArgsChanged();
}

void ReaderCore::setRightToLeft(bool rtl)
{
    // Only a real change notifies.
    if (m_rightToLeft == rtl)
        return;
    m_rightToLeft = rtl;
    emit directionChanged();
}

void ReaderCore::setTitle(const QString &title)
{
    m_title = title;
    m_files->setTitle(title);
}

void ReaderCore::fileChanged()
{
    m_files->setFile(readerFile());
    emit documentChanged();
}

bool ReaderCore::documentOpen() const
{
    return m_navigation->pagesCount() > 0;
}

bool ReaderCore::reversed() const
{
    return m_preferences->arabicLTR() && m_preferences->swipeHorizontal();
}

// Horizontal only: with the interface right-to-left and reversed() false, pages run right-to-left;
// pdfArabicLTR flips that to left-to-right. A vertical view always gives false.
bool ReaderCore::pagesRightToLeft() const
{
    return m_preferences->swipeHorizontal() && (m_rightToLeft != reversed());
}

QString ReaderCore::documentId() const
{
    // Empty until a renderer exists and reports pages, so QML asks for no page images before that.
    return m_pages && documentOpen() ? m_pages->id() : QString();
}

QVariantList ReaderCore::sheetEntries() const
{
    const bool horizontal = m_preferences->swipeHorizontal();
    const bool dark = m_preferences->forceDark();
    // currentPage() counts from 0, so index 4 of a 10-page book reads as page 5 of 10.
    const QString pageOf = AppLocalizations::pageOf(m_navigation->currentPage() + 1, m_navigation->pagesCount());
    QVariantList entries;
    entries << entry(QStringLiteral("action"), QStringLiteral("savePage"), QStringLiteral("bookmark"),
                     QStringLiteral("savePage"));
    // Online-only entries are left out while offline, and activate() checks isOnline() again.
    if (isOnline())
        entries << entry(QStringLiteral("action"), QStringLiteral("openInBrowser"), QStringLiteral("openInNew"),
                         QStringLiteral("openInBrowser"));
    entries << entry(QStringLiteral("action"), QStringLiteral("share"), QStringLiteral("share"),
                     QStringLiteral("share"));
    if (isOnline())
        entries << entry(QStringLiteral("action"), QStringLiteral("addToMyLibrary"), QStringLiteral("library"),
                         QStringLiteral("addToMyLibrary"));
    entries << entry(QStringLiteral("action"), QStringLiteral("downloadPdf"), QStringLiteral("download"),
                     QStringLiteral("downloadPdf"))
            << entry(QStringLiteral("action"), QStringLiteral("goToPage"), QStringLiteral("pageView"),
                     QStringLiteral("goToPageHint"), pageOf)
            << entry(QStringLiteral("divider"))
            << entry(QStringLiteral("toggle"), QStringLiteral("toggleSwipe"),
                     horizontal ? QStringLiteral("swapVert") : QStringLiteral("swapHoriz"),
                     horizontal ? QStringLiteral("tapForVerticalScroll") : QStringLiteral("tapForHorizontalScroll"))
            << entry(QStringLiteral("toggle"), QStringLiteral("toggleOrder"), QStringLiteral("leftRight"),
                     orderToggleKey(), AppLocalizations::text(QStringLiteral("landscapeSwipeHint")))
            << entry(QStringLiteral("toggle"), QStringLiteral("toggleDark"),
                     dark ? QStringLiteral("moon") : QStringLiteral("sun"),
                     dark ? QStringLiteral("tapForLightMode") : QStringLiteral("tapForDarkMode"))
            << entry(QStringLiteral("gap"));
    return entries;
}

void ReaderCore::start()
{
    // A second call neither installs the providers again nor reopens the book. Preferences load
    // before openDocument(), so the later bookmark jump sees continueReading.
    if (m_started)
        return;
    m_started = true;
    PageImageProvider::installOn(qmlEngine(this));
    FirstPagePreviewProvider::installOn(qmlEngine(this));
    m_preferences->load();
    openDocument();
}

void ReaderCore::setError(const QString &error)
{
    // A non-empty error also drops the preview, so a failed book stops showing page 1; an empty
    // string clears the error and leaves the preview.
    if (!error.isEmpty())
        dropPreview();
    m_error = error;
    emit documentChanged();
}

void ReaderCore::setFetchProgress(double progress)
{
    // Notified on every call, even when the value is unchanged; it starts at -1.
    m_fetchProgress = progress;
    emit fetchProgressChanged();
}

void ReaderCore::emitSnack(const QString &key, bool success)
{
    emit snack(AppLocalizations::text(key), success);
}

void ReaderCore::openPdf(const QString &path)
{
    // Replaces any earlier renderer. Each page-size change bumps layoutRevision so views read
    // pageAspect() again; a failed open is logged and shown as a localized error, and success
    // arrives in onOpened().
    m_pages = PageRenderService::create();
    connect(m_pages.get(), &PageRenderService::opened, this, &ReaderCore::onOpened);
    connect(m_pages.get(), &PageRenderService::pageSizesChanged, this, [this] {
        ++m_layoutRevision;
        emit layoutRevisionChanged();
    });
    connect(m_pages.get(), &PageRenderService::openFailed, this, [this](const QString &why) {
        qCWarning(lcReader) << "document error:" << why;
        setError(AppLocalizations::text(QStringLiteral("failedToOpenFile")));
    });
    m_pages->open(path);
}

bool ReaderCore::hasPreview() const
{
    return m_preview && m_preview->isReady();
}

QString ReaderCore::previewSource(double logicalWidth, double devicePixelRatio, bool dark) const
{
    // Nothing once the document is open, so the real pages take over. Example: 360 logical pixels
    // at ratio 2.5 give ceil(900) = 900, clamped to 1..maxPixelWidth; a ratio below 1 counts as 1.
    if (!hasPreview() || documentOpen() || logicalWidth <= 0)
        return {};
    const int pixels = std::clamp(int(std::ceil(logicalWidth * std::max(devicePixelRatio, 1.0))), 1,
                                  PageRenderService::maxPixelWidth);
    return FirstPagePreviewProvider::sourceFor(m_preview->id(), pixels, dark);
}

void ReaderCore::showPreview(std::shared_ptr<FirstPagePreview> preview)
{
    // Passing null just drops the old preview.
    dropPreview();
    m_preview = std::move(preview);
    if (!m_preview)
        return;
    // Queued, so previewChanged arrives on a later turn of the event loop; a preview that is
    // already ready notifies at once below.
    connect(m_preview.get(), &FirstPagePreview::ready, this, &ReaderCore::previewChanged, Qt::QueuedConnection);
    if (m_preview->isReady())
        emit previewChanged();
}

void ReaderCore::dropPreview()
{
    if (!m_preview)
        return;
    // Notifies only when a ready preview goes away, since hasPreview() was false before otherwise.
    const bool shown = hasPreview();
    m_preview.reset(); // its engine is killed
    if (shown)
        emit previewChanged();
}

bool ReaderCore::opensOnFirstPage() const
{
    // The same choice jumpToBookmarkIfAny() makes: the last-shown page when continue reading is on
    // and one exists, else the saved page; none, or an index of 0 or below, means page 1.
    std::optional<qint64> index;
    if (m_preferences->continueReading())
        index = m_bookmarks->lastShown();
    if (!index)
        index = m_bookmarks->saved();
    return !index || *index <= 0;
}

void ReaderCore::onOpened(int pageCount)
{
    // The page count is set before the tools get the renderer, so documentOpen() is already true
    // for them; finder and selection share one text source. The bookmark jump comes last because
    // it clamps to the count.
    dropPreview();
    m_navigation->setPagesCount(pageCount);
    const std::shared_ptr<PageTextSource> text = PageTextSource::of(m_pages);
    m_finder->setSource(text);
    m_selection->setSource(text);
    m_contents->setDocument(m_pages);
    m_links->setDocument(m_pages);
    emit documentChanged();
    jumpToBookmarkIfAny();
}

void ReaderCore::jumpToBookmarkIfAny()
{
    // "Continue where I stopped" reopens at the page last shown; otherwise the saved page.
    std::optional<qint64> index;
    if (m_preferences->continueReading())
        index = m_bookmarks->lastShown();
    if (!index)
        index = m_bookmarks->saved();
    const int count = m_navigation->pagesCount();
    if (!index || count <= 0)
        return;
    // A position saved for a longer edition of the file lands on the last page.
    const int target = int(std::clamp<qint64>(*index + 1, 1, count));
    // Example: index 120 in a 100-page book gives 121, clamped to 100, so index 99; a negative
    // index lands on index 0.
    m_navigation->requestPage(target - 1, ReaderNavigation::jumpAnimationMs);
}

QString ReaderCore::pageSource(int index, double logicalWidth, double devicePixelRatio, bool dark) const
{
    // An index out of range or a width of zero or less gives an empty source; otherwise the width
    // is capped at maxZoomedPixelWidth and PageTiles::wholePageWidth picks the width the whole
    // page renders at.
    if (!m_pages || !documentOpen() || index < 0 || index >= m_navigation->pagesCount() || logicalWidth <= 0)
        return {};
    const int pixels = std::clamp(int(std::ceil(logicalWidth * std::max(devicePixelRatio, 1.0))), 1,
                                  PageRenderService::maxZoomedPixelWidth);
    return PageImageProvider::sourceFor(m_pages->id(), index, PageTiles::wholePageWidth(pixels), dark);
}

int ReaderCore::pageTileSlots(double logicalWidth, double devicePixelRatio, QSizeF viewSize) const
{
    const double ratio = std::max(devicePixelRatio, 1.0);
    const int pixels = std::clamp(int(std::ceil(logicalWidth * ratio)), 1, PageRenderService::maxZoomedPixelWidth);
    // The same pixel width as pageSource(); the view size is scaled by the same ratio so that
    // slots are counted in device pixels.
    return PageTiles::slotCount(pixels, viewSize * ratio);
}

QVariantMap ReaderCore::pageTile(int index, double logicalWidth, double devicePixelRatio, bool dark, QSizeF viewSize,
                                 QRectF seen, int slot) const
{
    if (!m_pages || !documentOpen() || index < 0 || index >= m_navigation->pagesCount() || logicalWidth <= 0)
        return {{QStringLiteral("source"), QString()}};
    const double ratio = std::max(devicePixelRatio, 1.0);
    const int pixels = std::clamp(int(std::ceil(logicalWidth * ratio)), 1, PageRenderService::maxZoomedPixelWidth);
    // Example: an A4 page 1000 pixels wide gives ceil(1000 × 1.414...) = 1415 pixels high; the
    // part in view is scaled to device pixels next.
    const int height = std::max(1, int(std::ceil(pixels * pageAspect(index))));
    const QRectF seenPixels(seen.topLeft() * ratio, seen.size() * ratio);
    const QRect tile = PageTiles::tile(slot, pixels, height, viewSize * ratio, seenPixels);
    if (tile.isEmpty())
        return {{QStringLiteral("source"), QString()}};
    // Placed in logical pixels of the page as shown, so that it lies exactly over the whole page.
    const double scale = logicalWidth / pixels;
    // Example: a page shown 400 logical pixels wide and rendered at 1000 gives a scale of 0.4, so
    // a tile at pixel x = 500 is placed at 200.
    return {{QStringLiteral("source"), PageImageProvider::sourceFor(m_pages->id(), index, pixels, dark, tile)},
            {QStringLiteral("x"), tile.x() * scale},
            {QStringLiteral("y"), tile.y() * scale},
            {QStringLiteral("width"), tile.width() * scale},
            {QStringLiteral("height"), tile.height() * scale}};
}

double ReaderCore::pageAspect(int index) const
{
    // A4 (297 by 210 mm, about 1.414) stands in without a renderer, with an index out of range, or
    // for a page of no width, which also avoids dividing by zero.
    constexpr double a4 = 297.0 / 210.0;
    if (!m_pages)
        return a4;
    const QList<QSizeF> sizes = m_pages->pagePointSizes();
    if (index < 0 || index >= sizes.size() || sizes.at(index).width() <= 0)
        return a4;
    return sizes.at(index).height() / sizes.at(index).width();
}

double ReaderCore::pagePointWidth(int index) const
{
    // 595 points is the A4 width: 210 mm at 72 points per inch.
    constexpr double a4Width = 595.0;
    if (!m_pages)
        return a4Width;
    const QList<QSizeF> sizes = m_pages->pagePointSizes();
    if (index < 0 || index >= sizes.size() || sizes.at(index).width() <= 0)
        return a4Width;
    return sizes.at(index).width();
}

void ReaderCore::toggleChrome()
{
    // Flips only the chrome; full screen stays as it is.
    m_showChrome = !m_showChrome;
    emit chromeChanged();
}

void ReaderCore::activate(const QString &action)
{
    // Entries with no branch here fall to the warning, and so do the online-only ones while
    // offline; a saved page is announced through the pageSaved connection made in the constructor.
    if (action == QLatin1String("savePage"))
        m_bookmarks->save(m_navigation->currentPage());
    else if (action == QLatin1String("share"))
        m_files->share();
    else if (action == QLatin1String("openInBrowser") && isOnline())
        openInBrowser();
    else if (action == QLatin1String("addToMyLibrary") && isOnline())
        addToLibrary();
    else if (action == QLatin1String("toggleSwipe"))
        m_preferences->toggleSwipeHorizontal();
    else if (action == QLatin1String("toggleOrder"))
        m_preferences->toggleArabicLTR();
    else if (action == QLatin1String("toggleDark"))
        m_preferences->toggleForceDark();
    else
        qCWarning(lcReader) << "no such sheet entry:" << action;
}

bool ReaderCore::handleKey(int key, int modifiers)
{
    using ReaderKeys::Action;
    ReaderNavigation &nav = *m_navigation;
    // Escape first leaves full screen; only then does it mean Back.
    if (key == Qt::Key_Escape && (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier && m_fullScreen) {
        toggleFullScreen();
        return true;
    }
    const Action action = ReaderKeys::actionFor(key, Qt::KeyboardModifiers(modifiers),
                                                m_preferences->swipeHorizontal(), pagesRightToLeft());
    if (ReaderKeys::isScroll(action)) {
        // The names must follow the scroll actions' order in ReaderKeys::Action from ViewForward,
        // since the name is picked by the offset from it. With no pages the key still counts as
        // used, but nothing is emitted.
        static const char *const moves[] = {"viewForward", "viewBack", "lineForward", "lineBack", "panLeft", "panRight"};
        if (nav.pagesCount() > 0)
            emit scrollRequested(QLatin1String(moves[int(action) - int(Action::ViewForward)]));
        return true;
    }
    switch (action) {
    case Action::None: return false;
    case Action::Next: nav.nextPage(); return true;
    case Action::Previous: nav.previousPage(); return true;
    case Action::First: nav.firstPage(); return true;
    case Action::Last: nav.lastPage(); return true;
    case Action::GoToPage:
        // Reported as used even when navigation will not open the dialog.
        if (nav.canOpenGoToPage())
            emit goToPageDialogRequested();
        return true;
    case Action::ZoomIn: nav.zoomIn(); return true;
    case Action::ZoomOut: nav.zoomOut(); return true;
    case Action::ZoomReset: nav.resetZoom(); return true;
    case Action::FullScreen: toggleFullScreen(); return true;
    // Any other action is not handled here, and the key counts as unused.
    default: return false;
    }
}

void ReaderCore::toggleFullScreen()
{
    // Entering full screen hides the chrome and leaving shows it, whatever toggleChrome() left;
    // one chromeChanged covers both properties.
    m_fullScreen = !m_fullScreen;
    m_showChrome = !m_fullScreen;
    emit chromeChanged();
}
