#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QSize>

#include <memory>

class QQmlApplicationEngine;
class QQmlComponent;
class QQuickWindow;
class AppServices;

// Loads the application root, Main.qml, in two steps. A window cannot be made until the graphics
// driver has loaded (GraphicsWarmUp), but the home screen needs no window: prepare() compiles the
// root and makes the home screen at the size the window will have, while the driver may still be
// loading on another thread; load() then makes the window around it.
//
// The home screen carries the window's font, direction, locale and Material colours itself, so
// that joining the window changes nothing in it and nothing is laid out twice.
class ApplicationRoot {
public:
    // The window's size when no earlier size is kept (WindowPlacement), and its smallest.
    static constexpr QSize defaultWindowSize{1100, 720};
    static constexpr QSize minimumWindowSize{800, 600};

    ApplicationRoot(QQmlApplicationEngine &engine, const AppServices &services);
    ~ApplicationRoot();
    ApplicationRoot(const ApplicationRoot &) = delete;
    ApplicationRoot &operator=(const ApplicationRoot &) = delete;

    // Compiles Main.qml and makes the home screen for the window's size at start (the kept one,
    // else the default). Needs no window and no graphics driver.
    void prepare();
    // Makes the window (prepare() first, if it was not called) with the home screen in its
    // stack; the window, or nullptr when the root or the home screen did not load (the engine has
    // reported why).
    QQuickWindow *load();
    // The prepared home screen (nullptr before prepare(), or when it did not load).
    QQuickItem *homeScreen() const { return m_home; }

private:
    QQmlApplicationEngine &m_engine;
    const AppServices &m_services;
    std::unique_ptr<QQmlComponent> m_root;
    std::unique_ptr<QQmlComponent> m_homeComponent;
    QPointer<QQuickItem> m_home;
    QSize m_windowSize;
};
