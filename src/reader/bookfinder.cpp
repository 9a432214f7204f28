#include "reader/bookfinder.h"

#include "reader/pagetextsource.h"
#include "reader/queuedtoowner.h"
#include "texts/applocalizations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <climits>

namespace {

// Marks per page: enough for any real search; a one-letter query on a dense page stops here.
constexpr int maxMarksPerPage = 400;
// The time the engine may spend on one question beyond its first page: a page to be shown waits
// at most about that long behind a search.
constexpr int questionMilliseconds = 30;
// Pages asked for in one question: about as many as the engine reads in that time, so that with
// two questions out the second takes the pages right after the first's and both stay near the
// page shown. It follows the answers between these bounds.
constexpr int minPagesPerQuestion = 2;
constexpr int maxPagesPerQuestion = 32;
constexpr int firstPagesPerQuestion = 8;

} // namespace

BookFinder::BookFinder(QObject *parent)
    : QObject(parent)
{
}

BookFinder::~BookFinder() = default;

void BookFinder::setSource(std::shared_ptr<PageTextSource> source)
{
    m_source = std::move(source);
    ++m_generation;
    m_pages = QList<PageState>(m_source ? m_source->pageCount() : 0);
    m_pagesRead = 0;
    m_questionsOut = 0;
    m_pagesPerQuestion = firstPagesPerQuestion;
    m_currentPage = -1;
    m_currentIndex = -1;
    m_pendingMove = 0;
    if (m_open)
        readNext();
    emit resultsChanged();
    ++m_marksRevision;
    emit marksChanged();
}

void BookFinder::openBar()
{
    if (!m_open) {
        m_open = true;
        emit openChanged();
    }
    readNext();
    emit resultsChanged();
}

void BookFinder::closeBar()
{
    if (!m_open)
        return;
    m_open = false;
    m_currentPage = -1;
    m_currentIndex = -1;
    m_pendingMove = 0;
    emit openChanged();
    emit resultsChanged();
    ++m_marksRevision;
    emit marksChanged();
}

void BookFinder::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    m_normalisedQuery = SearchNormalizer::normalise(query);
    emit queryChanged();
    researchAll();
    // Find as you type: the first hit from the page shown.
    if (m_open && !m_normalisedQuery.isEmpty())
        move(+1);
}

void BookFinder::setWholeWord(bool on)
{
    if (on == m_wholeWord)
        return;
    m_wholeWord = on;
    emit queryChanged();
    researchAll();
    if (m_open && !m_normalisedQuery.isEmpty())
        move(+1);
}

int BookFinder::hitCount() const
{
    int count = 0;
    for (const PageState &page : m_pages)
        count += int(page.hits.size());
    return count;
}

int BookFinder::currentHitNumber() const
{
    if (m_currentPage < 0)
        return 0;
    int before = 0;
    for (int i = 0; i < m_currentPage; ++i)
        before += int(m_pages.at(i).hits.size());
    return before + m_currentIndex + 1;
}

bool BookFinder::noSearchableText() const
{
    if (m_pages.isEmpty() || searching())
        return false;
    for (const PageState &page : m_pages) {
        if (!page.normalised.text.trimmed().isEmpty())
            return false;
    }
    return true;
}

QString BookFinder::status() const
{
    if (noSearchableText())
        return AppLocalizations::text(QStringLiteral("findNoText"));
    if (m_normalisedQuery.isEmpty())
        return {};
    const int count = hitCount();
    QString text;
    if (count == 0)
        text = searching() ? QString() : AppLocalizations::text(QStringLiteral("findNoMatches"));
    else if (currentHitNumber() > 0)
        text = AppLocalizations::text(QStringLiteral("findHitOf"))
                   .arg(QString::number(currentHitNumber()), QString::number(count));
    else
        text = AppLocalizations::text(QStringLiteral("findMatches")).arg(QString::number(count));
    if (searching()) {
        const QString pages = AppLocalizations::numberPair(AppLocalizations::text(QStringLiteral("findPagesSearched")),
                                                           m_pagesRead, pageCount());
        text = text.isEmpty() ? pages : text + QStringLiteral(" • ") + pages;
    }
    return text;
}

void BookFinder::readNext()
{
    while (m_source && m_questionsOut < m_source->textReaders() && m_pagesRead < pageCount()) {
        if (!askForTexts())
            return;
    }
}

