#pragma once

// PDFs written byte by byte, for what QPdfWriter cannot or will not write: an outline, a page
// tree that lists itself, a content stream that inflates to a gigabyte, link annotations.
#include <QByteArray>
#include <QList>

#include <zlib.h>

namespace HandmadePdf {

// A PDF of the given objects (numbered from 1; object 1 is the catalogue), with a correct
// cross-reference table.
inline QByteArray fromObjects(const QList<QByteArray> &objects)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A page tree whose only node lists itself among its kids and claims a million pages.
inline QByteArray selfListingPageTree()
{
    return fromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [2 0 R 3 0 R 2 0 R] /Count 1000000 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    });
}

// One page whose content stream is `inflatedBytes` of spaces compressed with zlib (about a
// thousandth of that in the file).
inline QByteArray hugeContentStream(qint64 inflatedBytes)
{
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    const QByteArray block(1 << 20, ' ');
    QByteArray compressed;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (qint64 left = inflatedBytes; left > 0;) {
        const qint64 n = std::min<qint64>(left, block.size());
        left -= n;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
        z.avail_in = uInt(n);
        const int flush = left > 0 ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            compressed.append(buffer.constData(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return fromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(compressed.size()) + " /Filter /FlateDecode >>\nstream\n" + compressed
            + "\nendstream",
    });
}

// Two pages and an outline: "Opening" (page 1), "Second part" (page 2) and, under it,
// "A section" (page 2).
inline QByteArray withOutline()
{
    return fromObjects({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
        "<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 3 >>",
        "<< /Title (Opening) /Parent 5 0 R /Next 7 0 R /Dest [3 0 R /XYZ 0 400 0] >>",
        "<< /Title (Second part) /Parent 5 0 R /Prev 6 0 R /First 8 0 R /Last 8 0 R /Count 1 "
        "/Dest [4 0 R /XYZ 0 400 0] >>",
        "<< /Title (A section) /Parent 7 0 R /Dest [4 0 R /XYZ 20 200 0] >>",
    });
}

// Two pages of 300 × 400 points. Page 1 holds three links: one goes to page 2 at (30, 100) from
// the page's foot (/GoTo), one to "https://example.org/a?b=1" (/URI), one to a file
// (/URI "file:///etc/passwd"), in that order. Page 2 has none.
inline QByteArray withLinks()
{
    return fromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [5 0 R 6 0 R 7 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 350 120 380] /Border [0 0 0] "
        "/A << /S /GoTo /D [4 0 R /XYZ 30 100 0] >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 20 220 50] /Border [0 0 0] "
        "/A << /S /URI /URI (https://example.org/a?b=1) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [20 100 220 130] /Border [0 0 0] "
        "/A << /S /URI /URI (file:///etc/passwd) >> >>",
    });
}

} // namespace HandmadePdf
