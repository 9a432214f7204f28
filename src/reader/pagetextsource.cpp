/*
 * Adapts a PageRenderService to PageTextSource: each question passes straight to the service,
 * which answers on its own thread or from its cache, and the shared pointer held here keeps the
 * service alive as long as this source. Only selection boxes are reshaped on the way back.
 */
#include "reader/pagetextsource.h"

#include "reader/pagerenderservice.h"
#include "reader/textruns.h"

namespace {

class RenderServiceText : public PageTextSource {
public:
    explicit RenderServiceText(std::shared_ptr<PageRenderService> pages)
        : m_pages(std::move(pages))
    {
    }
    int pageCount() const override { return m_pages->pageCount(); }
    QSizeF pagePointSize(int page) const override
    {
        const QList<QSizeF> sizes = m_pages->pagePointSizes();
        // A page outside the known sizes gives an empty size.
        return page >= 0 && page < sizes.size() ? sizes.at(page) : QSizeF();
    }
    void requestText(int page, TextDone done) override { m_pages->requestText(page, std::move(done)); }
    void requestTexts(const QList<int> &pages, int milliseconds, TextsDone done) override
    {
        m_pages->requestTexts(pages, milliseconds, std::move(done));
    }
    int textReaders() const override { return m_pages->textReaders(); }
    void requestSelection(int page, int start, int length, RectsDone done) override
    {
        // The engine's boxes, one per character or per line piece, are merged by
        // TextRuns::lineRuns into one per stretch of line.
        m_pages->requestSelection(page, start, length, [done = std::move(done)](QList<QRectF> boxes) {
            done(TextRuns::lineRuns(boxes));
        });
    }
    void requestCharacterRange(int page, QPointF from, QPointF to, RangeDone done) override
    {
        m_pages->requestCharacterRange(page, from, to, std::move(done));
    }

private:
    std::shared_ptr<PageRenderService> m_pages;
};

} // namespace

std::shared_ptr<PageTextSource> PageTextSource::of(std::shared_ptr<PageRenderService> pages)
{
    return std::make_shared<RenderServiceText>(std::move(pages));
}