bool BookFinder::askForTexts()
{
    // The pages nearest the one shown first: from it onwards, wrapping at the end.
    const int count = pageCount();
    const int origin = std::clamp(m_shownPage, 0, count - 1);
    QList<int> pages;
    for (int i = 0; i < count && pages.size() < m_pagesPerQuestion; ++i) {
        const int page = (origin + i) % count;
        if (!m_pages.at(page).read && !m_pages.at(page).asked)
            pages.append(page);
    }
    if (pages.isEmpty())
        return false;
    for (int page : pages)
        m_pages[page].asked = true;
    ++m_questionsOut;
    const quint64 generation = m_generation;
    const QPointer<BookFinder> self(this);
    m_source->requestTexts(pages, questionMilliseconds, [self, generation, pages](PageTexts texts) {
        queuedToOwner(self, [generation, pages, texts = std::move(texts)](BookFinder *finder) {
            finder->onTextsRead(generation, pages, texts);
        });
    });
    return true;
}

void BookFinder::onTextsRead(quint64 generation, const QList<int> &asked, const PageTexts &texts)
{
    if (generation != m_generation)
        return;
    --m_questionsOut;
    // The engine read all it was asked within its time: ask for more at once; else for what it read.
    m_pagesPerQuestion = texts.size() >= asked.size()
        ? std::min(maxPagesPerQuestion, m_pagesPerQuestion * 2)
        : std::clamp(int(texts.size()), minPagesPerQuestion, maxPagesPerQuestion);
    // Pages the answer did not reach are asked for again, in their turn.
    for (int page : asked)
        m_pages[page].asked = false;
    for (const auto &[page, text] : texts) {
        if (page >= 0 && page < pageCount())
            m_pages[page].asked = true;
    }
    // The engine goes on with the next pages while these are put in the normal form elsewhere.
    if (m_open)
        readNext();
    const QPointer<BookFinder> self(this);
    (void)QtConcurrent::run([self, generation, texts] {
        QList<SearchNormalizer::Mapped> normalised;
        normalised.reserve(texts.size());
        // The map back to the page's characters waits until the page holds a hit.
        for (const auto &entry : texts) {
            const QString text = entry.second.value_or(QString());
            normalised.append({SearchNormalizer::normaliseText(text), {}, text.size()});
        }
        queuedToOwner(self, [generation, texts, normalised = std::move(normalised)](BookFinder *finder) {
            finder->onPagesNormalised(generation, texts, normalised);
        });
    });
}

void BookFinder::onPagesNormalised(quint64 generation, const PageTexts &texts,
                                   const QList<SearchNormalizer::Mapped> &normalised)
{
    if (generation != m_generation)
        return;
    bool marks = false;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const int page = texts.at(i).first;
        if (page < 0 || page >= pageCount() || m_pages.at(page).read)
            continue;
        PageState &state = m_pages[page];
        state.read = true;
        state.text = texts.at(i).second;
        state.normalised = normalised.at(i);
        ++m_pagesRead;
        searchPage(page);
        marks = marks || !state.hits.isEmpty();
    }
    if (marks) {
        ++m_marksRevision;
        emit marksChanged();
    }
    if (m_pendingMove != 0)
        move(std::exchange(m_pendingMove, 0));
    emit resultsChanged();
    // Reading pauses while the bar is closed and goes on where it stopped when it opens again.
    if (m_open)
        readNext();
}

void BookFinder::searchPage(int page)
{
    PageState &state = m_pages[page];
    state.hits.clear();
    if (!state.read || m_normalisedQuery.isEmpty())
        return;
    qsizetype at = SearchNormalizer::find(state.normalised.text, m_normalisedQuery, 0, m_wholeWord);
    if (at < 0)
        return;
    // The map back to the page's own characters is made once, for a page that holds a hit.
    if (state.normalised.sourceIndex.isEmpty())
        state.normalised = SearchNormalizer::normaliseMapped(state.text.value_or(QString()));
    const QString &text = state.normalised.text;
    for (; at >= 0; at = SearchNormalizer::find(text, m_normalisedQuery, at + m_normalisedQuery.size(), m_wholeWord)) {
        const SearchNormalizer::SourceRange range =
            SearchNormalizer::sourceRange(state.normalised, at, m_normalisedQuery.size());
        Hit hit;
        hit.page = page;
        hit.start = int(range.start);
        hit.length = int(range.length);
        state.hits.append(hit);
    }
}

void BookFinder::researchAll()
{
    for (int page = 0; page < pageCount(); ++page)
        searchPage(page);
    m_currentPage = -1;
    m_currentIndex = -1;
    m_pendingMove = 0;
    emit resultsChanged();
    ++m_marksRevision;
    emit marksChanged();
}

void BookFinder::next()
{
    move(+1);
}

