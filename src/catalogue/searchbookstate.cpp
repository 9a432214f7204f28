/*
 * Turns the search tab's edits into delayed fresh loads on a SearchProvider, kDebounceMs after the
 * last edit. clear() cancels the wait and loads an empty query at once.
 */
#include "catalogue/searchbookstate.h"

#include "catalogue/booklistmodel.h"
#include "catalogue/debouncer.h"
#include "catalogue/searchprovider.h"
#include "platform/engineservices.h"

#include <QQmlEngine>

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
    // With no provider set, the one registered with this object's QML engine is looked up on every
    // call.
    return m_provider ? m_provider.data() : EngineServices::find<SearchProvider>(qmlEngine(this));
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
