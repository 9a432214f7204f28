#include "searchbookstate.h"

#include "booklistmodel.h"
#include "debouncer.h"
#include "searchprovider.h"

SearchBookState::SearchBookState(QObject *parent)
    : SearchBookState(nullptr, parent)
{
}

SearchBookState::SearchBookState(TimeSource *timeSource, QObject *parent)
    : QObject(parent), m_debounce(std::make_unique<Debouncer>(this, timeSource))
{
}

SearchBookState::~SearchBookState() = default;

SearchProvider *SearchBookState::provider() const
{
    return m_provider ? m_provider.data() : SearchProvider::instance();
}

void SearchBookState::setProvider(SearchProvider *provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    emit providerChanged();
}

void SearchBookState::textEdited(const QString &text)
{
    m_debounce->start(kDebounceMs, [this, text] { provider()->startLoad(text, true); });
}

void SearchBookState::clear()
{
    m_debounce->cancel();
    provider()->startLoad(QString(), true);
}

void SearchBookState::scrolled(qreal distanceToEnd)
{
    if (distanceToEnd <= kLoadMoreDistance)
        provider()->requestMore();
}

QString SearchBookState::starKey(int row) const
{
    const ViewBooksModel *book = provider()->searchResults()->at(row);
    if (book && book->id)
        return QStringLiteral("id:") + QString::number(*book->id);
    return QStringLiteral("row:") + QString::number(row);
}

void SearchBookState::toggleFavorite(const QString &key)
{
    if (!m_favorites.remove(key))
        m_favorites.insert(key);
    ++m_favoritesRevision;
    emit favoritesChanged();
}
