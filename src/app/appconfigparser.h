#pragma once

#include "app/appconfig.h"

#include <QProcessEnvironment>
#include <QStringList>

// Builds the configuration from, in this order of precedence: command-line flags, environment
// variables, a config file, built-in defaults.
//
//   --api-base-url URL      QALMOR_API_BASE_URL      api_base_url
//   --connectivity-host H   QALMOR_CONNECTIVITY_HOST connectivity_host
//   --documents-dir DIR     QALMOR_DOCUMENTS_DIR     documents_dir
//   --config FILE           QALMOR_CONFIG            (default: defaultConfigFile, if it exists)
//
// The config file is INI text; the push-messaging settings live in its [messaging] group
// (broker, topic, username, password, client_id; see messagingconfig.h). The cloud keys of
// older files there (api_key, app_id, sender_id, ...) are still read and not used.
class AppConfigParser {
public:
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    struct Result {
        Action action = Action::Run;
        AppConfig config;
        QString message;      // help or version text, or the error for Fail
        QString configFile;   // the config file that was read, if any
        QString fileToOpen;   // a PDF named on the command line, as given
    };

    // arguments: as QCoreApplication::arguments() (program name first).
    static Result parse(const QStringList &arguments, const QProcessEnvironment &environment,
                        const QString &defaultConfigFile);

    // ~/.config/qalmor/qalmor.conf (or the platform's equivalent).
    static QString standardConfigFile();
};
