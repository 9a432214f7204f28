/*
 * Holds the interface language. The constructor reads the stored code once, and apply() loads its
 * catalogue but signals and retranslates the attached engines only on a real change. setLocale()
 * checks the code, applies it, then stores it.
 */
#include "ui/localeprovider.h"
#include "platform/engineservices.h"

#include "texts/applocalizations.h"
#include "platform/box.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace {

const QString kKey = QStringLiteral("locale");

} // namespace

LocaleProvider::LocaleProvider(Box *settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    // No settings box gives "ar"; as m_locale starts as "ar", that first apply emits nothing.
    apply(fromCode(m_settings ? m_settings->get(kKey) : QVariant()));
}

LocaleProvider *LocaleProvider::create(QQmlEngine *engine, QJSEngine *)
{
    // The program's one object, handed to the engine by whoever built it.
    LocaleProvider *one = EngineServices::find<LocaleProvider>(engine);
    // CppOwnership stops the engine from deleting the shared object.
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    if (one)
        one->attachEngine(engine);
    return one;
}

QString LocaleProvider::fromCode(const QVariant &stored)
{
    // A stored number, or any code but "en" or "ur", yields "ar".
    if (stored.typeId() == QMetaType::QString) {
        const QString code = stored.toString();
        if (code == QLatin1String("en") || code == QLatin1String("ur"))
            return code;
    }
    return QStringLiteral("ar");
}

bool LocaleProvider::isRightToLeft() const
{
    return AppLocalizations::isRightToLeft(m_locale);
}

void LocaleProvider::attachEngine(QQmlEngine *engine)
{
    if (!engine)
        return;
    // Each engine is kept once, so a change retranslates it once.
    for (const auto &known : std::as_const(m_engines)) {
        if (known == engine)
            return;
    }
    m_engines.append(engine);
}

void LocaleProvider::apply(const QString &code)
{
    AppLocalizations::load(code);
    const bool changed = code != m_locale;
    m_locale = code;
    if (changed) {
        emit localeChanged();
        for (const auto &engine : std::as_const(m_engines)) {
            // QPointer entries of destroyed engines read as null and are skipped.
            if (engine)
                engine->retranslate();
        }
    }
}

bool LocaleProvider::setLocale(const QString &code, QString *error)
{
    const QString language = AppLocalizations::canonicalLanguageCode(code);
    if (!AppLocalizations::supportedLanguages().contains(language)) {
        if (error)
            *error = QStringLiteral("Unsupported language: ") + code;
        return false;
    }
    // The language is applied before the write, so a missing box or a failed put keeps it for this
    // run yet returns false.
    apply(language);
    if (!m_settings) {
        if (error)
            *error = QStringLiteral("The settings box is not open.");
        return false;
    }
    return m_settings->put(kKey, language, error);
}
