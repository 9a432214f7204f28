#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Where the reader is in the book and how large the pages are drawn: the page count, the page
// shown (0-based; kept within the book), turns to a page, the go-to-page input, the zoom within
// the zoom mode (1 fits the page to the mode) and the way back after a link (Alt+Left). The
// page view reports the page it shows with pageShown() and moves when pageRequested comes.
class ReaderNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each reader owns its navigation")
    Q_PROPERTY(int pagesCount READ pagesCount NOTIFY pagesCountChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY boundsChanged)
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY boundsChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY historyChanged)
public:
    static constexpr double minZoom = 0.25;
    static constexpr double maxZoom = 5.0;
    static constexpr int jumpAnimationMs = 500;

    explicit ReaderNavigation(QObject *parent = nullptr);

    int pagesCount() const { return m_pagesCount; }
    void setPagesCount(int count);
    int currentPage() const { return m_currentPage; }
    bool canGoPrevious() const { return m_currentPage >= 1; }
    bool canGoNext() const { return m_currentPage + 1 < m_pagesCount; }
    double zoom() const { return m_zoom; }
    bool canGoBack() const { return !m_history.isEmpty(); }

    // The page view shows the page with this 1-based number.
    Q_INVOKABLE void pageShown(int pageNumber);
    // Moves the view to a 0-based page (clamped) over `durationMs` (0: at once).
    void requestPage(int index, int durationMs);
    // Shows a 0-based page at once (a thumbnail's click).
    Q_INVOKABLE void showPage(int index) { requestPage(index, 0); }
    // Moves to a point of a page (a link's target, a search hit): x and y as parts of the
    // page's width and height. The page left is remembered for goBack().
    Q_INVOKABLE void jumpTo(int index, double xFraction, double yFraction, bool remember);
    Q_INVOKABLE bool goBack();
    void setTurnMs(int ms) { m_turnMs = ms; }
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void firstPage();
    Q_INVOKABLE void lastPage();
    // The go-to-page dialog's "Go": true when the text named a page and the view moves there.
    Q_INVOKABLE bool goToPage(const QString &text);
    Q_INVOKABLE bool canOpenGoToPage() const { return m_pagesCount > 0; }

    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void resetZoom();
    Q_INVOKABLE void zoomByWheel(int angleDelta);

signals:
    void pagesCountChanged();
    void currentPageChanged();
    // The page shown or the page count changed.
    void boundsChanged();
    void zoomChanged();
    void historyChanged();
    // Move the page view to this 0-based page over this many milliseconds (0: at once).
    void pageRequested(int index, int durationMs);
    // Bring this point of a page into view.
    void pointRequested(int index, double xFraction, double yFraction);

private:
    void setZoom(double zoom);
    void setCurrentPage(int index);

    int m_pagesCount = 0;
    int m_currentPage = 0;
    int m_turnMs = 300;
    double m_zoom = 1.0;
    QList<int> m_history;
};
