// qalmor-server: the reference catalogue server.
//   qalmor-server serve --listen HOST:PORT --database URL --files DIR --public-url URL [--threads N]
//                       [--max-connections N] [--max-connections-per-address N] [--idle-timeout S] [--request-timeout S]
//   qalmor-server demo --database URL --files DIR [--small] [--books N] [--large-files N] [--distinct-pdfs N]
//   qalmor-server import SRC_DIR --database URL --files DIR

#include "catalogueserver.h"
#include "cataloguestore.h"
#include "databaseurl.h"
#include "democatalogue.h"
#include "folderimporter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHostAddress>
#include <QUrl>
#include <csignal>
#include <malloc.h>
#include <limits>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

// Prints the three command forms and the two database URL forms on standard error and returns 2,
// the exit code for a bad command line, kept apart from fail()'s 1; main also returns it for
// --help and for an import with the wrong number of arguments.
int usage()
{
    std::fputs("usage:\n"
               "  qalmor-server serve --listen HOST:PORT --database URL --files DIR --public-url URL [--threads N]\n"
               "                      [--max-connections N] [--max-connections-per-address N]\n"
               "                      [--idle-timeout S] [--request-timeout S]\n"
               "  qalmor-server demo --database URL --files DIR [--small] [--books N] [--large-files N]"
               " [--distinct-pdfs N]\n"
               "  qalmor-server import SRC_DIR --database URL --files DIR\n"
               "database URLs: sqlite:PATH or postgresql://[user[:password]@]host[:port]/name\n",
               stderr);
    return 2;
}

// Every error found after the command is known goes out here as one line prefixed with the program
// name, and main exits with 1.
int fail(const QString &message)
{
    std::fprintf(stderr, "qalmor-server: %s\n", qPrintable(message));
    return 1;
}

// The server holds nothing that needs flushing, so a signal ends it at once (and safely).
void quitOnSignal(int)
{
    // std::_Exit ends the process at once with status 0, running no atexit handlers and no static
    // or Qt destructors from inside the handler.
    std::_Exit(0);
}

// Open descriptors are what the connection cap protects: lift the soft limit to the hard one and
// keep the cap below it, with room for the database, files being sent and listening sockets.
int connectionCapWithinDescriptors(int wanted)
{
    // If the limit cannot be read at all, the wanted cap is kept unchecked.
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    // The raise is not checked: the second getrlimit reads back whatever soft limit is in force,
    // so a refused raise just leaves the old limit for the test below.
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Descriptors kept back for the database, listening sockets and other files the server opens.
    const rlim_t reserve = 128;
    // Each connection is counted twice (its socket and a PDF it may stream); the cast to rlim_t
    // happens before doubling, so a large wanted value does not overflow int. Example: soft limit
    // 1024 and wanted 1000 give 2128 > 1024, so the cap is (1024 - 128) / 2 = 448. An unlimited
    // soft limit skips the test.
    if (limit.rlim_cur != RLIM_INFINITY && rlim_t(wanted) * 2 + reserve > limit.rlim_cur) {
        // Each connection may also have a file open while it streams a PDF.
        const int cap = limit.rlim_cur > reserve ? int((limit.rlim_cur - reserve) / 2) : 1;
        std::fprintf(stderr, "qalmor-server: %d connections would exceed the %llu open files allowed; serving at most %d\n",
                     wanted, static_cast<unsigned long long>(limit.rlim_cur), cap);
        // cap can reach 0: a soft limit of 129 gives (129 - 128) / 2 = 0, and qMax lifts it to 1.
        return qMax(1, cap);
    }
    return wanted;
}

} // namespace

