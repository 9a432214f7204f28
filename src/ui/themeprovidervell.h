#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Box;
class QJSEngine;
class QQmlEngine;

// The theme mode chosen by the user: "system", "light" or "dark", kept under "theme_mode" in the
// `settings` box. Follows writes of that key from anywhere while the program runs.
class ThemeProviderVell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    // The theme in force: the chosen mode, or the system's brightness for "system".
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)

public:
    using SystemIsDark = std::function<bool()>;

    // settings may be null (nothing is read or written). systemIsDark defaults to the
    // brightness of the application palette.
    explicit ThemeProviderVell(Box *settings, SystemIsDark systemIsDark = {}, QObject *parent = nullptr);

    // The holder handed to the engine (AppServices makes it over the `settings` box).
    static ThemeProviderVell *create(QQmlEngine *, QJSEngine *);

    static QStringList modes() { return {QStringLiteral("system"), QStringLiteral("dark"), QStringLiteral("light")}; }
    // Stored value -> mode: "dark", "light", else "system" (also for a value that is not text).
    static QString modeFromStored(const QVariant &stored);

    QString mode() const { return m_mode; }
    bool isDark() const;

    // Writes the mode first and applies it once the write is done. An unknown mode or a failed
    // write changes nothing and returns false (the reason in *error).
    bool setMode(const QString &mode, QString *error);
    Q_INVOKABLE bool setMode(const QString &mode) { return setMode(mode, nullptr); }

    // The system's brightness changed (tests, or the palette changed).
    void refreshSystemBrightness();

signals:
    void modeChanged();
    void darkChanged();

private:
    void load();
    void apply(const QString &mode);

    QPointer<Box> m_settings;
    SystemIsDark m_systemIsDark;
    QString m_mode = QStringLiteral("system");
    bool m_dark = false;
};
