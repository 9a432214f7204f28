#include "reader/readercore.h"

#include "texts/applocalizations.h"
#include "library/bookfilename.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "platform/filecopy.h"
#include "reader/pageimageprovider.h"
#include "reader/externallauncher.h"
#include "reader/pagenumberinput.h"
#include "reader/pagerenderservice.h"
#include "reader/readerkeys.h"
#include "reader/readerlog.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QQmlEngine>

#include <cmath>

namespace {

QString &shareProgramName()
{
    static QString program = QStringLiteral("xdg-email");
    return program;
}

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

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

ReaderCore::ReaderCore(QObject *parent)
    : QObject(parent)
{
}

ReaderCore::~ReaderCore() = default;

void ReaderCore::setRouteArgs(const QVariantMap &args)
{
    m_routeArgs = args;
    readRouteArgs(args);
    emit routeArgsChanged();
}

void ReaderCore::setRightToLeft(bool rtl)
{
    if (m_rightToLeft == rtl)
        return;
    m_rightToLeft = rtl;
    emit stateChanged();
}

QString ReaderCore::documentId() const
{
    return m_pages && m_pagesCount > 0 ? m_pages->id() : QString();
}

QVariantList ReaderCore::sheetEntries() const
{
    const QString pageOf = AppLocalizations::pageOf(m_currentPage + 1, m_pagesCount);
    QVariantList entries;
    entries << entry(QStringLiteral("action"), QStringLiteral("savePage"), QStringLiteral("bookmark"),
                     QStringLiteral("savePage"));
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
                     m_swipeHorizontal ? QStringLiteral("swapVert") : QStringLiteral("swapHoriz"),
                     m_swipeHorizontal ? QStringLiteral("tapForVerticalScroll")
                                       : QStringLiteral("tapForHorizontalScroll"))
            << entry(QStringLiteral("toggle"), QStringLiteral("toggleOrder"), QStringLiteral("leftRight"),
                     orderToggleKey(), AppLocalizations::text(QStringLiteral("landscapeSwipeHint")))
            << entry(QStringLiteral("toggle"), QStringLiteral("toggleDark"),
                     m_forceDark ? QStringLiteral("moon") : QStringLiteral("sun"),
                     m_forceDark ? QStringLiteral("tapForLightMode") : QStringLiteral("tapForDarkMode"))
            << entry(QStringLiteral("gap"));
    return entries;
}

void ReaderCore::start()
{
    if (m_started)
        return;
    m_started = true;
    PageImageProvider::installOn(qmlEngine(this));
    loadPrefs();
    openDocument();
}

void ReaderCore::loadPrefs()
{
    QString error;
    Box *settings = BoxStore::instance().openBox(settingsBox, &error);
    if (!settings) {
        qCWarning(lcReader) << "reader preferences unavailable:" << error;
        return;
    }
    auto read = [settings](const QString &key, bool &field) {
        const QVariant value = settings->get(key);
        if (value.typeId() == QMetaType::Bool)
            field = value.toBool();
    };
    read(swipeHorizontalKey, m_swipeHorizontal);
    read(arabicLtrKey, m_arabicLTR);
    read(forceDarkKey, m_forceDark);
    emit stateChanged();
}

void ReaderCore::savePrefs()
{
    QString error;
    Box *settings = BoxStore::instance().openBox(settingsBox, &error);
    const bool ok = settings && settings->putAll({{swipeHorizontalKey, m_swipeHorizontal},
                                                   {arabicLtrKey, m_arabicLTR},
                                                   {forceDarkKey, m_forceDark}},
                                                  &error);
    if (!ok)
        qCWarning(lcReader) << "reader preferences not saved:" << error;
}

std::optional<qint64> ReaderCore::loadBookmark() const
{
    QString error;
    Box *bookmarks = BoxStore::instance().openBox(bookmarksBox, &error);
    if (!bookmarks) {
        qCWarning(lcReader) << "reading positions unavailable:" << error;
        return std::nullopt;
    }
    const QVariant value = bookmarks->get(bookmarkKey());
    if (!isInteger(value))
        return std::nullopt;
    return value.toLongLong();
}

void ReaderCore::saveBookmark()
{
    QString error;
    Box *bookmarks = BoxStore::instance().openBox(bookmarksBox, &error);
    if (!bookmarks || !bookmarks->put(bookmarkKey(), qint64(m_currentPage), &error)) {
        qCWarning(lcReader) << "reading position not saved:" << error;
        return;
    }
    emitSnack(QStringLiteral("pageSaved"));
}

void ReaderCore::setError(const QString &error)
{
    m_error = error;
    emit stateChanged();
}

