#include "ui/graphicswarmup.h"

#include <QGuiApplication>
#include <QOpenGLContext>

namespace {

// Whether the scene graph will draw with OpenGL, told from the platform and the environment alone:
// asking Qt (the window's graphics API, whether contexts may live on other threads) loads the
// driver on this thread, the very work to be moved off it.
bool sceneGraphUsesOpenGl()
{
    const QByteArray rhiBackend = qgetenv("QSG_RHI_BACKEND").toLower();
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !(rhiBackend.isEmpty() || rhiBackend == "opengl" || rhiBackend == "gl"))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform == u"xcb" || platform.startsWith(u"wayland");
}

} // namespace

bool GraphicsWarmUp::willRun()
{
    return sceneGraphUsesOpenGl();
}

GraphicsWarmUp::GraphicsWarmUp()
{
    if (!willRun())
        return;
    m_thread = std::thread([] {
        QOpenGLContext context;
        context.create();  // a failure here is the scene graph's to report, when it tries
    });
}

GraphicsWarmUp::~GraphicsWarmUp()
{
    wait();
}

void GraphicsWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
