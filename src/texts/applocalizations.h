#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The text catalogue: every language-dependent text by its key, in Arabic ("ar", the default),
// English ("en") or Kurdish Sorani ("ur"). The texts live in translations/qalmor_<code>.ts and are
// looked up by ID (qsTrId in QML, text() here); load() installs the catalogue of one language.
class AppLocalizations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static AppLocalizations *instance();
    static AppLocalizations *create(QQmlEngine *, QJSEngine *);

    // "ar", "en", "ur", in this order.
    static QStringList supportedLanguages();
    // The language part of a locale name in its canonical form: "ar_EG" -> "ar", "iw" -> "he",
    // "ur" -> "ur". Empty for a name that names no language.
    static QString canonicalLanguageCode(const QString &localeName);
    static bool isSupported(const QString &localeName);
    static bool isRightToLeft(const QString &languageCode);
    // The program's language for the system's preferred languages (QLocale::uiLanguages()), in
    // their order: Arabic, English, or Kurdish Sorani ("ckb", which the program calls "ur"; the
    // system's "ur" is Urdu and is not taken for it). "ar" when none of them is one of the three.
    static QString fromSystemLanguages(const QStringList &uiLanguages);

    // Installs the catalogue for the locale's language. An unsupported locale installs nothing,
    // leaves the current catalogue in force and returns false with the reason in *error.
    static bool load(const QString &localeName, QString *error = nullptr);
    // The language whose catalogue is in force ("ar" before any load).
    static QString currentLanguage();

    Q_INVOKABLE static QString text(const QString &key);
    Q_INVOKABLE static QString pageOf(int n, int m);
    // `pattern` (a text with "%1 / %2") with n and m, the pair kept left to right in every
    // language.
    static QString numberPair(const QString &pattern, qint64 n, qint64 m);
    Q_INVOKABLE static QString pageRangeHint(int n);
    Q_INVOKABLE static QString savedIn(const QString &path);
    // A file path as shown inside a sentence: in a left-to-right isolate, with a left-to-right
    // mark after every separator, so that folders with Arabic names keep their order
    // ("/home/المستندات/كتاب.pdf" is not turned into "كتاب/المستندات").
    static QString isolatedPath(const QString &path);
    // `line` starting with a direction mark (U+200F or U+200E), so that it is laid out in the
    // interface's direction whatever it holds. A line made of isolated pieces alone (a card's
    // "title:author(year)") would otherwise always run left to right, and under a right-to-left
    // interface its title would stand left of its author.
    Q_INVOKABLE static QString lineInDirection(const QString &line, bool rightToLeft);
    Q_INVOKABLE static QString fileDownloadFailed(const QString &error);
    // The line under a notification that stands for `count` other announcements.
    static QString moreAnnouncements(int count);

private:
    AppLocalizations() = default;
};
