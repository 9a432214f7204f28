#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class PageRenderService;
class ReaderNavigation;

// The book's table of contents for the side panel: the outline entries in document order, each
// with its depth, and the entry of the page shown (the last one that starts on or before it).
// Read once from the document when the panel first asks.
class ReaderContents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each reader owns its contents")
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY entriesChanged)
    Q_PROPERTY(int currentEntry READ currentEntry NOTIFY currentEntryChanged)
public:
    struct Entry {
        QString title;
        int level = 0;
        int page = -1;
        QPointF location; // page points from the top left; (0, 0) for the page's top
    };

    ReaderContents(ReaderNavigation *navigation, QObject *parent = nullptr);

    void setDocument(std::shared_ptr<PageRenderService> pages);
    // Sets the entries directly (what the document's outline reads as).
    void setEntries(const QList<Entry> &entries);

    QVariantList entries() const;
    bool loaded() const { return m_loaded; }
    int currentEntry() const;

    // Reads the outline unless it has been read.
    Q_INVOKABLE void load();
    // Goes to an entry's page and position; Alt+Left comes back.
    Q_INVOKABLE void open(int entry);

signals:
    void entriesChanged();
    void currentEntryChanged();

private:
    ReaderNavigation *m_navigation;
    std::shared_ptr<PageRenderService> m_pages;
    QList<Entry> m_entries;
    bool m_loaded = false;
    bool m_loading = false;
};
