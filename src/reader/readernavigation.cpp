/*
 * Holds the page count, current page, zoom and link history, and turns requests from QML into
 * signals for the page view. Every page change goes through setCurrentPage, which clamps and emits
 * only on a real change. requestPage then emits pageRequested even for the page already current,
 * so the view moves anyway.
 */
#include "reader/readernavigation.h"

#include "reader/pagenumberinput.h"

#include <algorithm>
#include <cmath>

ReaderNavigation::ReaderNavigation(QObject *parent)
    : QObject(parent)
{
}

void ReaderNavigation::setPagesCount(int count)
{
    // A negative count reads as an empty book, and setting the current page again clamps it into
    // the new range.
    m_pagesCount = std::max(count, 0);
    emit pagesCountChanged();
    emit boundsChanged();
    setCurrentPage(m_currentPage);
}

void ReaderNavigation::setCurrentPage(int index)
{
    // Example: with 10 pages, 12 becomes 9 and -3 becomes 0; with no pages every index becomes 0.
    index = std::clamp(index, 0, std::max(m_pagesCount - 1, 0));
    if (index == m_currentPage)
        return;
    m_currentPage = index;
    emit currentPageChanged();
    emit boundsChanged();
}

void ReaderNavigation::pageShown(int pageNumber)
{
    setCurrentPage(pageNumber - 1);
}

void ReaderNavigation::requestPage(int index, int durationMs)
{
    setCurrentPage(index);
    emit pageRequested(m_currentPage, durationMs);
}

void ReaderNavigation::jumpTo(int index, double xFraction, double yFraction, bool remember)
{
    // Unlike requestPage, an index outside the book is dropped rather than clamped, and nothing is
    // remembered for it.
    if (m_pagesCount <= 0 || index < 0 || index >= m_pagesCount)
        return;
    if (remember) {
        m_history.append(m_currentPage);
        emit historyChanged();
    }
    setCurrentPage(index);
    emit pointRequested(index, std::clamp(xFraction, 0.0, 1.0), std::clamp(yFraction, 0.0, 1.0));
}

bool ReaderNavigation::goBack()
{
    if (m_history.isEmpty())
        return false;
    const int page = m_history.takeLast();
    emit historyChanged();
    requestPage(page, 0);
    return true;
}

void ReaderNavigation::previousPage()
{
    if (canGoPrevious())
        requestPage(m_currentPage - 1, m_turnMs);
}

void ReaderNavigation::nextPage()
{
    if (canGoNext())
        requestPage(m_currentPage + 1, m_turnMs);
}

void ReaderNavigation::firstPage()
{
    if (m_pagesCount > 0)
        requestPage(0, 0);
}

void ReaderNavigation::lastPage()
{
    if (m_pagesCount > 0)
        requestPage(m_pagesCount - 1, 0);
}

bool ReaderNavigation::goToPage(const QString &text)
{
    if (m_pagesCount <= 0)
        return false;
    const std::optional<int> index = PageNumberInput::pageIndexFor(text, m_pagesCount);
    if (!index)
        return false;
    requestPage(*index, jumpAnimationMs);
    return true;
}

void ReaderNavigation::setZoom(double zoom)
{
    // Example: 4.5 zoomed in gives 5.625, kept at 5; 0.995 counts as the fit and becomes 1.
    zoom = std::clamp(zoom, minZoom, maxZoom);
    // Close to the fit counts as the fit, so steps come back to it exactly.
    if (std::abs(zoom - 1.0) < 0.01)
        zoom = 1.0;
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    emit zoomChanged();
}

void ReaderNavigation::zoomIn()
{
    setZoom(m_zoom * 1.25);
}

void ReaderNavigation::zoomOut()
{
    setZoom(m_zoom / 1.25);
}

void ReaderNavigation::resetZoom()
{
    setZoom(1.0);
}

// Two notches (240) multiply by 1.5625 and one notch back (-120) divides by 1.25; a touchpad's 60
// multiplies by about 1.118.
void ReaderNavigation::zoomByWheel(int angleDelta)
{
    // One notch (120) is one step; touchpads send smaller deltas.
    setZoom(m_zoom * std::pow(1.25, angleDelta / 120.0));
}
