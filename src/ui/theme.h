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
    // The colours of cards, panels, fields and messages, light and dark.
    Q_PROPERTY(QColor strongText READ strongText NOTIFY changed)
    Q_PROPERTY(QColor cardText READ cardText NOTIFY changed)
    Q_PROPERTY(QColor cardSubtext READ cardSubtext NOTIFY changed)
    Q_PROPERTY(QColor controlText READ controlText NOTIFY changed)
    Q_PROPERTY(QColor controlTextSoft READ controlTextSoft NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor surfaceEnd READ surfaceEnd NOTIFY changed)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY changed)
    Q_PROPERTY(QColor fieldBorder READ fieldBorder NOTIFY changed)
    Q_PROPERTY(QColor popupBackground READ popupBackground NOTIFY changed)
    Q_PROPERTY(QColor snackBackground READ snackBackground NOTIFY changed)
    Q_PROPERTY(QColor snackText READ snackText NOTIFY changed)
    Q_PROPERTY(QColor errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QColor dangerSoft READ dangerSoft NOTIFY changed)
    Q_PROPERTY(QColor dangerIcon READ dangerIcon NOTIFY changed)
    Q_PROPERTY(QColor selectedSoft READ selectedSoft NOTIFY changed)
    Q_PROPERTY(QColor starColor READ starColor NOTIFY changed)
    Q_PROPERTY(QColor emptyStateIcon READ emptyStateIcon NOTIFY changed)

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
    QColor strongText() const;  // black on light, white on dark: outlines and text that must stand out most
    QColor cardText() const;  // titles on cards, panels and fields
    QColor cardSubtext() const;  // second lines on cards, panels and fields
    QColor controlText() const;  // small controls on cards (icon buttons, status rows)
    QColor controlTextSoft() const;  // a control at rest (a star not chosen)
    QColor surface() const;  // cards, panels, fields and chips
    QColor surfaceEnd() const;  // where a card's gradient ends; rows inside a panel
    QColor cardBorder() const;  // borders of cards and panels
    QColor fieldBorder() const;  // borders of fields and chips
    QColor popupBackground() const;  // drop-down lists
    QColor snackBackground() const;  // the short message at the bottom
    QColor snackText() const;
    QColor errorText() const;  // a failure in words
    QColor dangerSoft() const;  // behind a destructive button
    QColor dangerIcon() const;  // a destructive button's icon
    QColor selectedSoft() const;  // behind a chosen toggle
    QColor starColor() const;  // a chosen star
    QColor emptyStateIcon() const;  // the large icon of an empty or failed view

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
