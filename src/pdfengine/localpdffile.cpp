#include "pdfengine/localpdffile.h"

#include "pdfengine/linearisation.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// A linearised file whose length is still the one it announces: PDFium reads only page 1's
// cross-references when it opens one, and the rest when a later page is asked for.
bool isLinearisedAsWritten(const QString &path)
{
    const std::optional<Linearisation::Header> linearisation = Linearisation::read(path);
    return linearisation && linearisation->length == QFileInfo(path).size();
}

} // namespace

QPdfDocument::Error LocalPdfFile::load(QPdfDocument &document, const QString &path,
                                       std::unique_ptr<LocalPdfFile> &file)
{
    file.reset();
    if (!isLinearisedAsWritten(path)) {
        std::unique_ptr<LocalPdfFile> local(new LocalPdfFile(path));
        if (local->open(QIODevice::ReadOnly)) {
            document.load(local.get());
            if (document.status() == QPdfDocument::Status::Ready && document.error() == QPdfDocument::Error::None
                && document.pageCount() > 0) {
                file = std::move(local);
                return QPdfDocument::Error::None;
            }
            document.close();
        }
    }
    return document.load(path);
}

qint64 LocalPdfFile::size() const
{
    switch (m_stage) {
    case Stage::beforeLength:
        m_stage = Stage::beforeFirstCheck;
        break;
    case Stage::beforeFirstCheck:
        m_stage = Stage::open;
        if (m_bytesRead == 0)
            return 0;
        break;
    case Stage::open:
        break;
    }
    return QFile::size();
}

qint64 LocalPdfFile::readData(char *data, qint64 maxSize)
{
    const qint64 n = QFile::readData(data, maxSize);
    m_bytesRead += std::max<qint64>(n, 0);
    return n;
}
