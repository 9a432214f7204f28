#include "ui/theme.h"

#include <QJSEngine>

#include <cmath>

Theme::Theme(QObject *parent)
    : QObject(parent)
{
}

Theme *Theme::instance()
{
    static Theme *one = new Theme(nullptr);
    return one;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *one = instance();
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

qreal Theme::getResponsiveFontSize(qreal width, qreal small, qreal medium, qreal large)
{
    if (std::isnan(width))
        return large;
    if (width < 600)
        return small;
    if (width < 1200)
        return medium;
    return large;
}

void Theme::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}

void Theme::setWindowWidth(qreal width)
{
    if (width == m_windowWidth)
        return;
    m_windowWidth = width;
    emit changed();
}

QColor Theme::background() const { return m_dark ? QColor(0x0E, 0x0F, 0x13) : QColor(0xF6, 0xF7, 0xFB); }
QColor Theme::appBarForeground() const { return m_dark ? QColor(Qt::white) : QColor(Qt::black); }
QColor Theme::gradientStart() const { return m_dark ? QColor(0x1F, 0x23, 0x30) : QColor(Qt::white); }
QColor Theme::gradientEnd() const { return m_dark ? QColor(0x0F, 0x11, 0x17) : QColor(Qt::white); }
QColor Theme::text() const { return m_dark ? QColor(Qt::white) : QColor(0x11, 0x18, 0x27); }
QColor Theme::mutedText() const { return m_dark ? QColor(255, 255, 255, 0xB3) : QColor(0x6B, 0x72, 0x80); }
QColor Theme::divider() const { return m_dark ? QColor(0x42, 0x42, 0x42) : QColor(0xE0, 0xE0, 0xE0); }
QColor Theme::splashBackground() const { return m_dark ? QColor(0x0E, 0x0F, 0x13) : QColor(Qt::white); }
