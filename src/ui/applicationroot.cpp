#include "ui/applicationroot.h"

#include "ui/appservices.h"
#include "ui/theme.h"
#include "ui/windowplacement.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
const QUrl kRootQml(QStringLiteral("qrc:/Qalmor/qml/Main.qml"));
}

ApplicationRoot::ApplicationRoot(QQmlApplicationEngine &engine, const AppServices &services)
    : m_engine(engine), m_services(services)
{
}

ApplicationRoot::~ApplicationRoot()
{
    // A home screen that never joined a window is ours to delete.
    if (m_home && !m_home->parent())
        delete m_home;
}

void ApplicationRoot::prepare()
{
    if (m_root)
        return;
    const QSize windowSize = WindowPlacement::sizeAtStart(defaultWindowSize, minimumWindowSize);
    m_windowSize = windowSize;
    // Compiled now, the root's types are ready when load() makes the window.
    m_root = std::make_unique<QQmlComponent>(&m_engine, kRootQml);
    // What the window tells the theme (Main.qml binds both), told now: the home screen is made
    // with the colours and text sizes it will keep.
    Theme::instance()->setDark(m_services.theme.isDark());
    Theme::instance()->setWindowWidth(windowSize.width());
    const QVariantMap home = m_services.router.resolve(QStringLiteral("/"));
    m_homeComponent = std::make_unique<QQmlComponent>(&m_engine, home.value(QStringLiteral("url")).toUrl());
    QVariantMap properties = home.value(QStringLiteral("properties")).toMap();
    // As its implicit size: an explicit one would keep the stack from resizing it with the window.
    properties.insert(QStringLiteral("implicitWidth"), windowSize.width());
    properties.insert(QStringLiteral("implicitHeight"), windowSize.height());
    m_home = qobject_cast<QQuickItem *>(m_homeComponent->createWithInitialProperties(properties));
    if (!m_home)
        qWarning().noquote() << "the home screen did not load:" << m_homeComponent->errorString();
}

QQuickWindow *ApplicationRoot::load()
{
    prepare();
    if (!m_home)
        return nullptr;
    m_engine.setInitialProperties({{QStringLiteral("width"), m_windowSize.width()},
                                   {QStringLiteral("height"), m_windowSize.height()},
                                   {QStringLiteral("minimumWidth"), minimumWindowSize.width()},
                                   {QStringLiteral("minimumHeight"), minimumWindowSize.height()},
                                   {QStringLiteral("homeScreen"), QVariant::fromValue(m_home.data())}});
    m_engine.load(kRootQml);
    auto *window = m_engine.rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
    if (!window)
        return nullptr;
    // The home screen goes with the window, and before the stack that shows it: a stack that
    // goes first hands a screen it did not make back its own size, which at the window's end
    // would lay the screen out again over objects already gone. An object's `destroyed` comes
    // before its children go, so the stack's owner tells the moment.
    m_home->setParent(window);
    QQuickItem *stack = m_home->parentItem();
    QObject *stackOwner = stack && stack->parent() ? stack->parent() : window;
    QObject::connect(stackOwner, &QObject::destroyed, m_home, [home = m_home.data()] { delete home; });
    return window;
}
