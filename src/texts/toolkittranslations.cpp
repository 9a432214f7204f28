/*
 * Loads Qt's own translation catalogues for the program's language and keeps them in one
 * process-wide state. load() first removes and frees every translator it installed before, then
 * maps the language to Qt's code and installs each module catalogue found in folder(), which
 * setFolder() overrides and which is otherwise Qt's translations path.
 */
#include "texts/toolkittranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcTexts, "qalmor.texts")

namespace {

// The toolkit modules whose texts the program shows.
const char *const kModules[] = {"qtbase", "qtdeclarative"};

struct Installed {
    std::vector<std::unique_ptr<QTranslator>> translators;
    QString folder;
};

Installed &installed()
{
    static Installed state;
    return state;
}

} // namespace

QString ToolkitTranslations::toolkitCode(const QString &language)
{
    if (language == QLatin1String("ar") || language == QLatin1String("en"))
        return language;
    // The program's "ur" is Kurdish Sorani, whose catalogues Qt names ckb; any other language
    // yields empty, and load() then installs nothing.
    if (language == QLatin1String("ur"))
        return QStringLiteral("ckb");
    return {};
}

void ToolkitTranslations::setFolder(const QString &folder)
{
    installed().folder = folder;
}

QString ToolkitTranslations::folder()
{
    const QString &set = installed().folder;
    return set.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : set;
}

QStringList ToolkitTranslations::load(const QString &language)
{
    Installed &state = installed();
    // Removed before clearing, so QCoreApplication never keeps a pointer to a translator the
    // vector destroys.
    for (const auto &translator : state.translators)
        QCoreApplication::removeTranslator(translator.get());
    state.translators.clear();

    const QString code = toolkitCode(language);
    QStringList files;
    if (code.isEmpty())
        return files;
    const QDir dir(folder());
    for (const char *module : kModules) {
        const QString file = dir.filePath(QLatin1String(module) + QLatin1Char('_') + code + QLatin1String(".qm"));
        auto translator = std::make_unique<QTranslator>();
        // A missing or unreadable file is skipped; the other module may still load.
        if (!QFile::exists(file) || !translator->load(file))
            continue;
        QCoreApplication::installTranslator(translator.get());
        state.translators.push_back(std::move(translator));
        files << file;
    }
    if (files.isEmpty())
        qCInfo(lcTexts) << "no toolkit translations for" << language << "in" << dir.path()
                        << "- the toolkit's own texts stay in English";
    return files;
}
