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
// lines and selections over several lines come out as the text runs. The words' places are read
// from the document once per page, when the page is first pressed; selecting the whole page needs
// only its text, so it never waits for them. Copying gives the text with
// presentation forms and other compatibility characters turned back into ordinary letters.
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
    struct Word {
        int start = 0;
        int length = 0;
        QRectF box; // page points
    };
    struct Layout {
        QString text;
        bool textKnown = false;
        QList<Word> words;
        bool boxesWanted = false; // a drag needs the words' places
        bool boxesAsked = false;
        int pending = 0; // word boxes still to come
        bool ready = false; // every word's place is known
    };
    // The page's text: enough to select the whole page and copy it.
    void ensureText(int page);
    // The places of the page's words as well, for a drag.
    void ensureWordBoxes(int page);
    void requestWordBoxes(int page);
    void onText(int page, std::optional<QString> text);
    void apply();
    std::optional<int> wordAt(const Layout &layout, QPointF point) const;
    void setRange(int page, int start, int length);
    QPointF toPoints(int page, double x, double y) const;

    std::shared_ptr<PageTextSource> m_source;
    quint64 m_generation = 0;
    QHash<int, Layout> m_layouts;
    // What the pointer did, applied once the page's words are known.
    int m_pressPage = -1;
    QPointF m_anchor;
    QPointF m_focus;
    bool m_wholePage = false;
    int m_page = -1;
    int m_start = 0;
    int m_length = 0;
    QList<QRectF> m_rects;
    int m_revision = 0;
    bool m_dragEnabled = true;
};
