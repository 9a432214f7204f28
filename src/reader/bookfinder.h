#pragma once

#include "platform/searchnormalizer.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class PageTextSource;

// Find in the book. The text of each page is read once, several pages per question to the
// engine (each question bounded in time, so a page turn is never kept waiting long behind it;
// as many questions out at once as the source answers side by side),
// in page order from the page shown, turned into the search normal form off the main thread,
// kept while the book is open, and searched as it arrives. The query
// is matched in the same normal form (Arabic letter variants, marks, tatweel, presentation
// forms, Latin case), optionally as a whole word. next() and previous() go from the page shown
// (wrapping at the ends) and wait for pages not yet read; the hit shown is reported with
// `hitShown` once its place on the page is known.
class BookFinder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each reader owns its finder")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool wholeWord READ wholeWord WRITE setWholeWord NOTIFY queryChanged)
    Q_PROPERTY(int hitCount READ hitCount NOTIFY resultsChanged)
    Q_PROPERTY(int currentHitNumber READ currentHitNumber NOTIFY resultsChanged)
    Q_PROPERTY(int pagesSearched READ pagesSearched NOTIFY resultsChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY resultsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY resultsChanged)
    Q_PROPERTY(bool noSearchableText READ noSearchableText NOTIFY resultsChanged)
    Q_PROPERTY(QString status READ status NOTIFY resultsChanged)
    // Grows whenever the marks of some page change, so that views ask highlights() again.
    Q_PROPERTY(int marksRevision READ marksRevision NOTIFY marksChanged)
public:
    struct Hit {
        int page = -1;
        int start = 0;   // in the page's own text
        int length = 0;
        std::optional<QList<QRectF>> rects; // page points, once asked for and known
        bool rectsAsked = false;
    };

    explicit BookFinder(QObject *parent = nullptr);
    ~BookFinder() override;

    // The document to search (none: nothing to search). Forgets what was read of another.
    void setSource(std::shared_ptr<PageTextSource> source);
    // The page the reader shows, where next() and previous() start.
    void setShownPage(int page) { m_shownPage = page; }

    bool isOpen() const { return m_open; }
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool wholeWord() const { return m_wholeWord; }
    void setWholeWord(bool on);
    int hitCount() const;
    // 1-based number of the hit shown among those found so far; 0 when none is shown.
    int currentHitNumber() const;
    int pagesSearched() const { return m_pagesRead; }
    int pageCount() const { return int(m_pages.size()); }
    bool searching() const { return m_pagesRead < pageCount(); }
    // Every page has been read and none holds any text (a scanned book).
    bool noSearchableText() const;
    QString status() const;
    int marksRevision() const { return m_marksRevision; }

    // Opens the find bar: reading starts from the shown page. Closing drops the marks.
    Q_INVOKABLE void openBar();
    Q_INVOKABLE void closeBar();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    // The marks of a page, each {x, y, width, height} as parts of the page's size and
    // `current` for the hit shown.
    Q_INVOKABLE QVariantList highlights(int page);

    // The text of a page once read (for copying a selection), else none.
    std::optional<QString> pageText(int page) const;
    // The hits found so far, in page order.
    QList<Hit> hits() const;
    std::optional<Hit> currentHit() const;

signals:
    void openChanged();
    void queryChanged();
    void resultsChanged();
    void marksChanged();
    // The hit shown lies at this point of this page (parts of the page's width and height).
    void hitShown(int page, double xFraction, double yFraction);

private:
    struct PageState {
        bool asked = false; // its text is on the way
        bool read = false;
        std::optional<QString> text;            // as the document stores it
        SearchNormalizer::Mapped normalised;    // its map back to `text` once the page holds a hit
        QList<Hit> hits;
    };
    using PageTexts = QList<std::pair<int, std::optional<QString>>>;
    // Asks for more pages' text while questions may be out.
    void readNext();
    bool askForTexts();
    void onTextsRead(quint64 generation, const QList<int> &asked, const PageTexts &texts);
    void onPagesNormalised(quint64 generation, const PageTexts &texts, const QList<SearchNormalizer::Mapped> &normalised);
    void searchPage(int page);
    void researchAll();
    // Moves to the next (+1) or previous (-1) hit, or waits for the pages it needs.
    void move(int direction);
    void showCurrent();
    void askRects(int page, int indexInPage);

    std::shared_ptr<PageTextSource> m_source;
    quint64 m_generation = 0;
    QList<PageState> m_pages;
    int m_pagesRead = 0;
    int m_questionsOut = 0; // questions for pages' text not yet answered
    int m_pagesPerQuestion = 0;
    bool m_open = false;
    QString m_query;
    QString m_normalisedQuery;
    bool m_wholeWord = false;
    int m_shownPage = 0;
    // The hit shown: its page and index there; page -1 when none.
    int m_currentPage = -1;
    int m_currentIndex = -1;
    int m_pendingMove = 0;
    int m_marksRevision = 0;
};
