#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class PageTextSource;

// Select and copy on one page. A drag selects whole words from the word under (or nearest to)
// the press to the word under the pointer, in the page text's logical order, so right-to-left
// lines and selections over several lines come out as the text runs. The document finds the
// characters at the drag's two ends (one question at a time, the latest pointer next), and the
// selection grows to whole words in the page's text; selecting the whole page needs only the
// text. Copying gives the text with presentation forms and other compatibility characters turned
// back into ordinary letters.
class TextSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each reader owns its selection")
    Q_PROPERTY(int page READ page NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(int revision READ revision NOTIFY selectionChanged)
    // Off while a sheet or dialog lies over the pages, so that a drag there is theirs.
    Q_PROPERTY(bool dragEnabled MEMBER m_dragEnabled NOTIFY dragEnabledChanged)
public:
    explicit TextSelection(QObject *parent = nullptr);

    void setSource(std::shared_ptr<PageTextSource> source);

    int page() const { return m_page; }
    bool hasSelection() const { return m_page >= 0 && m_length > 0; }
    int revision() const { return m_revision; }
    // The selected characters of the page text, as the document stores them.
    int start() const { return m_start; }
    int length() const { return m_length; }

    // Points are parts of the page's width and height.
    Q_INVOKABLE void press(int page, double x, double y);
    Q_INVOKABLE void drag(int page, double x, double y);
    Q_INVOKABLE void selectPage(int page);
    Q_INVOKABLE void clear();
    // The selection's rectangles on a page, each {x, y, width, height} as parts of its size.
    Q_INVOKABLE QVariantList marks(int page) const;
    // Puts the selected text on the clipboard; false when nothing is selected.
    Q_INVOKABLE bool copy();
    QString selectedText() const;

    // The text as it is copied: compatibility forms (Arabic presentation forms, ligatures)
    // become the letters they stand for, and lines end with a line feed.
    static QString copyable(const QString &text);

signals:
    void selectionChanged();
    void dragEnabledChanged();

private:
    struct PageText {
        QString text;
        bool known = false;
    };
    // The page's text, asked for once: enough to select the whole page, grow a drag to whole
    // words and copy.
    void ensureText(int page);
    void onText(int page, std::optional<QString> text);
    // Asks the document for the characters at the drag's ends, unless a question is out.
    void askCharacters();
    void onCharacters(quint64 gesture, std::optional<std::pair<int, int>> characters);
    void apply();
    void setRange(int page, int start, int length);
    QPointF toPoints(int page, double x, double y) const;
    // The whole words from the one holding `first` to the one holding `last` (white space at
    // either end gives way to the nearest word inside): start and length.
    static std::pair<int, int> wholeWords(const QString &text, int first, int last);

    std::shared_ptr<PageTextSource> m_source;
    quint64 m_generation = 0;
    QHash<int, PageText> m_texts;
    // What the pointer did, applied once the page's text and the characters at its ends are known.
    int m_pressPage = -1;
    QPointF m_anchor;
    QPointF m_focus;
    bool m_wholePage = false;
    quint64 m_gesture = 0;     // grows with every press, so that answers for an earlier drag are dropped
    bool m_asking = false;     // a question for the characters at the drag's ends is out
    bool m_focusMoved = false; // the pointer moved while it was out
    std::optional<std::pair<int, int>> m_characters; // first and last, in the page's text
    int m_page = -1;
    int m_start = 0;
    int m_length = 0;
    QList<QRectF> m_rects;
    int m_revision = 0;
    bool m_dragEnabled = true;
};
