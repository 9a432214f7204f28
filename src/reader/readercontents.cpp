/*
 * Holds the current document's table of contents and the entry for the page shown. load() asks the
 * render service for the outline once. The answer arrives on the service's thread and is moved to
 * the main thread before setEntries stores it. Each change of the current page re-signals the
 * current entry.
 */
#include "reader/readercontents.h"

#include "reader/pagerenderservice.h"
#include "reader/queuedtoowner.h"
#include "reader/readernavigation.h"

#include <QCoreApplication>
#include <QPointer>

ReaderContents::ReaderContents(ReaderNavigation *navigation, QObject *parent)
    : QObject(parent)
    , m_navigation(navigation)
{
    connect(m_navigation, &ReaderNavigation::currentPageChanged, this, &ReaderContents::currentEntryChanged);
}

void ReaderContents::setDocument(std::shared_ptr<PageRenderService> pages)
{
    m_pages = std::move(pages);
    // A new document drops the old entries, so load() reads its outline again.
    m_loaded = false;
    m_loading = false;
    m_entries.clear();
    emit entriesChanged();
}

void ReaderContents::setEntries(const QList<Entry> &entries)
{
    m_entries = entries;
    m_loaded = true;
    m_loading = false;
    emit entriesChanged();
    emit currentEntryChanged();
}

QVariantList ReaderContents::entries() const
{
    QVariantList list;
    for (const Entry &e : m_entries)
        list.append(QVariantMap{{QStringLiteral("title"), e.title},
                                {QStringLiteral("level"), e.level},
                                {QStringLiteral("page"), e.page}});
    return list;
}

int ReaderContents::currentEntry() const
{
    const int page = m_navigation->currentPage();
    int current = -1;
    // Picks the entry with the largest start page not past the shown page; on ties the later entry
    // wins. Entries on pages 2, 5, 5, 9 with page 6 shown give index 2. Entries with page -1 are
    // skipped, and the result is -1 when none qualifies.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).page >= 0 && m_entries.at(i).page <= page
            && (current < 0 || m_entries.at(i).page >= m_entries.at(current).page))
            current = i;
    }
    return current;
}

void ReaderContents::load()
{
    if (m_loaded || m_loading || !m_pages)
        return;
    m_loading = true;
    const QPointer<ReaderContents> self(this);
    m_pages->requestOutline([self](QList<PageRenderService::OutlineEntry> outline) {
        QList<Entry> entries;
        for (const auto &o : outline)
            entries.append({o.title.trimmed(), o.level, o.page, o.location});
        queuedToOwner(self, [entries](ReaderContents *contents) { contents->setEntries(entries); });
    });
}

void ReaderContents::open(int entry)
{
    if (entry < 0 || entry >= m_entries.size())
        return;
    const Entry &e = m_entries.at(entry);
    double y = 0;
    if (m_pages) {
        const QList<QSizeF> sizes = m_pages->pagePointSizes();
        // The point offset becomes a fraction of the page height: y 396 on a 792-point page gives
        // 0.5. An unknown page or a zero height keeps 0, the top.
        if (e.page >= 0 && e.page < sizes.size() && sizes.at(e.page).height() > 0)
            y = e.location.y() / sizes.at(e.page).height();
    }
    m_navigation->jumpTo(e.page, 0, y, true);
}
