#include "appconfig.h"
#include "appconfigparser.h"
#include "boxstore.h"
#include "firstframeprobe.h"
#include "localeprovider.h"
#include "platform/openfilechannel.h"
#include "reader/pdfviewerlocalstate.h"
#include "reader/readerlog.h"
#include "router.h"
#include "pushmessaging.h"
#include "startupsequence.h"
#include "themeprovidervell.h"
#include "wafeqfont.h"

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(QalmorPlugin)

namespace {

enum ExitCode { ExitOk = 0, ExitBadConfiguration = 2, ExitLibraryUnavailable = 3, ExitAlreadyOpen = 4 };

void printLine(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// A message window for a start-up that cannot go on; returns once it is closed.
void showFailureWindow(const QString &message)
{
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("message"), message}});
    engine.load(QUrl(QStringLiteral("qrc:/Qalmor/qml/shell/StartupFailureWindow.qml")));
    if (!engine.rootObjects().isEmpty())
        QGuiApplication::exec();
}

// --help and --version answer without a display: no window-system connection is made for them.
bool asksForHelpOrVersion(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-v")
            return true;
    }
    return false;
}

AppConfigParser::Result parseConfiguration()
{
    return AppConfigParser::parse(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment(),
                                  AppConfigParser::standardConfigFile());
}

// Prints help, version or a configuration error; returns the exit code, or -1 to go on.
int answerWithoutRunning(const AppConfigParser::Result &parsed)
{
    switch (parsed.action) {
    case AppConfigParser::Action::ShowHelp:
    case AppConfigParser::Action::ShowVersion:
        printLine(stdout, parsed.message);
        return ExitOk;
    case AppConfigParser::Action::Fail:
        printLine(stderr, QStringLiteral("qalmor: ") + parsed.message);
        return ExitBadConfiguration;
    case AppConfigParser::Action::Run:
        break;
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        const int code = answerWithoutRunning(parseConfiguration());
        return code < 0 ? ExitBadConfiguration : code;
    }

    // 1. The toolkit.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("qalmor"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QALMOR_VERSION));

    const AppConfigParser::Result parsed = parseConfiguration();
    if (const int code = answerWithoutRunning(parsed); code >= 0)
        return code;
    AppConfig::current() = parsed.config;
    WafeqFont::registerAlias();
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // A program already running on this library takes the file named here (or just comes to
    // the front) instead of this start failing on the held library.
    const QString documents = AppConfig::current().effectiveDocumentsDir();
    const QString channelName = OpenFileChannel::nameFor(documents);
    const QString fileToOpen = parsed.fileToOpen.isEmpty()
        ? QString()
        : PdfViewerLocalState::argsForFile(parsed.fileToOpen).value(QStringLiteral("path")).toString();
    if (OpenFileChannel::sendToRunning(channelName, fileToOpen))
        return ExitOk;

    // 2.-6. The box store on the documents folder, the five boxes, the push-messaging client.
    InactivePushMessaging messaging;
    StartupSequence startup(BoxStore::instance(), messaging);
    const StartupSequence::Result started = startup.run(documents, AppConfig::current().messaging);
    if (!started.ok) {
        const QString message = StartupSequence::describe(started.failure, documents);
        printLine(stderr, QStringLiteral("qalmor: ") + message);
        showFailureWindow(message);
        return started.failure.alreadyOpen ? ExitAlreadyOpen : ExitLibraryUnavailable;
    }

    // 7.-8. The holders read the settings box before the root is built: the language's
    // catalogue is in force for the first frame. The root window carries the title
    // "مكتبة قلمور" and the minimum size 800 x 600.
    ThemeProviderVell::instance();
    LocaleProvider::instance();

    QQmlApplicationEngine engine;
    // The module "Qalmor" is embedded at qrc:/Qalmor.
    engine.addImportPath(QStringLiteral("qrc:/"));
    LocaleProvider::instance()->attachEngine(&engine);
    engine.load(QUrl(QStringLiteral("qrc:/Qalmor/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    FirstFrameProbe::attach(window);

    // A PDF from the command line or from a later start opens in the local reader.
    auto openFile = [window](const QString &path) {
        if (window) {
            window->show();
            window->raise();
            window->requestActivate();
        }
        if (path.isEmpty())
            return;
        qCInfo(lcReader) << "opening" << path;
        Router::instance()->push(QStringLiteral("/pdf_local"), PdfViewerLocalState::argsForFile(path));
    };
    OpenFileChannel channel;
    QString channelError;
    if (!channel.listen(channelName, &channelError))
        qCWarning(lcReader) << "files from later starts cannot be received:" << channelError;
    QObject::connect(&channel, &OpenFileChannel::openRequested, &app, openFile);
    if (!fileToOpen.isEmpty())
        openFile(fileToOpen);
    return QGuiApplication::exec();
}