void BookFinder::previous()
{
    move(-1);
}

void BookFinder::move(int direction)
{
    const int count = pageCount();
    if (m_normalisedQuery.isEmpty() || count == 0)
        return;
    if (!m_open)
        openBar();
    int page;
    int index;
    // From the hit shown while the reader is still at it (the view may settle on a neighbour
    // of the hit's page), else from the page shown.
    if (m_currentPage >= 0 && std::abs(m_currentPage - m_shownPage) <= 1) {
        page = m_currentPage;
        index = m_currentIndex + direction;
    } else {
        page = std::clamp(m_shownPage, 0, count - 1);
        index = direction > 0 ? 0 : INT_MAX;
    }
    for (int step = 0; step <= count; ++step) {
        const PageState &state = m_pages.at(page);
        if (!state.read) {
            // Wait for this page; reading goes on in the background.
            m_pendingMove = direction;
            readNext();
            return;
        }
        const int hits = int(state.hits.size());
        if (direction < 0)
            index = std::min(index, hits - 1);
        if (index >= 0 && index < hits) {
            m_currentPage = page;
            m_currentIndex = index;
            showCurrent();
            return;
        }
        page = (page + direction + count) % count;
        index = direction > 0 ? 0 : INT_MAX;
    }
}

void BookFinder::showCurrent()
{
    emit resultsChanged();
    ++m_marksRevision;
    emit marksChanged();
    Hit &hit = m_pages[m_currentPage].hits[m_currentIndex];
    if (hit.rects) {
        const QSizeF size = m_source->pagePointSize(hit.page);
        QRectF all;
        for (const QRectF &r : *hit.rects)
            all |= r;
        if (all.isEmpty() || size.isEmpty())
            emit hitShown(hit.page, 0.5, 0.0);
        else
            emit hitShown(hit.page, all.center().x() / size.width(), all.center().y() / size.height());
        return;
    }
    askRects(m_currentPage, m_currentIndex);
}

void BookFinder::askRects(int page, int indexInPage)
{
    Hit &hit = m_pages[page].hits[indexInPage];
    if (hit.rectsAsked || !m_source)
        return;
    hit.rectsAsked = true;
    const quint64 generation = m_generation;
    const int start = hit.start;
    const int length = hit.length;
    const QPointer<BookFinder> self(this);
    m_source->requestSelection(page, start, length, [=](QList<QRectF> rects) {
        queuedToOwner(self, [=](BookFinder *finder) {
            if (generation != finder->m_generation)
                return;
            QList<Hit> &hits = finder->m_pages[page].hits;
            if (indexInPage >= hits.size() || hits.at(indexInPage).start != start
                || hits.at(indexInPage).length != length)
                return; // the query changed meanwhile
            hits[indexInPage].rects = rects;
            ++finder->m_marksRevision;
            emit finder->marksChanged();
            if (finder->m_currentPage == page && finder->m_currentIndex == indexInPage)
                finder->showCurrent();
        });
    });
}

QVariantList BookFinder::highlights(int page)
{
    QVariantList marks;
    if (!m_open || page < 0 || page >= pageCount() || !m_source)
        return marks;
    const QSizeF size = m_source->pagePointSize(page);
    if (size.isEmpty())
        return marks;
    QList<Hit> &hits = m_pages[page].hits;
    for (int i = 0; i < std::min<int>(int(hits.size()), maxMarksPerPage); ++i) {
        if (!hits.at(i).rects) {
            askRects(page, i);
            continue;
        }
        const bool current = page == m_currentPage && i == m_currentIndex;
        for (const QRectF &r : *hits.at(i).rects) {
            marks.append(QVariantMap{{QStringLiteral("x"), r.x() / size.width()},
                                     {QStringLiteral("y"), r.y() / size.height()},
                                     {QStringLiteral("width"), r.width() / size.width()},
                                     {QStringLiteral("height"), r.height() / size.height()},
                                     {QStringLiteral("current"), current}});
        }
    }
    return marks;
}

std::optional<QString> BookFinder::pageText(int page) const
{
    if (page < 0 || page >= pageCount() || !m_pages.at(page).read)
        return std::nullopt;
    return m_pages.at(page).text;
}

QList<BookFinder::Hit> BookFinder::hits() const
{
    QList<Hit> all;
    for (const PageState &page : m_pages)
        all += page.hits;
    return all;
}

std::optional<BookFinder::Hit> BookFinder::currentHit() const
{
    if (m_currentPage < 0)
        return std::nullopt;
    return m_pages.at(m_currentPage).hits.at(m_currentIndex);
}