// Picks the application type from the command, parses one shared option set, checks the database
// and files folder, then runs demo or import to completion or starts the server and its event
// loop.
int main(int argc, char *argv[])
{
    // Read from argv before any application object exists, because the kind of application object
    // depends on it.
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // No command, or any other word, prints usage and exits with 2.
    if (command != QLatin1String("serve") && command != QLatin1String("demo") && command != QLatin1String("import"))
        return usage();

    // PDFs are painted with fonts, which need a GUI application; without a display it runs offscreen.
    std::unique_ptr<QCoreApplication> app;
    if (command == QLatin1String("demo")) {
        // Offscreen is forced only when no platform was chosen and neither an X11 nor a Wayland
        // display is set, so a user's QT_QPA_PLATFORM stays in force.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The variable must be set before this constructor runs, since the platform plug-in is
        // chosen as the GUI application is made.
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        // serve and import paint nothing and need no window system.
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("qalmor-server"));

    // The options of all three commands are registered together; an option meant for another
    // command is accepted and simply not read.
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve, demo or import"));
    const QCommandLineOption listenOption(QStringLiteral("listen"), QStringLiteral("HOST:PORT"), QStringLiteral("address"));
    const QCommandLineOption databaseOption(QStringLiteral("database"), QStringLiteral("database URL"), QStringLiteral("url"));
    const QCommandLineOption filesOption(QStringLiteral("files"), QStringLiteral("PDF folder"), QStringLiteral("dir"));
    const QCommandLineOption publicOption(QStringLiteral("public-url"), QStringLiteral("URL clients reach"), QStringLiteral("url"));
    const QCommandLineOption threadsOption(QStringLiteral("threads"), QStringLiteral("request threads"), QStringLiteral("n"));
    const QCommandLineOption maxConnectionsOption(QStringLiteral("max-connections"), QStringLiteral("open connections at most"), QStringLiteral("n"));
    const QCommandLineOption perAddressOption(QStringLiteral("max-connections-per-address"), QStringLiteral("open connections of one client address at most"), QStringLiteral("n"));
    const QCommandLineOption idleOption(QStringLiteral("idle-timeout"), QStringLiteral("seconds an idle connection stays open"), QStringLiteral("s"));
    const QCommandLineOption requestTimeoutOption(QStringLiteral("request-timeout"), QStringLiteral("seconds a request may take to arrive"), QStringLiteral("s"));
    const QCommandLineOption smallOption(QStringLiteral("small"), QStringLiteral("small, quick demo"));
    const QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("number of demo books"), QStringLiteral("n"));
    const QCommandLineOption largeOption(QStringLiteral("large-files"), QStringLiteral("number of large PDFs"), QStringLiteral("n"));
    const QCommandLineOption distinctOption(QStringLiteral("distinct-pdfs"), QStringLiteral("PDFs generated"), QStringLiteral("n"));
    parser.addOptions({listenOption, databaseOption, filesOption, publicOption, threadsOption, maxConnectionsOption,
                       perAddressOption, idleOption, requestTimeoutOption, smallOption,
                       booksOption, largeOption, distinctOption});
    parser.addHelpOption();
    // parse() rather than process(), so a bad option goes through fail() with exit code 1 instead
    // of Qt printing and exiting itself.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText());
    // --help prints this program's usage, not Qt's generated help text, and exits with 2.
    if (parser.isSet(QStringLiteral("help")))
        return usage();

    QString error;
    // Every command needs a database; when parse() leaves no error text the value was missing,
    // which gets its own message.
    const DatabaseUrl url = DatabaseUrl::parse(parser.value(databaseOption), &error);
    if (!url.isValid())
        return fail(error.isEmpty() ? QStringLiteral("--database is required") : error);
    const QString files = parser.value(filesOption);
    if (files.isEmpty())
        return fail(QStringLiteral("--files is required"));
    // mkpath creates the folder and any missing parents and also succeeds when it already exists.
    if (!QDir().mkpath(files))
        return fail(QStringLiteral("cannot create %1").arg(files));

    // The store must pass check() before any command touches it, so a bad database fails the same
    // way for all three.
    CatalogueStore store(url);
    if (!store.check())
        return fail(store.lastError());

    if (command == QLatin1String("demo")) {
        DemoCatalogue::Options options;
        options.small = parser.isSet(smallOption);
        // An unset or non-numeric --books passes 0, while the two options below pass -1 when
        // unset, keeping an explicit 0 distinguishable.
        options.books = parser.value(booksOption).toInt();
        options.largeFiles = parser.isSet(largeOption) ? parser.value(largeOption).toInt() : -1;
        options.distinctPdfs = parser.isSet(distinctOption) ? parser.value(distinctOption).toInt() : -1;
        if (!DemoCatalogue::build(store, files, options, &error, true))
            return fail(error);
        // value_or(0) prints 0 when the store cannot give a count.
        std::fprintf(stderr, "demo: catalogue of %lld books in %s, files in %s\n",
                     static_cast<long long>(store.bookCount().value_or(0)), qPrintable(url.redacted()),
                     qPrintable(files));
        return 0;
    }

    if (command == QLatin1String("import")) {
        // The positional list includes the command word itself, so import needs exactly two
        // entries and at(1) is SRC_DIR.
        const QStringList positional = parser.positionalArguments();
        if (positional.size() != 2)
            return usage();
        FolderImporter::Result result;
        if (!FolderImporter::run(store, positional.at(1), files, &result, &error))
            return fail(error);
        std::fprintf(stderr, "import: %d categories, %d subcategories, %d books added, %d already known\n",
                     result.categories, result.subcategories, result.books, result.skipped);
        return 0;
    }

    // serve
    const QString listen = parser.value(listenOption);
    // Splitting at the last colon lets "[::1]:8000" separate at the port; colon > 0 requires a
    // non-empty host, so ":8000" or "8000" leaves portOk false and fails.
    const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const int port = colon > 0 ? listen.mid(colon + 1).toInt(&portOk) : 0;
    QString hostText = colon > 0 ? listen.left(colon) : QString();
    // "[::1]" becomes "::1", which QHostAddress accepts.
    if (hostText.startsWith(QLatin1Char('[')) && hostText.endsWith(QLatin1Char(']')))
        hostText = hostText.mid(1, hostText.size() - 2);
    // QHostAddress does no name lookup, so "localhost" is mapped by hand; any other name gives a
    // null address and fails below.
    QHostAddress host(hostText == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : hostText);
    // Port 0 passes this check; the message after listen() prints the port listen() actually
    // returns.
    if (!portOk || port < 0 || port > 65535 || host.isNull())
        return fail(QStringLiteral("--listen must be HOST:PORT, e.g. 127.0.0.1:8000"));
    const QUrl publicUrl(parser.value(publicOption), QUrl::StrictMode);
    // StrictMode rejects malformed URLs outright; only http and https are accepted as the address
    // clients reach.
    if (!publicUrl.isValid() || (publicUrl.scheme() != QLatin1String("http") && publicUrl.scheme() != QLatin1String("https")))
        return fail(QStringLiteral("--public-url must be an http(s) URL"));
    // Only serve requires an existing schema; demo and import are run on the store before this
    // point.
    if (!store.hasSchema())
        return fail(QStringLiteral("%1 holds no catalogue; run `qalmor-server demo` or `import` first").arg(url.redacted()));

    // Each worker thread allocates from its own heap, which the C library shrank back after most
    // requests and grew again on the next (a fifth of the CPU time under load). Keep up to 16 MiB
    // free per heap; blocks from 4 MiB on still go straight back to the system.
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);

    // The limits start at their built-in defaults; each flag replaces its field only when given.
    ConnectionLimits limits;
    // Returns the fallback for an unset flag, otherwise the value times scale, and clears *ok for
    // a non-number, zero, a negative value, or one whose scaling would pass the int range: with
    // scale 1000, 2147483 seconds is accepted and 2147484 is not.
    const auto positive = [&parser](const QCommandLineOption &option, int fallback, int scale, bool *ok) {
        if (!parser.isSet(option))
            return fallback;
        bool parsed = false;
        const int value = parser.value(option).toInt(&parsed);
        if (!parsed || value <= 0 || value > std::numeric_limits<int>::max() / scale)
            *ok = false;
        return value * scale;
    };
    // One flag is shared by all four options, so every option is read before a single message
    // names them all.
    bool limitsOk = true;
    limits.maxConnections = positive(maxConnectionsOption, limits.maxConnections, 1, &limitsOk);
    limits.maxConnectionsPerAddress = positive(perAddressOption, limits.maxConnectionsPerAddress, 1, &limitsOk);
    limits.idleTimeoutMs = positive(idleOption, limits.idleTimeoutMs, 1000, &limitsOk);
    limits.requestTimeoutMs = positive(requestTimeoutOption, limits.requestTimeoutMs, 1000, &limitsOk);
    if (!limitsOk)
        return fail(QStringLiteral("--max-connections, --max-connections-per-address, --idle-timeout and --request-timeout take a whole number above 0"));
    // The descriptor check runs after validation, so an accepted --max-connections may still be
    // lowered, with a notice on standard error.
    limits.maxConnections = connectionCapWithinDescriptors(limits.maxConnections);

    // --threads passes 0 when unset or not a number.
    CatalogueServer server(store, files, publicUrl, parser.value(threadsOption).toInt(), limits);
    const quint16 bound = server.listen(host, quint16(port));
    // listen() returns the bound port, 0 when listening failed.
    if (bound == 0)
        return fail(QStringLiteral("cannot listen on %1").arg(listen));
    // The handlers go in only after listening succeeds; before that a signal takes its default
    // action, which also ends the process.
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);
    std::fprintf(stderr, "qalmor-server: serving %s on http://%s:%u\n", qPrintable(url.redacted()),
                 qPrintable(host.toString()), bound);
    // The event loop runs until a signal ends the process through quitOnSignal.
    return app->exec();
}
