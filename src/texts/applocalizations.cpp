#include "texts/applocalizations.h"

#include "texts/toolkittranslations.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QLocale>
#include <QTranslator>

namespace {

struct Catalogue {
    QTranslator translator;
    QString language;
    bool installed = false;
};

Catalogue &catalogue()
{
    static Catalogue c;
    return c;
}

} // namespace

AppLocalizations *AppLocalizations::instance()
{
    static AppLocalizations *one = new AppLocalizations;
    return one;
}

AppLocalizations *AppLocalizations::create(QQmlEngine *, QJSEngine *)
{
    AppLocalizations *one = instance();
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

QStringList AppLocalizations::supportedLanguages()
{
    return {QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("ur")};
}

QString AppLocalizations::canonicalLanguageCode(const QString &localeName)
{
    const QString trimmed = localeName.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QLocale locale(trimmed);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return {};
    return QLocale::languageToCode(locale.language());
}

bool AppLocalizations::isSupported(const QString &localeName)
{
    return supportedLanguages().contains(canonicalLanguageCode(localeName));
}

bool AppLocalizations::isRightToLeft(const QString &languageCode)
{
    return languageCode != QLatin1String("en");
}

QString AppLocalizations::fromSystemLanguages(const QStringList &uiLanguages)
{
    for (const QString &name : uiLanguages) {
        const QLocale locale(name);
        if (locale.language() == QLocale::Arabic)
            return QStringLiteral("ar");
        if (locale.language() == QLocale::English)
            return QStringLiteral("en");
        if (locale.language() == QLocale::CentralKurdish)
            return QStringLiteral("ur");
    }
    return QStringLiteral("ar");
}

bool AppLocalizations::load(const QString &localeName, QString *error)
{
    const QString code = canonicalLanguageCode(localeName);
    if (!supportedLanguages().contains(code)) {
        if (error)
            *error = QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". "
                                    "Please report this problem together with the configuration of the "
                                    "catalogue generator.").arg(localeName);
        return false;
    }
    Catalogue &c = catalogue();
    if (c.installed && c.language == code)
        return true;
    if (!c.translator.load(QStringLiteral(":/i18n/qalmor_") + code + QStringLiteral(".qm"))) {
        if (error)
            *error = QStringLiteral("The text catalogue for \"%1\" is missing from the program.").arg(code);
        return false;
    }
    if (!c.installed)
        c.installed = QCoreApplication::installTranslator(&c.translator);
    else
        // Re-installing makes QCoreApplication send LanguageChange for the reloaded catalogue.
        QCoreApplication::installTranslator(&c.translator);
    c.language = code;
    // The toolkit's own texts (dialog buttons, the Back key's name) follow the same language.
    ToolkitTranslations::load(code);
    return c.installed;
}

QString AppLocalizations::currentLanguage()
{
    const Catalogue &c = catalogue();
    return c.installed ? c.language : QStringLiteral("ar");
}

QString AppLocalizations::text(const QString &key)
{
    return qtTrId(key.toUtf8().constData());
}

// Numbers are written with Western digits in every language (QString::number, not QLocale).
// The multi-argument arg() keeps an inserted value from being read as a further placeholder.
QString AppLocalizations::pageOf(int n, int m)
{
    return numberPair(text(QStringLiteral("pageOf")), n, m);
}

// Every language writes the pair "n / m" with n first; the pair sits in one left-to-right
// isolate, so a right-to-left line shows "3 / 10" and not "10 / 3".
QString AppLocalizations::numberPair(const QString &pattern, qint64 n, qint64 m)
{
    // A left-to-right mark opens the isolate: Qt's layout otherwise sets a number that starts an
    // isolate after Arabic text apart from the rest of it.
    return pattern.arg(QStringLiteral("\u2066\u200E") + QString::number(n), QString::number(m) + QChar(0x2069));
}

QString AppLocalizations::pageRangeHint(int n)
{
    return text(QStringLiteral("pageRangeHint")).arg(QString::number(n));
}

QString AppLocalizations::savedIn(const QString &path)
{
    // The path sits in an isolate of its own: in a right-to-left sentence it keeps its order and
    // does not pull the words around it to its side.
    return text(QStringLiteral("savedIn")).arg(isolatedPath(path));
}

QString AppLocalizations::isolatedPath(const QString &path)
{
    QString shown = QStringLiteral("\u2066\u200E");
    for (const QChar c : path) {
        // A mark or isolate of the path's own could end the isolate early or turn it around.
        const QChar::Direction direction = c.direction();
        if (direction == QChar::DirLRE || direction == QChar::DirRLE || direction == QChar::DirLRO
            || direction == QChar::DirRLO || direction == QChar::DirPDF || direction == QChar::DirLRI
            || direction == QChar::DirRLI || direction == QChar::DirFSI || direction == QChar::DirPDI)
            continue;
        shown += c;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            shown += QChar(0x200E);
    }
    return shown + QChar(0x2069);
}

QString AppLocalizations::lineInDirection(const QString &line, bool rightToLeft)
{
    if (line.isEmpty())
        return line;
    return QChar(rightToLeft ? 0x200F : 0x200E) + line;
}

QString AppLocalizations::moreAnnouncements(int count)
{
    if (count == 1)
        return text(QStringLiteral("moreAnnouncementsOne"));
    return text(QStringLiteral("moreAnnouncements")).arg(count);
}

QString AppLocalizations::fileDownloadFailed(const QString &error)
{
    return text(QStringLiteral("fileDownloadFailed")).arg(error);
}
