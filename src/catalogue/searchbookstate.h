#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Debouncer;
class TimeSource;
#include "searchprovider.h"

// The search tab's own state: the delayed search after the last keystroke,
// the load-more trigger near the end of the list, and the stars given during
// this visit (kept nowhere else, gone when the tab closes).
class SearchBookState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SearchProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(int favoritesRevision READ favoritesRevision NOTIFY favoritesChanged)

public:
    static constexpr int kDebounceMs = 350;
    static constexpr int kLoadMoreDistance = 280;

    explicit SearchBookState(QObject *parent = nullptr);
    SearchBookState(TimeSource *timeSource, QObject *parent = nullptr);
    ~SearchBookState() override;

    SearchProvider *provider() const;
    void setProvider(SearchProvider *provider);
    int favoritesRevision() const { return m_favoritesRevision; }

    // Every change of the field restarts the delay; the search then runs
    // with the text as it was at this change.
    Q_INVOKABLE void textEdited(const QString &text);
    // The clear button: drops a pending search and empties the results.
    Q_INVOKABLE void clear();
    Q_INVOKABLE void scrolled(qreal distanceToEnd);
    // Stars are keyed by the book's id, or by its row when it has none.
    Q_INVOKABLE QString starKey(int row) const;
    Q_INVOKABLE bool isFavorite(const QString &key) const { return m_favorites.contains(key); }
    Q_INVOKABLE void toggleFavorite(const QString &key);

signals:
    void providerChanged();
    void favoritesChanged();

private:
    std::unique_ptr<Debouncer> m_debounce;
    QPointer<SearchProvider> m_provider;
    QSet<QString> m_favorites;
    int m_favoritesRevision = 0;
};