void ReaderCore::setFetchProgress(double progress)
{
    m_fetchProgress = progress;
    emit stateChanged();
}

void ReaderCore::emitSnack(const QString &key, bool success)
{
    emit snack(AppLocalizations::text(key), success);
}

void ReaderCore::openPdf(const QString &path)
{
    m_pages = PageRenderService::create();
    connect(m_pages.get(), &PageRenderService::opened, this, &ReaderCore::onOpened);
    connect(m_pages.get(), &PageRenderService::pageSizesChanged, this, [this] {
        ++m_layoutRevision;
        emit stateChanged();
    });
    connect(m_pages.get(), &PageRenderService::openFailed, this, [this](const QString &why) {
        qCWarning(lcReader) << "document error:" << why;
        setError(AppLocalizations::text(QStringLiteral("failedToOpenFile")));
    });
    m_pages->open(path);
}

void ReaderCore::onOpened(int pageCount)
{
    m_pagesCount = pageCount;
    m_currentPage = std::clamp(m_currentPage, 0, std::max(m_pagesCount - 1, 0));
    emit stateChanged();
    jumpToBookmarkIfAny();
}

void ReaderCore::jumpToBookmarkIfAny()
{
    const std::optional<qint64> index = loadBookmark();
    if (!index || m_pagesCount <= 0)
        return;
    // A position saved for a longer edition of the file lands on the last page.
    const int target = int(std::clamp<qint64>(*index + 1, 1, m_pagesCount));
    requestPage(target - 1, bookmarkAnimationMs);
}

QString ReaderCore::pageSource(int index, double logicalWidth, double devicePixelRatio, bool dark) const
{
    if (!m_pages || m_pagesCount <= 0 || index < 0 || index >= m_pagesCount || logicalWidth <= 0)
        return {};
    const int pixels = std::clamp(int(std::ceil(logicalWidth * std::max(devicePixelRatio, 1.0))), 1,
                                  PageRenderService::maxPixelWidth);
    return PageImageProvider::sourceFor(m_pages->id(), index, pixels, dark);
}

double ReaderCore::pageAspect(int index) const
{
    constexpr double a4 = 297.0 / 210.0;
    if (!m_pages)
        return a4;
    const QList<QSizeF> sizes = m_pages->pagePointSizes();
    if (index < 0 || index >= sizes.size() || sizes.at(index).width() <= 0)
        return a4;
    return sizes.at(index).height() / sizes.at(index).width();
}

void ReaderCore::pageShown(int pageNumber)
{
    const int page = std::clamp(pageNumber - 1, 0, std::max(m_pagesCount - 1, 0));
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    emit stateChanged();
}

void ReaderCore::requestPage(int index, int durationMs)
{
    m_currentPage = std::clamp(index, 0, std::max(m_pagesCount - 1, 0));
    emit stateChanged();
    emit pageRequested(m_currentPage, durationMs);
}

void ReaderCore::toggleChrome()
{
    m_showChrome = !m_showChrome;
    emit stateChanged();
}

void ReaderCore::previousPage()
{
    if (canGoPrevious())
        requestPage(m_currentPage - 1, pageAnimationMs());
}

void ReaderCore::nextPage()
{
    if (canGoNext())
        requestPage(m_currentPage + 1, pageAnimationMs());
}

bool ReaderCore::goToPage(const QString &text)
{
    if (m_pagesCount <= 0)
        return false;
    const std::optional<int> index = PageNumberInput::pageIndexFor(text, m_pagesCount);
    if (!index)
        return false;
    requestPage(*index, bookmarkAnimationMs);
    return true;
}

void ReaderCore::activate(const QString &action)
{
    if (action == QLatin1String("savePage"))
        saveBookmark();
    else if (action == QLatin1String("share"))
        share();
    else if (action == QLatin1String("openInBrowser") && isOnline())
        openInBrowser();
    else if (action == QLatin1String("addToMyLibrary") && isOnline())
        addToLibrary();
    else if (action == QLatin1String("toggleSwipe"))
        toggleSwipeHorizontal();
    else if (action == QLatin1String("toggleOrder"))
        toggleArabicLTR();
    else if (action == QLatin1String("toggleDark"))
        toggleForceDark();
    else
        qCWarning(lcReader) << "no such sheet entry:" << action;
}

void ReaderCore::toggleSwipeHorizontal()
{
    m_swipeHorizontal = !m_swipeHorizontal;
    emit stateChanged();
    savePrefs();
}

void ReaderCore::toggleArabicLTR()
{
    m_arabicLTR = !m_arabicLTR;
    emit stateChanged();
    savePrefs();
}

