/*
 * Opens a PDF through qpdf's C interface and returns at once if it is already linearised.
 * Otherwise it writes a linearised copy to a hidden temporary file in the same directory, gives it
 * the original's permissions and renames it over the original. The Document wrapper frees the qpdf
 * handle on every early return, and each failure becomes Outcome::Failed with qpdf's or Qt's
 * message.
 */
#include "pdflineariser.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <qpdf/qpdf-c.h>

#include <cstdio>

namespace PdfLineariser {

namespace {

// qpdf's handle, freed whichever way a call returns.
class Document {
public:
    Document()
        : m_data(qpdf_init())
    {
        qpdf_set_suppress_warnings(m_data, QPDF_TRUE);
    }
    ~Document() { qpdf_cleanup(&m_data); }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
    qpdf_data get() const { return m_data; }

    QString lastError()
    {
        // Falls back to a fixed text when qpdf recorded no error, so a failure never reports an
        // empty reason.
        if (!qpdf_has_error(m_data))
            return QStringLiteral("unknown error");
        return QString::fromUtf8(qpdf_get_error_full_text(m_data, qpdf_get_error(m_data)));
    }

private:
    qpdf_data m_data;
};

bool failed(QPDF_ERROR_CODE code)
{
    // Only the error bits count, so a code that carries only warnings is not a failure.
    return (code & QPDF_ERRORS) != 0;
}

} // namespace

Outcome linearise(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return Outcome::Failed;
    };
    const QByteArray name = QFile::encodeName(path);
    Document document;
    if (failed(qpdf_read(document.get(), name.constData(), nullptr)))
        return fail(document.lastError());
    if (qpdf_is_linearized(document.get()))
        return Outcome::AlreadyLinearised;

    // A name of our own beside the file, so that the rename is atomic and nothing else is hit.
    QTemporaryFile output(QFileInfo(path).absolutePath() + QStringLiteral("/.linearising-XXXXXX"));
    if (!output.open())
        return fail(output.errorString());
    const QByteArray outputName = QFile::encodeName(output.fileName());
    // Closed so qpdf can write to the name itself; the QTemporaryFile object still owns the file
    // and deletes it on any failing return below.
    output.close();
    if (failed(qpdf_init_write(document.get(), outputName.constData())))
        return fail(document.lastError());
    qpdf_set_linearization(document.get(), QPDF_TRUE);
    qpdf_set_deterministic_ID(document.get(), QPDF_TRUE); // the same book gives the same file
    if (failed(qpdf_write(document.get())))
        return fail(document.lastError());
    // Without this the replacement would carry the temporary file's mode rather than the book's.
    QFile::setPermissions(output.fileName(), QFile(path).permissions());
    if (::rename(outputName.constData(), name.constData()) != 0)
        return fail(QStringLiteral("cannot replace %1").arg(path));
    // The file now lives under the original name, so the temporary object must not try to remove
    // it when it goes out of scope.
    output.setAutoRemove(false);
    return Outcome::Linearised;
}

} // namespace PdfLineariser
