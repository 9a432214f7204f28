#include "pdfengine/pagelinkreader.h"

#include <QAbstractListModel>
#include <QPdfDocument>

#include <new>

#if __has_include(<QtPdf/qpdflinkmodel.h>)
#include <QtPdf/qpdflinkmodel.h>
namespace {
QAbstractListModel *makeLinkModel()
{
    return new QPdfLinkModel;
}
} // namespace
#else
// Qt 6.4 builds QPdfLinkModel into libQt6Pdf and exports it, but installs no header for it.
// Declared here as the library defines it: its constructor and every virtual function it
// overrides (so that a call the compiler binds statically still reaches the library's own).
// It is driven through its "document" and "page" properties and its role names, and its
// class name is checked before it is used.
class Q_DECL_IMPORT QPdfLinkModel : public QAbstractListModel {
public:
    explicit QPdfLinkModel(QObject *parent = nullptr);
    ~QPdfLinkModel() override;
    const QMetaObject *metaObject() const override;
    void *qt_metacast(const char *name) override;
    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
namespace {
QAbstractListModel *makeLinkModel()
{
    // The library's object may be larger than the declaration above says: it is built in a
    // block with room to spare. The virtual destructor frees the block from its start.
    void *block = ::operator new(1024);
    return new (block) QPdfLinkModel;
}
} // namespace
#endif

PageLinkReader::PageLinkReader(QPdfDocument *document)
{
    std::unique_ptr<QAbstractListModel> model(makeLinkModel());
    if (qstrcmp(model->metaObject()->className(), "QPdfLinkModel") != 0)
        return;
    const QHash<int, QByteArray> roles = model->roleNames();
    m_rectangleRole = roles.key("rectangle", -1);
    m_urlRole = roles.key("url", -1);
    m_pageRole = roles.key("page", -1);
    m_locationRole = roles.key("location", -1);
    if (m_rectangleRole < 0 || m_urlRole < 0 || m_pageRole < 0 || m_locationRole < 0
        || !model->setProperty("document", QVariant::fromValue(document)))
        return;
    m_model = std::move(model);
}

PageLinkReader::~PageLinkReader() = default;

QList<PageLinkReader::Link> PageLinkReader::linksOf(int page, int limit)
{
    QList<Link> links;
    if (!m_model || !m_model->setProperty("page", page))
        return links;
    const int rows = std::min(m_model->rowCount(), limit);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_model->index(row);
        Link link;
        link.rect = index.data(m_rectangleRole).toRectF();
        link.url = index.data(m_urlRole).toUrl();
        link.targetPage = index.data(m_pageRole).toInt();
        link.targetLocation = index.data(m_locationRole).toPointF();
        if (link.rect.isEmpty() || (link.url.isEmpty() && link.targetPage < 0))
            continue;
        links.append(link);
    }
    return links;
}