void ReaderCore::toggleForceDark()
{
    m_forceDark = !m_forceDark;
    emit stateChanged();
    savePrefs();
}

QString ReaderCore::beginSaveCopy()
{
    const QString file = readerFile();
    if (file.isEmpty())
        return {};
    m_copySource = file;
    m_copyName = BookFileName::fromTitle(m_title);
    // The file is checked before the dialog, so a vanished file fails at once.
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        qCWarning(lcReader) << "save copy: cannot read" << file;
        emitSnack(QStringLiteral("failedToSave"));
        return {};
    }
    return m_copyName;
}

void ReaderCore::saveCopyCancelled()
{
    emitSnack(QStringLiteral("cancelled"));
}

bool ReaderCore::saveCopyTo(const QUrl &file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.path();
    if (path.isEmpty())
        return false;
    writeCopy(path);
    return true;
}

void ReaderCore::saveCopyToFolder(const QUrl &folder)
{
    const QString dir = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    if (dir.isEmpty()) {
        saveCopyCancelled();
        return;
    }
    writeCopy(QDir(dir).filePath(m_copyName));
}

bool ReaderCore::writeCopy(const QString &target)
{
    QString error;
    if (m_copySource.isEmpty() || !FileCopy::copyReplacing(m_copySource, target, &error)) {
        qCWarning(lcReader) << "save copy failed:" << error;
        emitSnack(QStringLiteral("failedToSave"));
        return false;
    }
    emit snack(AppLocalizations::savedIn(QDir::toNativeSeparators(target)), false);
    return true;
}

void ReaderCore::setShareProgram(const QString &program)
{
    shareProgramName() = program;
}

QString ReaderCore::shareProgram()
{
    return shareProgramName();
}

void ReaderCore::share()
{
    const QString file = readerFile();
    if (file.isEmpty())
        return;
    // An argument list, never a shell line: the title and the path are passed as they are.
    const QStringList arguments{QStringLiteral("--subject"), m_title, QStringLiteral("--attach"), file};
    // Without a mail program the helper fails: the user is told rather than left waiting.
    ExternalLauncher::run(shareProgram(), arguments, this, [this] { emitSnack(QStringLiteral("shareFailed")); });
}

bool ReaderCore::handleKey(int key, int modifiers)
{
    using ReaderKeys::Action;
    // Escape first leaves full screen; only then does it mean Back.
    if (key == Qt::Key_Escape && (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier && m_fullScreen) {
        toggleFullScreen();
        return true;
    }
    const Action action = ReaderKeys::actionFor(key, Qt::KeyboardModifiers(modifiers), m_swipeHorizontal, pagesRightToLeft());
    if (ReaderKeys::isScroll(action)) {
        static const char *const moves[] = {"viewForward", "viewBack", "lineForward", "lineBack", "panLeft", "panRight"};
        if (m_pagesCount > 0)
            emit scrollRequested(QLatin1String(moves[int(action) - int(Action::ViewForward)]));
        return true;
    }
    switch (action) {
    case Action::None: return false;
    case Action::Next: nextPage(); return true;
    case Action::Previous: previousPage(); return true;
    case Action::First:
        if (m_pagesCount > 0)
            requestPage(0, 0);
        return true;
    case Action::Last:
        if (m_pagesCount > 0)
            requestPage(m_pagesCount - 1, 0);
        return true;
    case Action::GoToPage:
        if (canOpenGoToPage())
            emit goToPageDialogRequested();
        return true;
    case Action::ZoomIn: zoomIn(); return true;
    case Action::ZoomOut: zoomOut(); return true;
    case Action::ZoomReset: resetZoom(); return true;
    case Action::FullScreen: toggleFullScreen(); return true;
    default: return false;
    }
}

void ReaderCore::setZoom(double zoom)
{
    zoom = std::clamp(zoom, minZoom, maxZoom);
    // Close to fit-to-width counts as fit-to-width, so steps come back to it exactly.
    if (std::abs(zoom - 1.0) < 0.01)
        zoom = 1.0;
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    emit stateChanged();
}

void ReaderCore::zoomIn()
{
    setZoom(m_zoom * 1.25);
}

void ReaderCore::zoomOut()
{
    setZoom(m_zoom / 1.25);
}

void ReaderCore::resetZoom()
{
    setZoom(1.0);
}

void ReaderCore::zoomByWheel(int angleDelta)
{
    // One notch (120) is one step; touchpads send smaller deltas.
    setZoom(m_zoom * std::pow(1.25, angleDelta / 120.0));
}

void ReaderCore::toggleFullScreen()
{
    m_fullScreen = !m_fullScreen;
    m_showChrome = !m_fullScreen;
    emit stateChanged();
}
