/*
 * Turns command-line arguments, an environment and an optional INI file into an AppConfig, or into
 * a help, version or failure result. Help and version are answered before any file is read; then
 * the config file is chosen and opened, and a Sources view over flags, environment and file
 * answers each setting in that order of precedence. The base URL is validated, the connectivity
 * host and documents folder are taken as given, and the messaging options are filled from the
 * file's older keys and then by MessagingConfig::read through the same lookup.
 */
#include "app/appconfigparser.h"

#include "app/messagingconfig.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

// Holds references only: it must not outlive the parser, environment and settings, all of them
// locals of parse().
struct Sources {
    const QCommandLineParser &flags;
    const QProcessEnvironment &environment;
    const QSettings *file;

    // The first source that has the setting wins; empty values count as given only on the
    // command line (an explicit empty flag resets to the default).
    QString value(const QString &flag, const QString &variable, const QString &fileKey,
                  bool *given = nullptr) const
    {
        // given starts true and is cleared only when all three sources are passed over.
        if (given)
            *given = true;
        // An empty flag name skips the command line. A flag given with an empty value returns ""
        // and given stays true.
        if (!flag.isEmpty() && flags.isSet(flag))
            return flags.value(flag);
        // A variable set to "" is passed over, so the file or the default applies.
        if (environment.contains(variable) && !environment.value(variable).isEmpty())
            return environment.value(variable);
        // A key present in the file returns its value even when empty, with given left true.
        if (file && file->contains(fileKey))
            return file->value(fileKey).toString();
        if (given)
            *given = false;
        return {};
    }
};

// Only "~" and a leading "~/" are expanded; "~user/..." stays as written. Example: "~/Books"
// becomes the home folder plus "/Books", since mid(1) keeps the slash.
QString expandHome(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

bool isUsableBaseUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

AppConfigParser::Result failure(const QString &message)
{
    AppConfigParser::Result result;
    result.action = AppConfigParser::Action::Fail;
    result.message = message;
    return result;
}

} // namespace

// The generic config location is shared by applications, hence the "qalmor" subfolder.
QString AppConfigParser::standardConfigFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/qalmor/qalmor.conf");
}

