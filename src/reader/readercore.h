#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class PageRenderService;

// The state both PDF readers share: the three reader preferences (kept in the
// `settings` box, shared by both readers), the reading position under the
// reader's bookmark key (the `bookmarks` box), the page shown and its bounds,
// the page bar, the go-to-page input, the actions sheet's entries, zoom and
// keys, save copy and share. The online and the local reader say where the
// document comes from, their bookmark key and the few values that differ.
//
// QML sets `routeArgs` and `rightToLeft`, calls start(), shows the pages of
// `documentId` through pageSource(), reports the page it shows with
// pageShown(), and moves its page view when pageRequested is emitted.
class ReaderCore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the online and the local reader build on it")

    Q_PROPERTY(QVariantMap routeArgs READ routeArgs WRITE setRouteArgs NOTIFY routeArgsChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY routeArgsChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool documentOpen READ documentOpen NOTIFY stateChanged)
    Q_PROPERTY(QString waitingView READ waitingView CONSTANT)
    Q_PROPERTY(double fetchProgress READ fetchProgress NOTIFY stateChanged)
    Q_PROPERTY(QString documentId READ documentId NOTIFY stateChanged)
    Q_PROPERTY(int pagesCount READ pagesCount NOTIFY stateChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY stateChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY stateChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY stateChanged)
    Q_PROPERTY(int pageAnimationMs READ pageAnimationMs CONSTANT)
    Q_PROPERTY(bool swipeHorizontal READ swipeHorizontal NOTIFY stateChanged)
    Q_PROPERTY(bool arabicLTR READ arabicLTR NOTIFY stateChanged)
    Q_PROPERTY(bool forceDark READ forceDark NOTIFY stateChanged)
    Q_PROPERTY(bool reversed READ reversed NOTIFY stateChanged)
    Q_PROPERTY(bool pagesRightToLeft READ pagesRightToLeft NOTIFY stateChanged)
    Q_PROPERTY(bool showChrome READ showChrome NOTIFY stateChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY stateChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY stateChanged)
    Q_PROPERTY(QString bookmarkKey READ bookmarkKey NOTIFY routeArgsChanged)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY stateChanged)
    Q_PROPERTY(QVariantList sheetEntries READ sheetEntries NOTIFY stateChanged)
    // Grows when the page sizes become known, so that views read pageAspect() again.
    Q_PROPERTY(int layoutRevision READ layoutRevision NOTIFY stateChanged)

