/*
 * Keeps each page's links, fetched once from the render service, and hands them to QML as boxes in
 * page fractions. linksOf starts the fetch the first time a page is asked for. A non-empty reply
 * is queued back to this object and stored by setLinks, and the revision bump makes QML ask again.
 * activate either opens a web link or jumps to the target point, remembering the page left.
 */
#include "reader/readerlinks.h"

#include "reader/readerfileactions.h"
#include "reader/queuedtoowner.h"
#include "reader/readernavigation.h"

#include <QCoreApplication>
#include <QPointer>

ReaderLinks::ReaderLinks(ReaderNavigation *navigation, ReaderFileActions *files, QObject *parent)
    : QObject(parent)
    , m_navigation(navigation)
    , m_files(files)
{
}

void ReaderLinks::setDocument(std::shared_ptr<PageRenderService> pages)
{
    // A new document drops every stored link and every mark of a page already asked, and the
    // revision bump tells QML to re-read.
    m_pages = std::move(pages);
    m_links.clear();
    m_asked.clear();
    ++m_revision;
    emit linksChanged();
}

void ReaderLinks::setLinks(int page, const QList<PageRenderService::PageLink> &links)
{
    m_asked.insert(page);
    m_links.insert(page, links);
    ++m_revision;
    emit linksChanged();
}

QSizeF ReaderLinks::pageSize(int page) const
{
    const QList<QSizeF> sizes = m_pages ? m_pages->pagePointSizes() : QList<QSizeF>();
    return page >= 0 && page < sizes.size() ? sizes.at(page) : QSizeF();
}

QVariantList ReaderLinks::linksOf(int page)
{
    QVariantList list;
    // The page is marked before the request, so calls while it is pending never ask twice; an
    // empty reply stores nothing, and the page is not asked again.
    if (!m_asked.contains(page) && m_pages) {
        m_asked.insert(page);
        const QPointer<ReaderLinks> self(this);
        m_pages->requestLinks(page, [self, page](QList<PageRenderService::PageLink> links) {
            if (!links.isEmpty())
                queuedToOwner(self, [page, links](ReaderLinks *owner) { owner->setLinks(page, links); });
        });
    }
    // Without a known size for the page (no document, index out of range) no box is given.
    // Example: a link at x 100 on a page 400 points wide gives x 0.25.
    const QSizeF size = pageSize(page);
    if (size.isEmpty())
        return list;
    for (const PageRenderService::PageLink &link : m_links.value(page)) {
        list.append(QVariantMap{{QStringLiteral("x"), link.rect.x() / size.width()},
                                {QStringLiteral("y"), link.rect.y() / size.height()},
                                {QStringLiteral("width"), link.rect.width() / size.width()},
                                {QStringLiteral("height"), link.rect.height() / size.height()},
                                {QStringLiteral("web"), !link.url.isEmpty()},
                                {QStringLiteral("url"), link.url.toString()}});
    }
    return list;
}

void ReaderLinks::activate(int page, int index)
{
    const QList<PageRenderService::PageLink> links = m_links.value(page);
    if (index < 0 || index >= links.size())
        return;
    const PageRenderService::PageLink &link = links.at(index);
    if (!link.url.isEmpty()) {
        m_files->openWebLink(link.url);
        return;
    }
    const QSizeF size = pageSize(link.targetPage);
    // The target point becomes fractions of the target page's size; an unknown size gives 0, the
    // page's top or left edge.
    const double y = size.height() > 0 ? link.targetLocation.y() / size.height() : 0;
    const double x = size.width() > 0 ? link.targetLocation.x() / size.width() : 0;
    m_navigation->jumpTo(link.targetPage, x, y, true);
}
