#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickWindow;
class QTimer;

// Where the main window was and how large, and whether it was maximised, kept across starts in
// the user's configuration folder ("qalmor/window.ini", named by main()). A place that no screen shows any more
// (a monitor unplugged) gives way to the size alone, centred by the window system.
//
// QML: Component.onCompleted: WindowPlacement.follow(root)
class WindowPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit WindowPlacement(QObject *parent = nullptr);

    // Puts the window where it was last time, then writes down every later move, resize and
    // maximise (a moment after it settles, and when the window closes).
    Q_INVOKABLE void follow(QQuickWindow *window);

    // The file the placement lives in; none (nothing kept) until the program names one.
    static void setFile(const QString &path);
    static QString file();
    static QString defaultFile();

    struct Placement {
        QRect geometry; // the window's frame-less geometry while not maximised
        bool maximised = false;
    };
    static std::optional<Placement> load();
    static void save(const Placement &placement);
    // The geometry to use on these screens: the saved one where it shows on one of them (at
    // least a 100 x 60 corner of it), else the saved size alone (position left to the system).
    static QRect fitted(const QRect &saved, const QList<QRect> &availableScreens, QSize minimum);
    // The size follow() will give a window on these screens (a maximised window is sized by the
    // window system afterwards): the kept one, fitted, else `fallback`.
    static QSize sizeAtStart(QSize fallback, QSize minimum);

private:
    void remember();

    QPointer<QQuickWindow> m_window;
    QRect m_normalGeometry;
    bool m_maximised = false;
    QTimer *m_saveLater = nullptr;
};
