/*
 * Serves one shared Theme object to QML and C++. Colours and text sizes are computed on each read
 * from m_dark and m_windowWidth. setDark() or setWindowWidth() emits the single changed() signal
 * only when the value differs, and that makes QML reread every dependent property.
 */
#include "ui/theme.h"

#include <QJSEngine>

#include <cmath>

Theme::Theme(QObject *parent)
    : QObject(parent)
{
}

Theme *Theme::instance()
{
    // Created on the first call and given no parent, so it lasts for the whole run; every caller
    // gets the same object.
    static Theme *one = new Theme(nullptr);
    return one;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *one = instance();
    // CppOwnership keeps the QML engine from deleting the shared instance.
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

qreal Theme::getResponsiveFontSize(qreal width, qreal small, qreal medium, qreal large)
{
    // A NaN width gets large, as it would also through the comparisons below, which are all false
    // for NaN.
    if (std::isnan(width))
        return large;
    // Bounds: 599 gives small, 600 to 1199 medium, 1200 and up large; the default width 800 gives
    // medium, so titleSize starts at 14.
    if (width < 600)
        return small;
    if (width < 1200)
        return medium;
    return large;
}

void Theme::setDark(bool dark)
{
    // An equal value emits nothing, so a binding that rewrites the same value causes no rereads.
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}

void Theme::setWindowWidth(qreal width)
{
    // Compared exactly: any change of width, even within one size band, emits changed and makes
    // QML reread every colour too.
    if (width == m_windowWidth)
        return;
    m_windowWidth = width;
    emit changed();
}

// Each getter picks one of two fixed colours by m_dark; nothing is cached.
QColor Theme::background() const { return m_dark ? QColor(0x0E, 0x0F, 0x13) : QColor(0xF6, 0xF7, 0xFB); }
QColor Theme::appBarForeground() const { return m_dark ? QColor(Qt::white) : QColor(Qt::black); }
QColor Theme::gradientStart() const { return m_dark ? QColor(0x1F, 0x23, 0x30) : QColor(Qt::white); }
QColor Theme::gradientEnd() const { return m_dark ? QColor(0x0F, 0x11, 0x17) : QColor(Qt::white); }
QColor Theme::text() const { return m_dark ? QColor(Qt::white) : QColor(0x11, 0x18, 0x27); }
QColor Theme::mutedText() const { return m_dark ? QColor(255, 255, 255, 0xB3) : QColor(0x6B, 0x72, 0x80); }
QColor Theme::divider() const { return m_dark ? QColor(0x42, 0x42, 0x42) : QColor(0xE0, 0xE0, 0xE0); }
QColor Theme::splashBackground() const { return m_dark ? QColor(0x0E, 0x0F, 0x13) : QColor(Qt::white); }
QColor Theme::strongText() const { return m_dark ? QColor(Qt::white) : QColor(Qt::black); }
QColor Theme::cardText() const { return m_dark ? QColor(Qt::white) : QColor(0x0F, 0x17, 0x2A); }
// fromRgbF gives white with its alpha as a fraction of 1, here 0.7.
QColor Theme::cardSubtext() const { return m_dark ? QColor::fromRgbF(1, 1, 1, 0.7f) : QColor(0x49, 0x52, 0x68); }
QColor Theme::controlText() const { return m_dark ? QColor::fromRgbF(1, 1, 1, 0.8f) : QColor(0x33, 0x41, 0x55); }
QColor Theme::controlTextSoft() const { return m_dark ? QColor::fromRgbF(1, 1, 1, 0.7f) : QColor(0x33, 0x41, 0x55); }
QColor Theme::surface() const { return m_dark ? QColor(0x17, 0x1A, 0x22) : QColor(Qt::white); }
QColor Theme::surfaceEnd() const { return m_dark ? QColor(0x10, 0x13, 0x1A) : QColor(0xF9, 0xFA, 0xFF); }
QColor Theme::cardBorder() const { return m_dark ? QColor(0x2A, 0x2F, 0x3A) : QColor(0xE7, 0xE9, 0xF5); }
QColor Theme::fieldBorder() const { return m_dark ? QColor(0x2A, 0x2F, 0x3A) : QColor(0xE3, 0xE7, 0xF3); }
QColor Theme::popupBackground() const { return m_dark ? QColor(0x1F, 0x23, 0x30) : QColor(Qt::white); }
QColor Theme::snackBackground() const { return m_dark ? QColor(0xE5, 0xE7, 0xEB) : QColor(0x1F, 0x23, 0x30); }
QColor Theme::snackText() const { return m_dark ? QColor(0x11, 0x18, 0x27) : QColor(Qt::white); }
QColor Theme::errorText() const { return m_dark ? QColor(0xFC, 0xA5, 0xA5) : QColor(0xB9, 0x1C, 0x1C); }
QColor Theme::dangerSoft() const { return m_dark ? QColor(0x2F, 0x36, 0x46) : QColor(0xFE, 0xE2, 0xE2); }
QColor Theme::dangerIcon() const { return m_dark ? QColor(Qt::white) : QColor(0xB9, 0x1C, 0x1C); }
QColor Theme::selectedSoft() const { return m_dark ? QColor(0x2F, 0x36, 0x46) : QColor(0xEF, 0xF4, 0xFF); }
QColor Theme::starColor() const { return m_dark ? QColor(0xFF, 0xD7, 0x40) : QColor(0xFF, 0xA0, 0x00); }
QColor Theme::emptyStateIcon() const { return m_dark ? QColor(255, 255, 255, 0xB3) : QColor(0, 0, 0, 0x8A); }
