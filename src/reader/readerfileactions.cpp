#include "reader/readerfileactions.h"

#include "library/bookfilename.h"
#include "platform/filecopy.h"
#include "reader/externallauncher.h"
#include "reader/readerlog.h"
#include "texts/applocalizations.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString &shareProgramName()
{
    static QString program = QStringLiteral("xdg-email");
    return program;
}

QString &browserProgramName()
{
    static QString program = QStringLiteral("xdg-open");
    return program;
}

} // namespace

ReaderFileActions::ReaderFileActions(QObject *parent)
    : QObject(parent)
{
}

void ReaderFileActions::tell(const QString &key)
{
    emit message(AppLocalizations::text(key), false);
}

QString ReaderFileActions::beginSaveCopy()
{
    if (m_file.isEmpty())
        return {};
    m_copySource = m_file;
    m_copyName = BookFileName::fromTitle(m_title);
    // The file is checked before the dialog, so a vanished file fails at once.
    const QFileInfo info(m_file);
    if (!info.isFile() || !info.isReadable()) {
        qCWarning(lcReader) << "save copy: cannot read" << m_file;
        tell(QStringLiteral("failedToSave"));
        return {};
    }
    return m_copyName;
}

void ReaderFileActions::saveCopyCancelled()
{
    tell(QStringLiteral("cancelled"));
}

bool ReaderFileActions::saveCopyTo(const QUrl &file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.path();
    if (path.isEmpty())
        return false;
    writeCopy(path);
    return true;
}

void ReaderFileActions::saveCopyToFolder(const QUrl &folder)
{
    const QString dir = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    if (dir.isEmpty()) {
        saveCopyCancelled();
        return;
    }
    writeCopy(QDir(dir).filePath(m_copyName));
}

bool ReaderFileActions::writeCopy(const QString &target)
{
    QString error;
    if (m_copySource.isEmpty() || !FileCopy::copyReplacing(m_copySource, target, &error)) {
        qCWarning(lcReader) << "save copy failed:" << error;
        tell(QStringLiteral("failedToSave"));
        return false;
    }
    emit message(AppLocalizations::savedIn(QDir::toNativeSeparators(target)), false);
    return true;
}

void ReaderFileActions::setShareProgram(const QString &program)
{
    shareProgramName() = program;
}

QString ReaderFileActions::shareProgram()
{
    return shareProgramName();
}

void ReaderFileActions::share()
{
    if (m_file.isEmpty())
        return;
    // An argument list, never a shell line: the title and the path are passed as they are.
    const QStringList arguments{QStringLiteral("--subject"), m_title, QStringLiteral("--attach"), m_file};
    // Without a mail program the helper fails: the user is told rather than left waiting.
    ExternalLauncher::run(shareProgram(), arguments, this, [this] { tell(QStringLiteral("shareFailed")); });
}

void ReaderFileActions::setBrowserProgram(const QString &program)
{
    browserProgramName() = program;
}

QString ReaderFileActions::browserProgram()
{
    return browserProgramName();
}

bool ReaderFileActions::isWebLink(const QUrl &link)
{
    const QString scheme = link.scheme().toLower();
    // Only web links leave the program; any other scheme could start a local handler.
    return link.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !link.host().isEmpty();
}

bool ReaderFileActions::openWebLink(const QUrl &link)
{
    if (!isWebLink(link)) {
        qCWarning(lcReader) << "cannot open in the browser:" << link.toString();
        tell(QStringLiteral("failedToOpenLink"));
        return false;
    }
    // The desktop's helper, whose failure (no browser set up) is told as a refusal is.
    ExternalLauncher::run(browserProgram(), {link.toString(QUrl::FullyEncoded)}, this,
                          [this] { tell(QStringLiteral("failedToOpenLink")); });
    return true;
}
