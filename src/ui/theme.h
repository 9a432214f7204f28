#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Colours, font family and text sizes of the light and dark themes. The root binds `dark` to
// ThemeProviderVell.dark and `windowWidth` to its width; views read the rest.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentSoft READ accentSoft CONSTANT)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor appBarForeground READ appBarForeground NOTIFY changed)
    Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY changed)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor mutedText READ mutedText NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor splashBackground READ splashBackground NOTIFY changed)

    Q_PROPERTY(qreal appBarTitleSize READ appBarTitleSize CONSTANT)
    Q_PROPERTY(qreal titleSize READ titleSize NOTIFY changed)
    Q_PROPERTY(qreal bodyLargeSize READ bodyLargeSize NOTIFY changed)
    Q_PROPERTY(qreal bodyMediumSize READ bodyMediumSize NOTIFY changed)
    Q_PROPERTY(qreal bodySmallSize READ bodySmallSize NOTIFY changed)
    Q_PROPERTY(qreal bodyMediumLineHeight READ bodyMediumLineHeight CONSTANT)

public:
    // No default constructor: QML must use create(), which hands out the one instance.
    explicit Theme(QObject *parent);
    static Theme *instance();
    static Theme *create(QQmlEngine *, QJSEngine *);

    // small below 600, medium below 1200, large from 1200 (and for a width that is not a number).
    Q_INVOKABLE static qreal getResponsiveFontSize(qreal width, qreal small, qreal medium, qreal large);

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);

    static QString fontFamily() { return QStringLiteral("Wafeq"); }
    static QColor accent() { return QColor(0x0A, 0x85, 0x10); }
    static QColor accentSoft() { return QColor(0x0A, 0x85, 0x10, 31); } // 12 %
    QColor background() const;
    QColor appBarForeground() const;
    QColor gradientStart() const;
    QColor gradientEnd() const;
    QColor text() const;
    QColor mutedText() const;
    QColor divider() const;
    QColor splashBackground() const;

    static qreal appBarTitleSize() { return 23; }
    qreal titleSize() const { return getResponsiveFontSize(m_windowWidth, 14, 14, 18); }
    qreal bodyLargeSize() const { return getResponsiveFontSize(m_windowWidth, 16, 16, 16); }
    qreal bodyMediumSize() const { return getResponsiveFontSize(m_windowWidth, 13, 13, 16); }
    qreal bodySmallSize() const { return getResponsiveFontSize(m_windowWidth, 12, 12, 13); }
    static qreal bodyMediumLineHeight() { return 1.6; }

signals:
    void changed();

private:
    bool m_dark = false;
    qreal m_windowWidth = 800;
};
