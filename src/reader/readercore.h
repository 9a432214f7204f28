#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class BookFinder;
class FirstPagePreview;
class PageRenderService;
class ReaderContents;
class ReaderLinks;
class TextSelection;
Q_MOC_INCLUDE("reader/bookfinder.h")
Q_MOC_INCLUDE("reader/readerbookmarks.h")
Q_MOC_INCLUDE("reader/readercontents.h")
Q_MOC_INCLUDE("reader/readerfileactions.h")
Q_MOC_INCLUDE("reader/readerlinks.h")
Q_MOC_INCLUDE("reader/readernavigation.h")
Q_MOC_INCLUDE("reader/readerpreferences.h")
Q_MOC_INCLUDE("reader/textselection.h")
class BoxStore;
class DownloadManager;
class ReaderBookmarks;
class ReaderFileActions;
class ReaderNavigation;
class ReaderPreferences;

// What both PDF readers share, composed of small parts with properties of their own:
// `preferences` (kept in the `settings` box, shared by both readers), `bookmarks` (the reading
// positions of this book), `navigation` (the page shown, page turns, zoom, the way back after a
// link) and `files` (save copy, share, web links); and for reading tools `finder` (find in the
// book), `contents` (the outline), `links` and `selection` (select and copy). The core itself holds the document's life
// (opening, the error text, the page renderer), the chrome, the actions sheet and the keys.
// The online and the local reader say where the document comes from, their bookmark key and
// the few values that differ.
//
// QML sets `routeArgs` and `rightToLeft`, calls start(), shows the pages of `documentId`
// through pageSource(), reports the page it shows to navigation.pageShown(), and moves its page
// view when navigation.pageRequested is emitted.
class ReaderCore : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the online and the local reader build on it")
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(ReaderPreferences *preferences READ preferences CONSTANT)
    Q_PROPERTY(ReaderBookmarks *bookmarks READ bookmarks CONSTANT)
    Q_PROPERTY(ReaderNavigation *navigation READ navigation CONSTANT)
    Q_PROPERTY(ReaderFileActions *files READ files CONSTANT)
    Q_PROPERTY(BookFinder *finder READ finder CONSTANT)
    Q_PROPERTY(ReaderContents *contents READ contents CONSTANT)
    Q_PROPERTY(ReaderLinks *links READ links CONSTANT)
    Q_PROPERTY(TextSelection *selection READ selection CONSTANT)

    Q_PROPERTY(QVariantMap routeArgs READ routeArgs WRITE setRouteArgs NOTIFY routeArgsChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY directionChanged)
    Q_PROPERTY(QString title READ title NOTIFY routeArgsChanged)
    Q_PROPERTY(QString error READ error NOTIFY documentChanged)
    Q_PROPERTY(bool documentOpen READ documentOpen NOTIFY documentChanged)
    Q_PROPERTY(QString waitingView READ waitingView CONSTANT)
    Q_PROPERTY(double fetchProgress READ fetchProgress NOTIFY fetchProgressChanged)
    // Page 1 can be shown (previewSource) while the book is still arriving.
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    Q_PROPERTY(QString documentId READ documentId NOTIFY documentChanged)
    Q_PROPERTY(int pageAnimationMs READ pageAnimationMs CONSTANT)
    Q_PROPERTY(bool reversed READ reversed NOTIFY directionChanged)
    Q_PROPERTY(bool pagesRightToLeft READ pagesRightToLeft NOTIFY directionChanged)
    Q_PROPERTY(bool showChrome READ showChrome NOTIFY chromeChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY chromeChanged)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY documentChanged)
    Q_PROPERTY(QVariantList sheetEntries READ sheetEntries NOTIFY sheetEntriesChanged)
    // Grows when the page sizes become known, so that views read pageAspect() again.
    Q_PROPERTY(int layoutRevision READ layoutRevision NOTIFY layoutRevisionChanged)

