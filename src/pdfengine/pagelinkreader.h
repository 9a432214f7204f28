#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUrl>

#include <memory>

class QAbstractListModel;
class QPdfDocument;

// The links of a page as the document's link model reads them: the area on the page and
// either a place in the document (page, location) or a URL. Rectangles and locations are in
// page points with the origin at the page's top left.
class PageLinkReader {
public:
    struct Link {
        QRectF rect;
        int targetPage = -1;
        QPointF targetLocation;
        QUrl url;
    };

    explicit PageLinkReader(QPdfDocument *document);
    ~PageLinkReader();
    PageLinkReader(const PageLinkReader &) = delete;
    PageLinkReader &operator=(const PageLinkReader &) = delete;

    // At most `limit` links; none when the model is missing or not what this code expects.
    QList<Link> linksOf(int page, int limit);

private:
    std::unique_ptr<QAbstractListModel> m_model;
    int m_rectangleRole = -1;
    int m_urlRole = -1;
    int m_pageRole = -1;
    int m_locationRole = -1;
};
