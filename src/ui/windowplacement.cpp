#include "ui/windowplacement.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <optional>

namespace {
QString &filePath()
{
    static QString path;
    return path;
}
} // namespace

WindowPlacement::WindowPlacement(QObject *parent) : QObject(parent)
{
    m_saveLater = new QTimer(this);
    m_saveLater->setSingleShot(true);
    m_saveLater->setInterval(500);
    connect(m_saveLater, &QTimer::timeout, this, &WindowPlacement::remember);
}

void WindowPlacement::setFile(const QString &path)
{
    filePath() = path;
}

QString WindowPlacement::file()
{
    return filePath();
}

QString WindowPlacement::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/qalmor/window.ini");
}

std::optional<WindowPlacement::Placement> WindowPlacement::load()
{
    QSettings settings(file(), QSettings::IniFormat);
    const QRect geometry = settings.value(QStringLiteral("window/geometry")).toRect();
    if (!geometry.isValid())
        return std::nullopt;
    return Placement{geometry, settings.value(QStringLiteral("window/maximised")).toBool()};
}

void WindowPlacement::save(const Placement &placement)
{
    QSettings settings(file(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("window/geometry"), placement.geometry);
    settings.setValue(QStringLiteral("window/maximised"), placement.maximised);
    settings.sync();
}

QRect WindowPlacement::fitted(const QRect &saved, const QList<QRect> &availableScreens, QSize minimum)
{
    const QSize size = saved.size().expandedTo(minimum);
    for (const QRect &screen : availableScreens) {
        const QRect shown = screen.intersected(QRect(saved.topLeft(), size));
        if (shown.width() >= 100 && shown.height() >= 60)
            return QRect(saved.topLeft(), size.boundedTo(screen.size().expandedTo(minimum)));
    }
    return QRect(QPoint(), size); // no position: the system places it
}

namespace {
QList<QRect> availableScreens()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    return screens;
}
} // namespace

QSize WindowPlacement::sizeAtStart(QSize fallback, QSize minimum)
{
    if (file().isEmpty())
        return fallback;
    const std::optional<Placement> saved = load();
    return saved ? fitted(saved->geometry, availableScreens(), minimum).size() : fallback;
}

void WindowPlacement::follow(QQuickWindow *window)
{
    if (!window || m_window || file().isEmpty())
        return;
    m_window = window;
    if (const std::optional<Placement> saved = load()) {
        const QRect geometry = fitted(saved->geometry, availableScreens(), window->minimumSize());
        if (geometry.topLeft().isNull() && !saved->geometry.topLeft().isNull())
            window->resize(geometry.size());
        else
            window->setGeometry(geometry);
        m_normalGeometry = window->geometry();
        m_maximised = saved->maximised;
        if (saved->maximised)
            window->setVisibility(QWindow::Maximized);
    } else {
        m_normalGeometry = window->geometry();
    }
    // Read once the window has settled: a maximise moves and resizes the window before its
    // state says maximised.
    const auto changed = [this] { m_saveLater->start(); };
    connect(window, &QWindow::xChanged, this, changed);
    connect(window, &QWindow::yChanged, this, changed);
    connect(window, &QWindow::widthChanged, this, changed);
    connect(window, &QWindow::heightChanged, this, changed);
    connect(window, &QWindow::visibilityChanged, this, changed);
    connect(qApp, &QGuiApplication::aboutToQuit, this, &WindowPlacement::remember);
}

void WindowPlacement::remember()
{
    // Hidden, minimised and full screen are passing states: what is kept is the last size and
    // place in the window's normal state, and whether it was maximised.
    if (!m_window)
        return;
    const QWindow::Visibility visibility = m_window->visibility();
    if (visibility == QWindow::Windowed)
        m_normalGeometry = m_window->geometry();
    if (visibility == QWindow::Windowed || visibility == QWindow::Maximized)
        m_maximised = visibility == QWindow::Maximized;
    if (m_normalGeometry.isValid())
        save(Placement{m_normalGeometry, m_maximised});
}
