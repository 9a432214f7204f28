#include "reader/textselection.h"

#include "reader/pagetextsource.h"
#include "reader/queuedtoowner.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <cmath>

namespace {

double distance(const QRectF &box, QPointF p)
{
    const double dx = std::max({box.left() - p.x(), 0.0, p.x() - box.right()});
    const double dy = std::max({box.top() - p.y(), 0.0, p.y() - box.bottom()});
    // Lines matter more than columns: a point between two lines belongs to the nearer line.
    return dx + 4 * dy;
}

} // namespace

TextSelection::TextSelection(QObject *parent)
    : QObject(parent)
{
}

void TextSelection::setSource(std::shared_ptr<PageTextSource> source)
{
    m_source = std::move(source);
    ++m_generation;
    m_layouts.clear();
    clear();
}

QString TextSelection::copyable(const QString &text)
{
    // The document ends its lines with CR LF; the clipboard carries plain line feeds.
    QString copied = text.normalized(QString::NormalizationForm_KC);
    copied.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    copied.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return copied;
}

QPointF TextSelection::toPoints(int page, double x, double y) const
{
    const QSizeF size = m_source ? m_source->pagePointSize(page) : QSizeF();
    return {x * size.width(), y * size.height()};
}

void TextSelection::press(int page, double x, double y)
{
    m_pressPage = page;
    m_wholePage = false;
    m_anchor = m_focus = toPoints(page, x, y);
    if (m_page >= 0) {
        m_page = -1;
        m_length = 0;
        m_rects.clear();
        ++m_revision;
        emit selectionChanged();
    }
    ensureWordBoxes(page);
}

void TextSelection::drag(int page, double x, double y)
{
    if (page != m_pressPage)
        return;
    m_focus = toPoints(page, x, y);
    apply();
}

void TextSelection::selectPage(int page)
{
    m_pressPage = page;
    m_wholePage = true;
    ensureText(page);
    apply();
}

void TextSelection::clear()
{
    m_pressPage = -1;
    m_wholePage = false;
    m_page = -1;
    m_start = m_length = 0;
    m_rects.clear();
    ++m_revision;
    emit selectionChanged();
}

void TextSelection::ensureText(int page)
{
    if (!m_source || page < 0 || page >= m_source->pageCount() || m_layouts.contains(page))
        return;
    m_layouts.insert(page, Layout{});
    const QPointer<TextSelection> self(this);
    const quint64 generation = m_generation;
    m_source->requestText(page, [self, generation, page](std::optional<QString> text) {
        queuedToOwner(self, [=](TextSelection *selection) {
            if (generation == selection->m_generation)
                selection->onText(page, text);
        });
    });
}

void TextSelection::ensureWordBoxes(int page)
{
    ensureText(page);
    if (!m_layouts.contains(page))
        return;
    Layout &layout = m_layouts[page];
    layout.boxesWanted = true;
    if (layout.textKnown)
        requestWordBoxes(page);
}

void TextSelection::onText(int page, std::optional<QString> text)
{
    Layout &layout = m_layouts[page];
    layout.text = text.value_or(QString());
    layout.textKnown = true;
    // Words are runs of characters between white space, in the text's own (logical) order.
    for (int i = 0; i < layout.text.size();) {
        while (i < layout.text.size() && layout.text.at(i).isSpace())
            ++i;
        const int start = i;
        while (i < layout.text.size() && !layout.text.at(i).isSpace())
            ++i;
        if (i > start)
            layout.words.append({start, i - start, {}});
    }
    if (layout.boxesWanted)
        requestWordBoxes(page);
    apply();
}

void TextSelection::requestWordBoxes(int page)
{
    Layout &layout = m_layouts[page];
    if (layout.boxesAsked)
        return;
    layout.boxesAsked = true;
    layout.pending = int(layout.words.size());
    layout.ready = layout.pending == 0;
    const QPointer<TextSelection> self(this);
    const quint64 generation = m_generation;
    for (int w = 0; w < layout.words.size(); ++w) {
        const Word &word = layout.words.at(w);
        m_source->requestSelection(page, word.start, word.length, [=](QList<QRectF> rects) {
            queuedToOwner(self, [=](TextSelection *selection) {
                if (generation != selection->m_generation)
                    return;
                Layout &l = selection->m_layouts[page];
                QRectF box;
                for (const QRectF &r : rects)
                    box |= r;
                l.words[w].box = box;
                if (--l.pending == 0) {
                    l.ready = true;
                    selection->apply();
                }
            });
        });
    }
}

std::optional<int> TextSelection::wordAt(const Layout &layout, QPointF point) const
{
    std::optional<int> best;
    double bestDistance = 0;
    for (int w = 0; w < layout.words.size(); ++w) {
        const QRectF &box = layout.words.at(w).box;
        if (box.isEmpty())
            continue;
        const double d = distance(box, point);
        if (!best || d < bestDistance) {
            best = w;
            bestDistance = d;
        }
    }
    return best;
}

void TextSelection::apply()
{
    if (m_pressPage < 0 || !m_layouts.contains(m_pressPage))
        return;
    const Layout &layout = m_layouts.value(m_pressPage);
    if (m_wholePage) {
        if (layout.textKnown)
            setRange(m_pressPage, 0, int(layout.text.size()));
        return;
    }
    if (!layout.ready || m_anchor == m_focus)
        return;
    const std::optional<int> a = wordAt(layout, m_anchor);
    const std::optional<int> b = wordAt(layout, m_focus);
    if (!a || !b)
        return;
    const Word &first = layout.words.at(std::min(*a, *b));
    const Word &last = layout.words.at(std::max(*a, *b));
    setRange(m_pressPage, first.start, last.start + last.length - first.start);
}

void TextSelection::setRange(int page, int start, int length)
{
    if (page == m_page && start == m_start && length == m_length)
        return;
    m_page = page;
    m_start = start;
    m_length = length;
    ++m_revision;
    emit selectionChanged();
    if (!m_source || length <= 0)
        return;
    const QPointer<TextSelection> self(this);
    const int revision = m_revision;
    m_source->requestSelection(page, start, length, [self, revision](QList<QRectF> rects) {
        queuedToOwner(self, [=](TextSelection *selection) {
            if (selection->m_revision != revision)
                return; // a newer selection is on its way
            selection->m_rects = rects;
            ++selection->m_revision;
            emit selection->selectionChanged();
        });
    });
}

QVariantList TextSelection::marks(int page) const
{
    QVariantList list;
    if (page != m_page || !m_source)
        return list;
    const QSizeF size = m_source->pagePointSize(page);
    if (size.isEmpty())
        return list;
    for (const QRectF &r : m_rects)
        list.append(QVariantMap{{QStringLiteral("x"), r.x() / size.width()},
                                {QStringLiteral("y"), r.y() / size.height()},
                                {QStringLiteral("width"), r.width() / size.width()},
                                {QStringLiteral("height"), r.height() / size.height()}});
    return list;
}

QString TextSelection::selectedText() const
{
    if (!hasSelection())
        return {};
    return copyable(m_layouts.value(m_page).text.mid(m_start, m_length));
}

bool TextSelection::copy()
{
    const QString text = selectedText();
    if (text.isEmpty())
        return false;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
    return true;
}
