#include "ui/themeprovidervell.h"
#include "platform/engineservices.h"

#include "platform/box.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QPalette>

namespace {

const QString kKey = QStringLiteral("theme_mode");

bool paletteIsDark()
{
    if (!qGuiApp)
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace

ThemeProviderVell::ThemeProviderVell(Box *settings, SystemIsDark systemIsDark, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_systemIsDark(systemIsDark ? std::move(systemIsDark) : SystemIsDark(paletteIsDark))
{
    m_dark = isDark();
    load();
    if (m_settings) {
        connect(m_settings, &Box::keyChanged, this, [this](const QVariant &key) {
            if (key.typeId() == QMetaType::QString && key.toString() == kKey)
                load();
        });
    }
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::paletteChanged, this, &ThemeProviderVell::refreshSystemBrightness);
}

ThemeProviderVell *ThemeProviderVell::create(QQmlEngine *engine, QJSEngine *)
{
    // The program's one object, handed to the engine by whoever built it.
    ThemeProviderVell *one = EngineServices::find<ThemeProviderVell>(engine);
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

QString ThemeProviderVell::modeFromStored(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("dark") || text == QLatin1String("light"))
            return text;
    }
    return QStringLiteral("system");
}

bool ThemeProviderVell::isDark() const
{
    if (m_mode == QLatin1String("dark"))
        return true;
    if (m_mode == QLatin1String("light"))
        return false;
    return m_systemIsDark();
}

void ThemeProviderVell::load()
{
    apply(modeFromStored(m_settings ? m_settings->get(kKey) : QVariant()));
}

void ThemeProviderVell::apply(const QString &mode)
{
    if (mode != m_mode) {
        m_mode = mode;
        emit modeChanged();
    }
    refreshSystemBrightness();
}

void ThemeProviderVell::refreshSystemBrightness()
{
    const bool dark = isDark();
    if (dark != m_dark) {
        m_dark = dark;
        emit darkChanged();
    }
}

bool ThemeProviderVell::setMode(const QString &mode, QString *error)
{
    if (!modes().contains(mode)) {
        if (error)
            *error = QStringLiteral("Unknown theme mode: ") + mode;
        return false;
    }
    if (!m_settings) {
        if (error)
            *error = QStringLiteral("The settings box is not open.");
        return false;
    }
    QString writeError;
    if (!m_settings->put(kKey, mode, &writeError)) {
        if (error)
            *error = writeError;
        return false;
    }
    apply(mode);
    return true;
}
