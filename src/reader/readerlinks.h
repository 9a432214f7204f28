#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "reader/pagerenderservice.h"

class ReaderFileActions;
class ReaderNavigation;

// The links of the pages: an internal link goes to its target (Alt+Left comes back), a web
// link opens in the browser by the same rule as "Open in browser". Each page's links are read
// when the page is first shown and kept.
class ReaderLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each reader owns its links")
    Q_PROPERTY(int revision READ revision NOTIFY linksChanged)
public:
    ReaderLinks(ReaderNavigation *navigation, ReaderFileActions *files, QObject *parent = nullptr);

    void setDocument(std::shared_ptr<PageRenderService> pages);
    // Sets a page's links directly (what the document reads as).
    void setLinks(int page, const QList<PageRenderService::PageLink> &links);
    int revision() const { return m_revision; }

    // The links of a page, each {x, y, width, height} as parts of the page's size and `web`.
    Q_INVOKABLE QVariantList linksOf(int page);
    Q_INVOKABLE void activate(int page, int link);

signals:
    void linksChanged();

private:
    QSizeF pageSize(int page) const;

    ReaderNavigation *m_navigation;
    ReaderFileActions *m_files;
    std::shared_ptr<PageRenderService> m_pages;
    QHash<int, QList<PageRenderService::PageLink>> m_links;
    QSet<int> m_asked;
    int m_revision = 0;
};
