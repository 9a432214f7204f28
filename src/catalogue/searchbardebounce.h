#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class Debouncer;
class TimeSource;

// The state of one smart search bar: it reports the field's text, trimmed,
// once the user has paused typing for `debounceMs`, reports "" at once when
// the field is cleared, and keeps the single selected choice chip.
class SearchBarDebounce : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int debounceMs READ debounceMs WRITE setDebounceMs NOTIFY debounceMsChanged)
    Q_PROPERTY(QVariant selectedChip READ selectedChip NOTIFY selectedChipChanged)
    Q_PROPERTY(bool pending READ isPending NOTIFY pendingChanged)

public:
    explicit SearchBarDebounce(QObject *parent = nullptr);
    SearchBarDebounce(TimeSource *timeSource, QObject *parent = nullptr);
    ~SearchBarDebounce() override;

    int debounceMs() const { return m_debounceMs; }
    void setDebounceMs(int ms);
    // The label of the selected chip, or null when none is selected.
    QVariant selectedChip() const;
    bool isPending() const;

    // Every change of the field's text restarts the delay.
    Q_INVOKABLE void textEdited(const QString &text);
    // The clear button: drops a pending report, reports "" at once, then
    // tells the owner that the field was cleared.
    Q_INVOKABLE void clear();
    // A chip reports its new selected state; tapping the selected chip
    // deselects it.
    Q_INVOKABLE void chipToggled(const QString &label, bool selected);
    Q_INVOKABLE bool isChipSelected(const QString &label) const;

signals:
    void debounceMsChanged();
    void selectedChipChanged();
    void pendingChanged();
    void reported(const QString &text);
    void chipSelected(const QVariant &label);
    void cleared();

private:
    std::unique_ptr<Debouncer> m_timer;
    int m_debounceMs = 300;
    std::optional<QString> m_selectedChip;
};
