#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Debouncer;
class TimeSource;
#include "catalogue/searchprovider.h"

// The search tab's own state: the delayed search after the last keystroke (the
// one wait between a key and its search; the results view pages through the
// provider's list itself). The stars given during a
// visit live in the tab's BookStateModel.
class SearchBookState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SearchProvider *provider READ provider WRITE setProvider NOTIFY providerChanged)

public:
    static constexpr int kDebounceMs = 350;

    explicit SearchBookState(QObject *parent = nullptr);
    SearchBookState(TimeSource *timeSource, QObject *parent = nullptr);
    ~SearchBookState() override;

    SearchProvider *provider() const;
    void setProvider(SearchProvider *provider);

    // Every change of the field restarts the delay; the search then runs
    // with the text as it was at this change.
    Q_INVOKABLE void textEdited(const QString &text);
    // The clear button: drops a pending search and empties the results.
    Q_INVOKABLE void clear();

signals:
    void providerChanged();

private:
    std::unique_ptr<Debouncer> m_debounce;
    QPointer<SearchProvider> m_provider;
};