AppConfigParser::Result AppConfigParser::parse(const QStringList &arguments,
                                               const QProcessEnvironment &environment,
                                               const QString &defaultConfigFile)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Qalmor Library: a reader's client for an online library of PDF books."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help and exit."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Show the version and exit."));
    const QCommandLineOption apiOption(QStringLiteral("api-base-url"),
        QStringLiteral("Base URL of the catalogue server (env QALMOR_API_BASE_URL; default http://127.0.0.1:8000)."),
        QStringLiteral("URL"));
    const QCommandLineOption hostOption(QStringLiteral("connectivity-host"),
        QStringLiteral("Host name the connectivity check looks up (env QALMOR_CONNECTIVITY_HOST; default: the host of the base URL)."),
        QStringLiteral("NAME"));
    const QCommandLineOption documentsOption(QStringLiteral("documents-dir"),
        QStringLiteral("Folder of the personal library and the settings (env QALMOR_DOCUMENTS_DIR; default: the documents folder)."),
        QStringLiteral("DIR"));
    const QCommandLineOption configOption(QStringLiteral("config"),
        QStringLiteral("INI config file (env QALMOR_CONFIG; default ") + defaultConfigFile + QStringLiteral(" if present)."),
        QStringLiteral("FILE"));
    parser.addOptions({helpOption, versionOption, apiOption, hostOption, documentsOption, configOption});
    // The messaging flags are registered here so that Sources finds them when
    // MessagingConfig::read looks them up.
    parser.addOptions(MessagingConfig::options());
    parser.addPositionalArgument(QStringLiteral("FILE.pdf"),
        QStringLiteral("A PDF file to open in the reader (a running Qalmor Library opens it in its window)."),
        QStringLiteral("[FILE.pdf]"));

    // Unknown options and missing values end in Fail, with a pointer to --help.
    if (!parser.parse(arguments))
        return failure(parser.errorText() + QStringLiteral("\nTry --help."));
    // At most one PDF may be named; the first extra argument is quoted in the error.
    if (parser.positionalArguments().size() > 1)
        return failure(QStringLiteral("Unexpected argument: ") + parser.positionalArguments().at(1)
                       + QStringLiteral("\nTry --help."));

    Result result;
    // Set before the help check, so even a help or version result carries the file.
    if (!parser.positionalArguments().isEmpty())
        result.fileToOpen = parser.positionalArguments().first();
    // Help and version are answered before the config file is touched, so a broken file cannot
    // stop them; help wins when both are given.
    if (parser.isSet(helpOption)) {
        result.action = Action::ShowHelp;
        result.message = parser.helpText();
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.action = Action::ShowVersion;
        result.message = QStringLiteral("qalmor ") + QStringLiteral(QALMOR_VERSION);
        return result;
    }

    // The config file: named explicitly (it must then exist) or the standard one if present.
    QString configFile;
    // Only the default file may be missing without an error.
    bool explicitFile = true;
    // --config beats QALMOR_CONFIG, and an empty QALMOR_CONFIG counts as unset. --config "" leaves
    // the name empty, so no file is read and no error is raised.
    if (parser.isSet(configOption))
        configFile = parser.value(configOption);
    else if (!environment.value(QStringLiteral("QALMOR_CONFIG")).isEmpty())
        configFile = environment.value(QStringLiteral("QALMOR_CONFIG"));
    else {
        configFile = defaultConfigFile;
        explicitFile = false;
    }
    // Home expansion applies to all three ways the file can be named.
    configFile = expandHome(configFile);

    std::unique_ptr<QSettings> settings;
    if (!configFile.isEmpty()) {
        const QFileInfo info(configFile);
        // A default file that is missing, a folder or unreadable is passed over; a named one in
        // that state fails below with the reason.
        if (info.isFile() && info.isReadable()) {
            settings = std::make_unique<QSettings>(configFile, QSettings::IniFormat);
            // A file that exists but does not parse as INI fails even when it is only the default.
            if (settings->status() != QSettings::NoError)
                return failure(QStringLiteral("Cannot read the config file ") + configFile
                               + QStringLiteral(": not valid INI text."));
            result.configFile = configFile;
        } else if (explicitFile) {
            return failure(QStringLiteral("Cannot read the config file ") + configFile
                           + (info.exists() ? QStringLiteral(": not a readable file.")
                                            : QStringLiteral(": no such file.")));
        }
    }

    // settings.get() is null when no file was read, and Sources then skips the file.
    const Sources sources{parser, environment, settings.get()};
    AppConfig &config = result.config;

    bool given = false;
    const QString api = sources.value(QStringLiteral("api-base-url"), QStringLiteral("QALMOR_API_BASE_URL"),
                                      QStringLiteral("api_base_url"), &given);
    // When no source has the URL, the built-in default stays; a given value is trimmed before
    // parsing.
    if (given) {
        const QUrl url(api.trimmed(), QUrl::StrictMode);
        if (!isUsableBaseUrl(url))
            return failure(QStringLiteral("Not a usable API base URL (http or https with a host): ") + api);
        config.apiBaseUrl = url;
    }
    // An empty host is left for effectiveConnectivityHost() to replace with the base URL's host.
    config.connectivityHost = sources.value(QStringLiteral("connectivity-host"),
                                            QStringLiteral("QALMOR_CONNECTIVITY_HOST"),
                                            QStringLiteral("connectivity_host")).trimmed();
    config.documentsDir = expandHome(sources.value(QStringLiteral("documents-dir"),
                                                   QStringLiteral("QALMOR_DOCUMENTS_DIR"),
                                                   QStringLiteral("documents_dir")));

    // These older keys are read from the file only, never from flags or the environment.
    if (settings) {
        auto read = [&](const char *key) {
            return settings->value(QStringLiteral("messaging/") + QLatin1String(key)).toString();
        };
        config.messaging.apiKey = read("api_key");
        config.messaging.appId = read("app_id");
        config.messaging.senderId = read("sender_id");
        config.messaging.projectId = read("project_id");
        config.messaging.authDomain = read("auth_domain");
        config.messaging.storageBucket = read("storage_bucket");
        config.messaging.measurementId = read("measurement_id");
    }
    QString messagingError;
    // Adapts Sources::value into the callable MessagingConfig::read expects, so messaging settings
    // keep the same precedence; its error message becomes the failure.
    const auto lookup = [&sources](const QString &flag, const QString &variable, const QString &key, bool *given) {
        return sources.value(flag, variable, key, given);
    };
    if (!MessagingConfig::read(lookup, config.messaging, &messagingError))
        return failure(messagingError);
    return result;
}