public:
    static inline const QString settingsBox = QStringLiteral("settings");
    static inline const QString bookmarksBox = QStringLiteral("bookmarks");
    static inline const QString swipeHorizontalKey = QStringLiteral("pdfSwipeHorizontal");
    static inline const QString arabicLtrKey = QStringLiteral("pdfArabicLTR");
    static inline const QString forceDarkKey = QStringLiteral("pdfForceDark");
    static constexpr int bookmarkAnimationMs = 500;
    static constexpr double minZoom = 0.25;
    static constexpr double maxZoom = 5.0;

    ~ReaderCore() override;

    QVariantMap routeArgs() const { return m_routeArgs; }
    void setRouteArgs(const QVariantMap &args);
    bool rightToLeft() const { return m_rightToLeft; }
    void setRightToLeft(bool rtl);

    QString title() const { return m_title; }
    QString error() const { return m_error; }
    bool documentOpen() const { return m_pagesCount > 0; }
    virtual QString waitingView() const = 0;
    double fetchProgress() const { return m_fetchProgress; }
    QString documentId() const;
    int pagesCount() const { return m_pagesCount; }
    int currentPage() const { return m_currentPage; }
    bool canGoPrevious() const { return m_currentPage >= 1; }
    bool canGoNext() const { return m_currentPage + 1 < m_pagesCount; }
    virtual int pageAnimationMs() const = 0;
    bool swipeHorizontal() const { return m_swipeHorizontal; }
    bool arabicLTR() const { return m_arabicLTR; }
    bool forceDark() const { return m_forceDark; }
    // The page view runs against the interface's direction exactly while horizontal with
    // pdfArabicLTR set; a vertical view is never reversed.
    bool reversed() const { return m_arabicLTR && m_swipeHorizontal; }
    // Where the next page lies while horizontal: to the left (true) or to the right.
    bool pagesRightToLeft() const { return m_swipeHorizontal && (m_rightToLeft != reversed()); }
    bool showChrome() const { return m_showChrome; }
    bool fullScreen() const { return m_fullScreen; }
    double zoom() const { return m_zoom; }
    virtual QString bookmarkKey() const = 0;
    bool hasFile() const { return !readerFile().isEmpty(); }
    QVariantList sheetEntries() const;
    int layoutRevision() const { return m_layoutRevision; }

    // Loads the preferences, then opens the document.
    Q_INVOKABLE void start();

    // Image source of a page shown `logicalWidth` wide on a screen of `devicePixelRatio`.
    Q_INVOKABLE QString pageSource(int index, double logicalWidth, double devicePixelRatio, bool dark) const;
    // Height over width of a page (A4 until the document says otherwise).
    Q_INVOKABLE double pageAspect(int index) const;

    // The page view shows the page with this 1-based number.
    Q_INVOKABLE void pageShown(int pageNumber);
    Q_INVOKABLE void toggleChrome();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // The go-to-page dialog's "Go": true when the text named a page and the view moves there.
    Q_INVOKABLE bool goToPage(const QString &text);
    Q_INVOKABLE bool canOpenGoToPage() const { return m_pagesCount > 0; }

    // The actions sheet. Action entries other than the two dialogs run here.
    Q_INVOKABLE void activate(const QString &action);
    Q_INVOKABLE void saveBookmark();
    Q_INVOKABLE void toggleSwipeHorizontal();
    Q_INVOKABLE void toggleArabicLTR();
    Q_INVOKABLE void toggleForceDark();

    // Save copy: the suggested file name, or "" when there is nothing to save (no file yet, or
    // the file cannot be read: then "Failed to save:" is shown).
    Q_INVOKABLE QString beginSaveCopy();
    Q_INVOKABLE void saveCopyCancelled();
    // A file chosen in the save dialog. False when its path is empty: the folder chooser is next.
    Q_INVOKABLE bool saveCopyTo(const QUrl &file);
    // A folder chosen in the folder chooser (an empty URL: none chosen).
    Q_INVOKABLE void saveCopyToFolder(const QUrl &folder);
    // Hands the reader's file and the title to the desktop's mail composer.
    Q_INVOKABLE void share();
    virtual void openInBrowser() {}
    virtual void addToLibrary() {}

    // Keys and zoom. handleKey answers whether the key was used.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void resetZoom();
    Q_INVOKABLE void zoomByWheel(int angleDelta);
    Q_INVOKABLE void toggleFullScreen();

    // The program that share() starts (tests point it at a recorder).
    static void setShareProgram(const QString &program);
    static QString shareProgram();

signals:
    void routeArgsChanged();
    void stateChanged();
    // A short message for the snack bar; `success` adds the green check mark.
    void snack(const QString &text, bool success);
    // Move the page view to this 0-based page over this many milliseconds (0: at once).
    void pageRequested(int index, int durationMs);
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

    void setTitle(const QString &title) { m_title = title; }
    void setError(const QString &error);
    void setFetchProgress(double progress);
    // Opens the file in the page renderer; the page count and the bookmark follow.
    void openPdf(const QString &path);
    void emitSnack(const QString &key, bool success = false);

private:
    void loadPrefs();
    void savePrefs();
    std::optional<qint64> loadBookmark() const;
    void jumpToBookmarkIfAny();
    void requestPage(int index, int durationMs);
    void setZoom(double zoom);
    bool writeCopy(const QString &target);
    void onOpened(int pageCount);

    QVariantMap m_routeArgs;
    QString m_title = QStringLiteral("PDF");
    QString m_error;
    bool m_rightToLeft = true;
    double m_fetchProgress = -1;
    std::shared_ptr<PageRenderService> m_pages;
    int m_pagesCount = 0;
    int m_currentPage = 0;
    bool m_swipeHorizontal = false;
    bool m_arabicLTR = true;
    bool m_forceDark = false;
    bool m_showChrome = true;
    bool m_fullScreen = false;
    double m_zoom = 1.0;
    int m_layoutRevision = 0;
    bool m_started = false;
    QString m_copySource;
    QString m_copyName;
};
