#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class PageRenderService;

// The text of a document's pages as the find bar and the selection need it: a page's text in
// logical order and the boxes (in page points) of a run of its characters, one per stretch of a
// line (see TextRuns). Answers may come on any thread.
class PageTextSource {
public:
    using TextDone = std::function<void(std::optional<QString>)>;
    using RectsDone = std::function<void(QList<QRectF>)>;
    using RangeDone = std::function<void(std::optional<std::pair<int, int>>)>;
    // Pages and their text: the first pages of those asked for, at least one, in order.
    using TextsDone = std::function<void(QList<std::pair<int, std::optional<QString>>>)>;

    virtual ~PageTextSource() = default;
    virtual int pageCount() const = 0;
    virtual QSizeF pagePointSize(int page) const = 0;
    virtual void requestText(int page, TextDone done) = 0;
    // Several pages in one go, for reading a whole book; about `milliseconds` of work at most
    // beyond the first page, the rest asked for again.
    virtual void requestTexts(const QList<int> &pages, int milliseconds, TextsDone done) = 0;
    // How many requestTexts() questions are worth having out at once (answered side by side).
    virtual int textReaders() const { return 1; }
    virtual void requestSelection(int page, int start, int length, RectsDone done) = 0;
    // The characters nearest two points of a page (page points), the first and the last in the
    // text's order; none when the page has no text or both points fall on one character.
    virtual void requestCharacterRange(int page, QPointF from, QPointF to, RangeDone done) = 0;

    // The text of the pages a render service draws.
    static std::shared_ptr<PageTextSource> of(std::shared_ptr<PageRenderService> pages);
};
