/*
 * Turns a field's edits into one debounced, trimmed text report and keeps the single selected
 * chip. Every edit restarts the same Debouncer, so only the last edit within the delay is
 * reported. clear() cancels that report and reports an empty string at once.
 */
#include "catalogue/searchbardebounce.h"

#include "catalogue/debouncer.h"

SearchBarDebounce::SearchBarDebounce(QObject *parent)
    : SearchBarDebounce(nullptr, parent)
{
}

SearchBarDebounce::SearchBarDebounce(TimeSource *timeSource, QObject *parent)
    : QObject(parent), m_timer(std::make_unique<Debouncer>(this, timeSource))
{
}

SearchBarDebounce::~SearchBarDebounce() = default;

void SearchBarDebounce::setDebounceMs(int ms)
{
    if (ms == m_debounceMs)
        return;
    m_debounceMs = ms;
    emit debounceMsChanged();
}

QVariant SearchBarDebounce::selectedChip() const
{
    return m_selectedChip ? QVariant(*m_selectedChip) : QVariant();
}

bool SearchBarDebounce::isPending() const
{
    return m_timer->isPending();
}

void SearchBarDebounce::textEdited(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The delay is read at the edit, so a change of debounceMs applies from the next edit on.
    m_timer->start(m_debounceMs, [this, trimmed] {
        emit pendingChanged();
        emit reported(trimmed);
    });
    emit pendingChanged();
}

void SearchBarDebounce::clear()
{
    // A report delayed from before the clear would bring the old text back.
    m_timer->cancel();
    emit pendingChanged();
    emit reported(QString());
    emit cleared();
}

void SearchBarDebounce::chipToggled(const QString &label, bool selected)
{
    // Selecting a chip replaces any earlier one. Deselecting clears the choice whatever label it
    // names.
    if (selected)
        m_selectedChip = label;
    else
        m_selectedChip.reset();
    emit selectedChipChanged();
    emit chipSelected(selectedChip());
}

bool SearchBarDebounce::isChipSelected(const QString &label) const
{
    return m_selectedChip && *m_selectedChip == label;
}
