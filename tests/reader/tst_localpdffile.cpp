// The PDF engine's open of a file on disk (LocalPdfFile): every kind of file reads the same as
// through QtPdf's own load (pages, sizes, pictures, text, errors), and the files a reader meets
// take the path that parses the cross-references once.
#include "pdfengine/localpdffile.h"

#include "handmadepdf.h"
#include "largebook.h"
#include "testpdf.h"

#include <QPdfDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Three pages of different sizes, each with its own text, written with a plain cross-reference
// table; `contents` gives each page's content stream.
QList<QByteArray> threePageObjects()
{
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>",
    };
    const QList<QByteArray> boxes = {"[0 0 300 400]", "[0 0 400 300]", "[0 0 200 200]"};
    for (int page = 0; page < 3; ++page) {
        const int self = int(objects.size()) + 1;
        const QByteArray text = "BT /F1 18 Tf 20 100 Td (Page " + QByteArray::number(page + 1) + ") Tj ET 0.2 0.4 0.8 rg 20 20 60 40 re f";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox " + boxes.at(page)
                + " /Resources << /Font << /F1 9 0 R >> >> /Contents " + QByteArray::number(self + 1) + " 0 R >>";
        objects << "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream";
    }
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    return objects;
}

// The file written again by an update appended to it (a second cross-reference section that
// points back to the first): page 2 becomes square.
QByteArray withAppendedUpdate(QByteArray pdf)
{
    const qsizetype previous = pdf.mid(pdf.lastIndexOf("startxref") + 10).trimmed().split('\n').first().toLongLong();
    const qsizetype object = pdf.size();
    pdf += "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 500] /Resources << /Font << /F1 9 0 R >> >> "
           "/Contents 6 0 R >>\nendobj\n";
    const qsizetype xref = pdf.size();
    pdf += "xref\n5 1\n" + QByteArray::number(object).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size 10 /Root 1 0 R /Prev "
        + QByteArray::number(previous) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The cross-reference table's offset in the trailer is wrong: readers rebuild the table.
QByteArray withWrongCrossReferenceOffset(QByteArray pdf)
{
    const qsizetype at = pdf.lastIndexOf("startxref") + 10;
    const qsizetype end = pdf.indexOf('\n', at);
    pdf.replace(at, end - at, "17");
    return pdf;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A book with many objects besides its three pages, so that its cross-reference table is long.
QByteArray withManyObjects(int extra)
{
    QList<QByteArray> objects = threePageObjects();
    for (int i = 0; i < extra; ++i)
        objects << "<< /N " + QByteArray::number(i) + " >>";
    return HandmadePdf::fromObjects(objects);
}

// A file that counts the bytes read from it: QtPdf's own load, as it reads a device.
class CountingFile : public QFile {
public:
    using QFile::QFile;
    qint64 bytesRead = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = QFile::readData(data, maxSize);
        bytesRead += std::max<qint64>(n, 0);
        return n;
    }
};

bool runQpdf(const QStringList &args)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), args);
    return qpdf.waitForFinished(60000) && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

} // namespace

class TestLocalPdfFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return file.fileName();
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void readsLikeQtPdfsOwnLoad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("parsedOnce"); // read through the file, not QtPdf's own load

        const QString written = dir.filePath("written.pdf");
        QVERIFY(TestPdf::writeMarkedPdf(written, 6));
        QTest::newRow("written by QPdfWriter") << written << 6 << true;

        const QString streams = dir.filePath("object-streams.pdf");
        QVERIFY2(runQpdf({"--object-streams=generate", written, streams}), "qpdf (scripts/setup-deps.sh installs it) failed");
        QTest::newRow("objects and cross-references in streams") << streams << 6 << true;

        const QString linearised = dir.filePath("linearised.pdf");
        QVERIFY(LargeBook::linearise(written, linearised));
        // PDFium reads only page 1's part of it at first: QtPdf's own load.
        QTest::newRow("linearised") << linearised << 6 << false;
        // Longer than it announces: to PDFium no longer linearised.
        const QString lengthened = write("linearised-lengthened.pdf", readAll(linearised) + "% a line appended\n");
        QTest::newRow("linearised, then lengthened") << lengthened << 6 << true;

        // Encrypted with an owner password only: anyone may open it (its permissions aside).
        const QString ownerOnly = dir.filePath("owner-password.pdf");
        QVERIFY(runQpdf({"--encrypt", "", "owner", "256", "--", written, ownerOnly}));
        QTest::newRow("encrypted, no user password") << ownerOnly << 6 << true;

        const QByteArray handmade = HandmadePdf::fromObjects(threePageObjects());
        QTest::newRow("hand-written, three page sizes") << write("handmade.pdf", handmade) << 3 << true;
        QTest::newRow("an update appended") << write("updated.pdf", withAppendedUpdate(handmade)) << 3 << true;
    }

    // Same pages, same sizes, same pictures, same text; and through the file, not the fallback.
    void readsLikeQtPdfsOwnLoad()
    {
        QFETCH(QString, path);
        QFETCH(int, pages);
        QFETCH(bool, parsedOnce);
        QPdfDocument plain;
        QCOMPARE(plain.load(path), QPdfDocument::Error::None);
        QPdfDocument local;
        std::unique_ptr<LocalPdfFile> file;
        QCOMPARE(LocalPdfFile::load(local, path, file), QPdfDocument::Error::None);
        QCOMPARE(bool(file), parsedOnce);
        QCOMPARE(local.pageCount(), pages);
        QCOMPARE(plain.pageCount(), pages);
        for (int page = 0; page < pages; ++page) {
            QCOMPARE(local.pagePointSize(page), plain.pagePointSize(page));
            const QImage expected = plain.render(page, QSize(120, 120));
            QVERIFY(!expected.isNull());
            QCOMPARE(local.render(page, QSize(120, 120)), expected);
            QCOMPARE(local.getAllText(page).text(), plain.getAllText(page).text());
        }
    }

    // QtPdf's own load reads a long cross-reference table twice (once to check that the bytes are
    // there, once for the document); the open of a file on disk reads it once.
    void aLongCrossReferenceTableIsReadOnce()
    {
        const QString path = write("many-objects.pdf", withManyObjects(20000));
        CountingFile counted(path);
        QVERIFY(counted.open(QIODevice::ReadOnly));
        QPdfDocument plain;
        plain.load(&counted);
        QCOMPARE(plain.pageCount(), 3);
        QPdfDocument local;
        std::unique_ptr<LocalPdfFile> file;
        QCOMPARE(LocalPdfFile::load(local, path, file), QPdfDocument::Error::None);
        QVERIFY(file);
        QCOMPARE(local.pageCount(), 3);
        const qint64 table = 20 * 20013; // 20 bytes an entry
        QVERIFY2(counted.bytesRead > 2 * table, qPrintable(QString::number(counted.bytesRead)));
        QVERIFY2(file->bytesRead() < counted.bytesRead / 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(file->bytesRead()).arg(counted.bytesRead)));
    }

    void theUpdateAppendedIsRead()
    {
        const QString path = write("updated-size.pdf", withAppendedUpdate(HandmadePdf::fromObjects(threePageObjects())));
        QPdfDocument document;
        std::unique_ptr<LocalPdfFile> file;
        QCOMPARE(LocalPdfFile::load(document, path, file), QPdfDocument::Error::None);
        QCOMPARE(document.pagePointSize(1), QSizeF(500, 500));
    }

    // Files QtPdf reads only in part or not at all: the same outcome, page count and error.
    void damagedOrProtectedFilesEndAsWithQtPdfsOwnLoad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("wrong cross-reference offset")
            << write("wrong-offset.pdf", withWrongCrossReferenceOffset(HandmadePdf::fromObjects(threePageObjects())));
        QTest::newRow("not a PDF") << write("text.pdf", "just some text, no PDF at all\n");
        QTest::newRow("empty") << write("empty.pdf", {});
        QTest::newRow("cut in the middle") << write("cut.pdf", HandmadePdf::fromObjects(threePageObjects()).left(300));
        QTest::newRow("missing") << dir.filePath("nothing-here.pdf");
        const QString written = dir.filePath("to-protect.pdf");
        QVERIFY(TestPdf::writeMarkedPdf(written, 2));
        const QString protectedFile = dir.filePath("user-password.pdf");
        QVERIFY(runQpdf({"--encrypt", "secret", "owner", "256", "--", written, protectedFile}));
        QTest::newRow("protected by a password") << protectedFile;
    }

    void damagedOrProtectedFilesEndAsWithQtPdfsOwnLoad()
    {
        QFETCH(QString, path);
        QPdfDocument plain;
        const QPdfDocument::Error plainError = plain.load(path);
        QPdfDocument local;
        std::unique_ptr<LocalPdfFile> file;
        QCOMPARE(LocalPdfFile::load(local, path, file), plainError);
        QCOMPARE(local.pageCount(), plain.pageCount());
        for (int page = 0; page < plain.pageCount(); ++page) {
            QCOMPARE(local.pagePointSize(page), plain.pagePointSize(page));
            QCOMPARE(local.render(page, QSize(100, 100)), plain.render(page, QSize(100, 100)));
        }
    }
};

QTEST_MAIN(TestLocalPdfFile)
#include "tst_localpdffile.moc"
