#pragma once

// A large book for the online reader's page-1 preview: page 1 in TestPdf::pageColour(0), the
// other pages grainy pictures that compress badly (about 0.3 MB each), so that page 1 is a small
// part of the file; and the same book linearised with the qpdf tool.
#include "testpdf.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>

namespace LargeBook {

inline bool write(const QString &path, int pages)
{
    QPdfWriter writer(path);
    TestPdf::usePointPages(writer);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QRandomGenerator random(7);
    painter.fillRect(painter.viewport(), TestPdf::pageColour(0));
    for (int i = 1; i < pages; ++i) {
        writer.newPage();
        QImage grain(520, 520, QImage::Format_RGB32);
        for (int y = 0; y < grain.height(); ++y)
            random.fillRange(reinterpret_cast<quint32 *>(grain.scanLine(y)), grain.width());
        painter.drawImage(painter.viewport(), grain);
    }
    return painter.end();
}

// qpdf --linearize (scripts/setup-deps.sh installs it).
inline bool linearise(const QString &from, const QString &to)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--linearize"), from, to});
    return qpdf.waitForFinished(60000) && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

} // namespace LargeBook
