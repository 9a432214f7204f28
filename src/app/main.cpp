#include "app/appconfig.h"
#include "catalogue/secretstore.h"
#include "app/appconfigparser.h"
#include "platform/boxstore.h"
#include "app/desktopportal.h"
#include "ui/afterfirstframe.h"
#include "ui/applicationroot.h"
#include "ui/appservices.h"
#include "ui/firstframeprobe.h"
#include "ui/graphicswarmup.h"
#include "ui/qmlpluginpreload.h"
#include "app/mqttpushmessaging.h"
#include "app/startupsequence.h"
#include "app/terminationsignals.h"
#include "ui/wafeqfont.h"
#include "ui/windowplacement.h"
#include "app/categorynameresolver.h"
#include "platform/openfilechannel.h"
#include "reader/pdfengineprocess.h"
#include "reader/pdfviewerfromurlstate.h"
#include "reader/pdfviewerlocalstate.h"
#include "reader/temporarycopy.h"
#include "reader/readerlog.h"
#include "texts/applocalizations.h"

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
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

// A message window for a start-up that cannot go on, in the user's language; returns once it
// is closed.
void showFailureWindow(BoxStore &store, const StartupSequence::Failure &failure, const QString &documents)
{
    const QString language = StartupSequence::noticeLanguage(store);
    AppLocalizations::load(language);
    const StartupSequence::Notice notice = StartupSequence::notice(failure, documents);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("heading"), notice.title},
                                 {QStringLiteral("message"), notice.message},
                                 {QStringLiteral("detail"), notice.detail},
                                 {QStringLiteral("detailLabel"), AppLocalizations::text(QStringLiteral("technicalDetails"))},
                                 {QStringLiteral("closeText"), AppLocalizations::text(QStringLiteral("close"))},
                                 {QStringLiteral("rightToLeft"), AppLocalizations::isRightToLeft(language)}});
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

    // The desktop's file dialogs through its portal where one serves the session.
    DesktopPortal::chooseBeforeStart();
    // The toolkit first; the configuration is read once it exists.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("qalmor"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QALMOR_VERSION));
    // The desktop entry's name: window managers and docks match the window to its icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qalmor.Library"));

    const AppConfigParser::Result parsed = parseConfiguration();
    if (const int code = answerWithoutRunning(parsed); code >= 0)
        return code;
    // A logout or a service manager's SIGTERM ends the program as a close does.
    TerminationSignals terminationSignals;
    if (!terminationSignals.install())
        qCWarning(lcReader) << "termination signals cannot be caught: they end the program at once";
    QObject::connect(&terminationSignals, &TerminationSignals::requested, &app, [](int signalNumber) {
        qCInfo(lcReader) << "signal" << signalNumber << "received: closing";
        QGuiApplication::quit();
    });
    const AppConfig &config = parsed.config;
    WafeqFont::registerAlias();
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // A program already running on this library takes the file named here (or just comes to
    // the front) instead of this start failing on the held library.
    const QString documents = config.effectiveDocumentsDir();
    const QString channelName = OpenFileChannel::nameFor(documents);
    const QString fileToOpen = parsed.fileToOpen.isEmpty()
        ? QString()
        : PdfViewerLocalState::argsForFile(parsed.fileToOpen).value(QStringLiteral("path")).toString();
    if (OpenFileChannel::sendToRunning(channelName, fileToOpen))
        return ExitOk;
    // The graphics driver loads while the library opens and the first screen is built. Loading it
    // holds the dynamic loader's lock for tens of milliseconds: the QML plugins load first, so
    // that the first screen's QML does not wait for it.
    if (GraphicsWarmUp::willRun())
        QmlPluginPreload::load(QmlPluginPreload::firstScreenModules());
    GraphicsWarmUp graphicsWarmUp;

    // Then the box store on the documents folder, the five boxes the screens read without
    // waiting, and the push-messaging client, each finished before the next.
    BoxStore store;
    MqttPushMessaging messaging(store);
    StartupSequence startup(store, messaging);
    const StartupSequence::Result started = startup.run(documents, config.messaging);
    if (!started.ok) {
        const QString message = StartupSequence::describe(started.failure, documents);
        printLine(stderr, QStringLiteral("qalmor: ") + message);
        graphicsWarmUp.wait();  // before any window
        showFailureWindow(store, started.failure, documents);
        return started.failure.alreadyOpen ? ExitAlreadyOpen : ExitLibraryUnavailable;
    }
    // The objects the screens share, over the open library and the configured catalogue server.
    // The holders read the settings box as they are made, before the root is built: the
    // language's catalogue is in force for the first frame.
    KeychainSecretStore keychain(OpdsCatalogues::secretService);
    AppServices services(store, {config.apiBaseUrl, config.connectivityHost}, &keychain);
    services.downloads.setDocumentsFolder(documents);
    // Before any download starts: the downloads of the last run are listed again (as paused),
    // then the category counts and the partial files no listed download owns are repaired.
    const QSet<QString> listedPartialFiles = services.downloads.restore();
    services.records.repairAtStartup(services.downloads.documentsFolder(), listedPartialFiles);
    // Online books are read from copies in a folder of the program's own; what a run that ended
    // without closing its readers left there goes now, while this program holds the library.
    QString copiesError;
    const QString copiesFolder = TemporaryCopy::privateFolder(documents, &copiesError);
    if (copiesFolder.isEmpty())
        qCWarning(lcReader) << "no private folder for the copies of online books:" << copiesError;
    TemporaryCopy::removeLeftovers(copiesFolder);
    PdfViewerFromUrlState::setTemporaryFolder(copiesFolder);

    // The root window carries the title "مكتبة قلمور" (ApplicationRoot gives its sizes).
    installCategoryNameResolver(services.downloads, services.categoryNames);

    // The window comes back where the user left it.
    WindowPlacement::setFile(WindowPlacement::defaultFile());

    QQmlApplicationEngine engine;
    // The module "Qalmor" is embedded at qrc:/Qalmor.
    engine.addImportPath(QStringLiteral("qrc:/"));
    services.attachTo(&engine);
    // The QML types load and compile while the graphics driver loads; the window is made only
    // once the warm-up has ended (the toolkit's OpenGL set-up is not for two threads).
    // The home screen, which needs no window, is made too.
    ApplicationRoot root(engine, services);
    root.prepare();
    graphicsWarmUp.wait();
    QQuickWindow *window = root.load();
    if (!window)
        return 1;
    FirstFrameProbe::attach(window);
    // The downloader readies its allocator once the first screen is shown.
    AfterFirstFrame::run(window, [&services] {
        services.downloads.downloader().prepare();
        // The first book opens without waiting for a PDF engine process to load.
        PdfEngineProcess::keepSpareReady(true);
    });
    // A click on an announcement brings the program's window forward.
    QObject::connect(&messaging, &MqttPushMessaging::notificationClicked, window, [window] {
        window->show();
        window->raise();
        window->requestActivate();
    });

    // A PDF from the command line or from a later start opens in the local reader.
    auto openFile = [window, &services](const QString &path) {
        if (window) {
            window->show();
            window->raise();
            window->requestActivate();
        }
        if (path.isEmpty())
            return;
        qCInfo(lcReader) << "opening" << path;
        // A file already open brings its reader forward rather than opening a second one.
        services.router.showReader(QStringLiteral("/pdf_local"), PdfViewerLocalState::argsForFile(path));
    };
    OpenFileChannel channel;
    QString channelError;
    if (!channel.listen(channelName, &channelError))
        qCWarning(lcReader) << "files from later starts cannot be received:" << channelError;
    QObject::connect(&channel, &OpenFileChannel::openRequested, &app, openFile);
    if (!fileToOpen.isEmpty())
        openFile(fileToOpen);
    const int code = QGuiApplication::exec();
    // The readers close with the window; a copy something still held goes now.
    TemporaryCopy::removeLeftovers(copiesFolder);
    return code;
}
