#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class Box;
class QJSEngine;
class QQmlEngine;

// The interface language: "ar" (default), "en" or "ur", kept under "locale" in the `settings`
// box and read from it once. Changing it installs that language's catalogue and re-evaluates
// every qsTrId binding of the attached QML engines at once.
class LocaleProvider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(bool rightToLeft READ isRightToLeft NOTIFY localeChanged)

public:
    explicit LocaleProvider(Box *settings, QObject *parent = nullptr);
    static LocaleProvider *create(QQmlEngine *engine, QJSEngine *);

    // Stored value -> language: "en", "ur", else "ar" (also for a value that is not text).
    static QString fromCode(const QVariant &stored);

    QString locale() const { return m_locale; }
    bool isRightToLeft() const;

    // Applies the language at once, then writes it. A failed write keeps the language for this
    // run and returns false; an unsupported language changes nothing and returns false.
    bool setLocale(const QString &code, QString *error);
    Q_INVOKABLE bool setLocale(const QString &code) { return setLocale(code, nullptr); }

    // Engines whose bindings are re-translated when the language changes.
    void attachEngine(QQmlEngine *engine);

signals:
    void localeChanged();

private:
    void apply(const QString &code);

    QPointer<Box> m_settings;
    QString m_locale = QStringLiteral("ar");
    QList<QPointer<QQmlEngine>> m_engines;
};
