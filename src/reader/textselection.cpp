/*
 * Turns presses and drags on one page into a selected range of that page's text, and hands out the
 * range's rectangles and its copyable text. Each press, page selection or clear bumps m_gesture,
 * and each new source bumps m_generation. Page text is fetched once per page by ensureText, and
 * the characters at the drag's ends by askCharacters, one question at a time. Answers come back
 * through queuedToOwner and are dropped when the generation or gesture has moved on. apply joins
 * the known text with those characters into setRange, which bumps m_revision and asks for
 * rectangles, keeping only the answer for the latest revision.
 */
#include "reader/textselection.h"

#include "reader/pagetextsource.h"
#include "reader/queuedtoowner.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

TextSelection::TextSelection(QObject *parent)
    : QObject(parent)
{
}

void TextSelection::setSource(std::shared_ptr<PageTextSource> source)
{
    m_source = std::move(source);
    // The callbacks compare this generation, so every answer still in flight for the old source is
    // ignored.
    ++m_generation;
    m_texts.clear();
    // Answers about the document before are dropped, so none is awaited any more.
    m_asking = m_focusMoved = false;
    clear();
}

QString TextSelection::copyable(const QString &text)
{
    // The document ends its lines with CR LF; the clipboard carries plain line feeds.
    QString copied = text.normalized(QString::NormalizationForm_KC);
    // CR LF is replaced first, so it becomes one line feed rather than two; a lone CR is handled
    // next.
    copied.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    copied.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return copied;
}

QPointF TextSelection::toPoints(int page, double x, double y) const
{
    const QSizeF size = m_source ? m_source->pagePointSize(page) : QSizeF();
    // Coordinates arrive as fractions of the page: x 0.5 on a page 612 points wide gives 306.
    return {x * size.width(), y * size.height()};
}

void TextSelection::press(int page, double x, double y)
{
    ++m_gesture;
    m_pressPage = page;
    m_wholePage = false;
    m_anchor = m_focus = toPoints(page, x, y);
    m_characters.reset();
    // Only an existing selection is dropped and signalled; a press on an empty selection emits
    // nothing.
    if (m_page >= 0) {
        m_page = -1;
        m_length = 0;
        m_rects.clear();
        ++m_revision;
        emit selectionChanged();
    }
    ensureText(page);
}

void TextSelection::drag(int page, double x, double y)
{
    // Drags on a page other than the pressed one, or after selectPage, are ignored.
    if (page != m_pressPage || m_wholePage)
        return;
    m_focus = toPoints(page, x, y);
    askCharacters();
}

void TextSelection::selectPage(int page)
{
    ++m_gesture;
    m_pressPage = page;
    m_wholePage = true;
    m_characters.reset();
    ensureText(page);
    apply();
}

void TextSelection::clear()
{
    ++m_gesture;
    m_pressPage = -1;
    m_wholePage = false;
    m_characters.reset();
    m_page = -1;
    m_start = m_length = 0;
    m_rects.clear();
    ++m_revision;
    emit selectionChanged();
}

void TextSelection::ensureText(int page)
{
    if (!m_source || page < 0 || page >= m_source->pageCount() || m_texts.contains(page))
        return;
    // An unknown entry is stored before asking, so a second call asks nothing while the answer is
    // still out.
    m_texts.insert(page, PageText{});
    const QPointer<TextSelection> self(this);
    const quint64 generation = m_generation;
    m_source->requestText(page, [self, generation, page](std::optional<QString> text) {
        queuedToOwner(self, [=](TextSelection *selection) {
            if (generation == selection->m_generation)
                selection->onText(page, text);
        });
    });
}

void TextSelection::onText(int page, std::optional<QString> text)
{
    PageText &pageText = m_texts[page];
    pageText.text = text.value_or(QString());
    pageText.known = true;
    apply();
}

void TextSelection::askCharacters()
{
    if (!m_source || m_anchor == m_focus)
        return;
    // While a question is out, only the newest pointer position is remembered; onCharacters asks
    // again with it.
    if (m_asking) {
        m_focusMoved = true;
        return;
    }
    m_asking = true;
    m_focusMoved = false;
    const QPointer<TextSelection> self(this);
    const quint64 generation = m_generation;
    const quint64 gesture = m_gesture;
    m_source->requestCharacterRange(m_pressPage, m_anchor, m_focus,
                                    [self, generation, gesture](std::optional<std::pair<int, int>> characters) {
                                        queuedToOwner(self, [=](TextSelection *selection) {
                                            if (generation == selection->m_generation)
                                                selection->onCharacters(gesture, characters);
                                        });
                                    });
}

void TextSelection::onCharacters(quint64 gesture, std::optional<std::pair<int, int>> characters)
{
    m_asking = false;
    // Both ends on one character: nothing to select yet, and what was selected stays.
    if (gesture == m_gesture && characters) {
        m_characters = characters;
        apply();
    }
    // Asks again only if the pointer moved meanwhile and no page selection or clear has happened
    // since.
    if (std::exchange(m_focusMoved, false) && !m_wholePage && m_pressPage >= 0)
        askCharacters();
}

std::pair<int, int> TextSelection::wholeWords(const QString &text, int first, int last)
{
    const int size = int(text.size());
    if (size == 0)
        return {0, 0};
    // Example, "ab cd" with first 1 and last 3: neither end is a space, first grows back to 0,
    // last grows to 4, giving {0, 5}. A range of only spaces gives length 0.
    first = std::clamp(first, 0, size - 1);
    last = std::clamp(last, first, size - 1);
    while (first < last && text.at(first).isSpace())
        ++first;
    while (last > first && text.at(last).isSpace())
        --last;
    if (text.at(first).isSpace())
        return {first, 0};
    while (first > 0 && !text.at(first - 1).isSpace())
        --first;
    while (last + 1 < size && !text.at(last + 1).isSpace())
        ++last;
    return {first, last - first + 1};
}

void TextSelection::apply()
{
    // Called both when the text arrives and when characters arrive; it does nothing until the page
    // text is known.
    if (m_pressPage < 0 || !m_texts.value(m_pressPage).known)
        return;
    const QString &text = m_texts[m_pressPage].text;
    if (m_wholePage) {
        setRange(m_pressPage, 0, int(text.size()));
        return;
    }
    if (!m_characters)
        return;
    const auto [start, length] = wholeWords(text, m_characters->first, m_characters->second);
    // A zero length, meaning only white space, leaves the previous selection as it was.
    if (length > 0)
        setRange(m_pressPage, start, length);
}

void TextSelection::setRange(int page, int start, int length)
{
    // An unchanged range emits nothing and asks no new rectangles.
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
    // Any later setRange, press or clear bumps m_revision, so this answer is then dropped.
    const int revision = m_revision;
    m_source->requestSelection(page, start, length, [self, revision](QList<QRectF> rects) {
        queuedToOwner(self, [=](TextSelection *selection) {
            if (selection->m_revision != revision)
                return; // a newer selection is on its way
            selection->m_rects = rects;
            // The bump tells views watching revision that the rectangles changed.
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
    // Divides by the page size, the inverse of toPoints; an empty size returns no marks rather
    // than divide by zero.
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
    // value() yields empty text for a page whose text was never stored.
    return copyable(m_texts.value(m_page).text.mid(m_start, m_length));
}

bool TextSelection::copy()
{
    const QString text = selectedText();
    if (text.isEmpty())
        return false;
    // The clipboard is reached only through a QGuiApplication instance.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
    return true;
}
