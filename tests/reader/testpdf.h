#pragma once

// Real PDFs for the reader tests, written with QPdfWriter. Every page is filled
// with its own colour (pageColour) and carries its number, so a test tells
// pages apart by a pixel in the middle of the page.
#include <QColor>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

namespace TestPdf {

// Distinct, mid-dark colours: their inversions differ from every page colour.
inline QColor pageColour(int index)
{
    return QColor::fromHsv((index * 47) % 360, 200, 150);
}

inline bool writeMarkedPdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        const QRect area = painter.viewport();
        // A white frame around the colour: the page's own white shows at the edges.
        painter.fillRect(area.adjusted(area.width() / 10, area.height() / 10, -area.width() / 10, -area.height() / 10),
                         pageColour(i));
        QFont font = painter.font();
        font.setPixelSize(area.height() / 12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(area.adjusted(0, 0, 0, -area.height() * 9 / 10), Qt::AlignCenter,
                         QStringLiteral("Page %1").arg(i + 1));
    }
    return painter.end();
}

// True when two colours differ by at most `tolerance` in each channel.
inline bool near(QColor a, QColor b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

inline QColor inverted(QColor c)
{
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

} // namespace TestPdf
