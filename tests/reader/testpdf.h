#pragma once

// Real PDFs for the reader tests, written with QPdfWriter. Every page is filled
// with its own colour (pageColour) and carries its number, so a test tells
// pages apart by a pixel in the middle of the page.
#include <QColor>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QString>

namespace TestPdf {

// Distinct, mid-dark colours: their inversions differ from every page colour.
inline QColor pageColour(int index)
{
    return QColor::fromHsv((index * 47) % 360, 200, 150);
}

// A5 pages at 72 dpi without margins, so that one painter unit is one PDF point.
inline void usePointPages(QPdfWriter &writer)
{
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

inline bool writeMarkedPdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    usePointPages(writer);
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

namespace TestPdf {

// A PDF whose pages hold the given lines of text (one string per page, "\n" between lines);
// an empty string gives a page with a grey picture and no text, as a scanned page has.
inline bool writeTextPdf(const QString &path, const QStringList &pages)
{
    QPdfWriter writer(path);
    usePointPages(writer);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        const QRect area = painter.viewport();
        if (pages.at(i).isEmpty()) {
            painter.fillRect(area.adjusted(40, 40, -40, -40), QColor(120, 120, 120));
            continue;
        }
        int y = 60;
        for (const QString &line : pages.at(i).split(QLatin1Char('\n'))) {
            painter.drawText(QRect(30, y, area.width() - 60, 30), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += 40;
        }
    }
    return painter.end();
}

// Lines of text at known places, so that a test can tell where a word lies on its A5 page (420 ×
// 595 points): line i starts at the left margin with its baseline at firstBaseline + i × lineStep,
// whatever direction it runs in; a word's width is textFont()'s advance.
struct PlacedText {
    static constexpr double leftMargin = 30;
    static constexpr double firstBaseline = 80;
    static constexpr double lineStep = 40;
    static QFont textFont()
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(18);
        return font;
    }
    static double baseline(int line) { return firstBaseline + line * lineStep; }
};

inline bool writePlacedTextPdf(const QString &path, const QList<QStringList> &pages)
{
    QPdfWriter writer(path);
    usePointPages(writer);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    painter.setFont(PlacedText::textFont());
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        for (int line = 0; line < pages.at(i).size(); ++line)
            painter.drawText(QPointF(PlacedText::leftMargin, PlacedText::baseline(line)), pages.at(i).at(line));
    }
    return painter.end();
}

} // namespace TestPdf

#include <QByteArray>
#include <QFile>
#include <QList>

namespace TestPdf {

struct OutlineItem {
    QString title;  // Latin-1
    int level = 0;  // 0 or 1
    int page = 0;   // 0-based
    int top = 800;  // the target's height from the page's bottom, in points
};

// A hand-written PDF with a table of contents (QPdfWriter writes none): A4 pages, each with
// "Page N" in Helvetica, and the outline items as given (level 1 items nest under the level 0
// item before them).
inline bool writeOutlinedPdf(const QString &path, int pages, const QList<OutlineItem> &items)
{
    QList<QByteArray> objects; // object n is objects[n - 1]
    auto add = [&](const QByteArray &body) {
        objects.append(body);
        return int(objects.size());
    };
    const int catalog = add({});
    const int pagesObj = add({});
    const int outlines = add({});
    const int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    QList<int> pageObjs;
    for (int i = 0; i < pages; ++i) {
        const QByteArray text = "BT /F1 24 Tf 72 760 Td (Page " + QByteArray::number(i + 1) + ") Tj ET";
        const int content = add("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream");
        pageObjs.append(add("<< /Type /Page /Parent " + QByteArray::number(pagesObj) + " 0 R /MediaBox [0 0 595 842] "
                            "/Resources << /Font << /F1 " + QByteArray::number(font) + " 0 R >> >> /Contents "
                            + QByteArray::number(content) + " 0 R >>"));
    }
    QByteArray kids;
    for (int p : pageObjs)
        kids += QByteArray::number(p) + " 0 R ";
    objects[pagesObj - 1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects[catalog - 1] = "<< /Type /Catalog /Pages " + QByteArray::number(pagesObj) + " 0 R /Outlines "
        + QByteArray::number(outlines) + " 0 R >>";

    // Item objects first, so that their numbers are known; then their bodies.
    QList<int> itemObjs;
    for (int i = 0; i < items.size(); ++i)
        itemObjs.append(add({}));
    auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    QList<int> tops, children;
    QList<int> parentOf(items.size(), -1);
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).level == 0)
            tops.append(i);
        else
            for (int p = i - 1; p >= 0; --p)
                if (items.at(p).level == 0) { parentOf[i] = p; break; }
    }
    auto siblingsOf = [&](int i) {
        QList<int> s;
        for (int j = 0; j < items.size(); ++j)
            if (items.at(j).level == items.at(i).level && parentOf[j] == parentOf[i])
                s.append(j);
        return s;
    };
    for (int i = 0; i < items.size(); ++i) {
        const QList<int> sib = siblingsOf(i);
        const int at = int(sib.indexOf(i));
        QByteArray body = "<< /Title (" + items.at(i).title.toLatin1() + ") /Parent "
            + ref(parentOf[i] < 0 ? outlines : itemObjs.at(parentOf[i])) + " /Dest [" + ref(pageObjs.at(items.at(i).page))
            + " /XYZ 0 " + QByteArray::number(items.at(i).top) + " 0]";
        if (at > 0)
            body += " /Prev " + ref(itemObjs.at(sib.at(at - 1)));
        if (at + 1 < sib.size())
            body += " /Next " + ref(itemObjs.at(sib.at(at + 1)));
        QList<int> kidsOf;
        for (int j = 0; j < items.size(); ++j)
            if (parentOf[j] == i)
                kidsOf.append(j);
        if (!kidsOf.isEmpty())
            body += " /First " + ref(itemObjs.at(kidsOf.first())) + " /Last " + ref(itemObjs.at(kidsOf.last()))
                + " /Count " + QByteArray::number(kidsOf.size());
        objects[itemObjs.at(i) - 1] = body + " >>";
    }
    objects[outlines - 1] = tops.isEmpty() ? QByteArray("<< /Type /Outlines /Count 0 >>")
        : "<< /Type /Outlines /First " + ref(itemObjs.at(tops.first())) + " /Last " + ref(itemObjs.at(tops.last()))
            + " /Count " + QByteArray::number(items.size()) + " >>";

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int n = 1; n <= objects.size(); ++n) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(n) + " 0 obj\n" + objects.at(n - 1) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root " + ref(catalog) + " >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

} // namespace TestPdf
