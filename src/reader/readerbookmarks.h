#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class BoxStore;

#include <optional>

// The reading positions of one book in the `bookmarks` box: the page kept by "Save page"
// (the 0-based index under the reader's bookmark key) and, for "Continue where I stopped",
// the page last shown (under "lastShown::" + the same key, so no bookmark is touched).
class ReaderBookmarks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each reader owns its bookmarks")
    Q_PROPERTY(QString key READ key NOTIFY keyChanged)
public:
    static inline const QString bookmarksBox = QStringLiteral("bookmarks");
    static inline const QString lastShownPrefix = QStringLiteral("lastShown::");

    explicit ReaderBookmarks(QObject *parent = nullptr);

    // The store whose `bookmarks` box holds them (the reader hands in its own).
    void setStore(BoxStore *store);

    QString key() const { return m_key; }
    void setKey(const QString &key);

    // The saved page, when the stored value is an integer.
    std::optional<qint64> saved() const;
    // Keeps the page; then `saved`.
    bool save(int pageIndex);

    std::optional<qint64> lastShown() const;
    void setLastShown(int pageIndex);

signals:
    void keyChanged();
    void pageSaved();

private:
    std::optional<qint64> readInteger(const QString &key) const;
    bool write(const QString &key, int pageIndex);

    QString m_key;
    QPointer<BoxStore> m_store;
};