public:
    ~ReaderCore() override;

    // The library the reader keeps its preferences and reading positions in (the store) and
    // adds its book to (the download manager's records and folder). A reader QML makes takes
    // those of its engine.
    void useLibrary(BoxStore *store, DownloadManager *downloads = nullptr);
    void classBegin() override;
    void componentComplete() override {}

    ReaderPreferences *preferences() const { return m_preferences; }
    ReaderBookmarks *bookmarks() const { return m_bookmarks; }
    ReaderNavigation *navigation() const { return m_navigation; }
    ReaderFileActions *files() const { return m_files; }
    BookFinder *finder() const { return m_finder; }
    ReaderContents *contents() const { return m_contents; }
    ReaderLinks *links() const { return m_links; }
    TextSelection *selection() const { return m_selection; }

    QVariantMap routeArgs() const { return m_routeArgs; }
    void setRouteArgs(const QVariantMap &args);
    bool rightToLeft() const { return m_rightToLeft; }
    void setRightToLeft(bool rtl);

    QString title() const { return m_title; }
    QString error() const { return m_error; }
    bool documentOpen() const;
    virtual QString waitingView() const = 0;
    double fetchProgress() const { return m_fetchProgress; }
    bool hasPreview() const;
    QString documentId() const;
    virtual int pageAnimationMs() const = 0;
    // The page view runs against the interface's direction exactly while horizontal with
    // pdfArabicLTR set; a vertical view is never reversed.
    bool reversed() const;
    // Where the next page lies while horizontal: to the left (true) or to the right.
    bool pagesRightToLeft() const;
    bool showChrome() const { return m_showChrome; }
    bool fullScreen() const { return m_fullScreen; }
    virtual QString bookmarkKey() const = 0;
    bool hasFile() const { return !readerFile().isEmpty(); }
    QVariantList sheetEntries() const;
    int layoutRevision() const { return m_layoutRevision; }
    // The page renderer of the open document (none before).
    std::shared_ptr<PageRenderService> pages() const { return m_pages; }

    // Loads the preferences, then opens the document.
    Q_INVOKABLE void start();

    // Image source of a page shown `logicalWidth` wide on a screen of `devicePixelRatio`.
    // Above PageTiles::wholePageMaxPixels the whole page stays at that width and its part in
    // view comes from pageTile().
    Q_INVOKABLE QString pageSource(int index, double logicalWidth, double devicePixelRatio, bool dark) const;
    // The image of page 1 while the book arrives; "" when there is none.
    Q_INVOKABLE QString previewSource(double logicalWidth, double devicePixelRatio, bool dark) const;
    // Tile slots a view of `viewSize` (logical) needs over a page shown `logicalWidth` wide: 0
    // while the page is rendered whole.
    Q_INVOKABLE int pageTileSlots(double logicalWidth, double devicePixelRatio, QSizeF viewSize) const;
    // What tile slot `slot` shows of a page whose part `seen` (logical, in the page's
    // coordinates) is in view: {source, x, y, width, height} in logical pixels of the page, or
    // an empty source.
    Q_INVOKABLE QVariantMap pageTile(int index, double logicalWidth, double devicePixelRatio, bool dark,
                                     QSizeF viewSize, QRectF seen, int slot) const;
    // Height over width of a page (A4 until the document says otherwise).
    Q_INVOKABLE double pageAspect(int index) const;
    // Width of a page in points (1/72 inch), for the zoom shown as a percentage of real size.
    Q_INVOKABLE double pagePointWidth(int index) const;

    Q_INVOKABLE void toggleChrome();
    // The actions sheet. Action entries other than the two dialogs run here.
    Q_INVOKABLE void activate(const QString &action);
    virtual void openInBrowser() {}
    virtual void addToLibrary() {}

    // Keys. handleKey answers whether the key was used.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    Q_INVOKABLE void toggleFullScreen();

signals:
    void routeArgsChanged();
    void directionChanged();
    void documentChanged();
    void fetchProgressChanged();
    void previewChanged();
    void chromeChanged();
    void sheetEntriesChanged();
    void layoutRevisionChanged();
    // A short message for the snack bar; `success` adds the green check mark.
    void snack(const QString &text, bool success);
    // Ctrl + G: open the go-to-page dialog.
    void goToPageDialogRequested();
    // A reading key that moves the view: "viewForward", "viewBack", "lineForward", "lineBack",
    // "panLeft" or "panRight". The view scrolls within the page and turns it at the page's edge.
    void scrollRequested(const QString &move);

protected:
    explicit ReaderCore(QObject *parent = nullptr);

    virtual void readRouteArgs(const QVariantMap &args) = 0;
    virtual void openDocument() = 0;
    // The file that save copy and share use; "" while there is none.
    virtual QString readerFile() const = 0;
    virtual bool isOnline() const = 0;
    // The title key of the order toggle for the current pdfArabicLTR.
    virtual QString orderToggleKey() const = 0;

    void setTitle(const QString &title);
    void setError(const QString &error);
    void setFetchProgress(double progress);
    // The reader's file changed (save copy and share follow it).
    void fileChanged();
    // Opens the file in the page renderer; the page count and the bookmark follow.
    void openPdf(const QString &path);
    void emitSnack(const QString &key, bool success = false);
    // Shows page 1 from `preview` once it is ready, until the document opens or fails.
    void showPreview(std::shared_ptr<FirstPagePreview> preview);
    // True when the book will open on its first page (no saved or last-shown position past it).
    bool opensOnFirstPage() const;
    DownloadManager *downloads() const;

private:
    void dropPreview();
    void jumpToBookmarkIfAny();
    void onOpened(int pageCount);

    QPointer<DownloadManager> m_downloads;
    ReaderPreferences *m_preferences;
    ReaderBookmarks *m_bookmarks;
    ReaderNavigation *m_navigation;
    ReaderFileActions *m_files;
    BookFinder *m_finder;
    ReaderContents *m_contents;
    ReaderLinks *m_links;
    TextSelection *m_selection;

    QVariantMap m_routeArgs;
    QString m_title = QStringLiteral("PDF");
    QString m_error;
    bool m_rightToLeft = true;
    double m_fetchProgress = -1;
    std::shared_ptr<PageRenderService> m_pages;
    std::shared_ptr<FirstPagePreview> m_preview;
    bool m_showChrome = true;
    bool m_fullScreen = false;
    int m_layoutRevision = 0;
    bool m_started = false;
};
