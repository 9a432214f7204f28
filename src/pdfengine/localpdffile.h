#pragma once

#include <QFile>
#include <QPdfDocument>

#include <memory>

// A PDF that lies wholly on disk, opened with its cross-references parsed once.
//
// QtPdf 6.4 loads every document, a local file too, through PDFium's reader for files that are
// still arriving. Its first step checks that every byte the document needs is present, and to
// know which bytes those are it parses every cross-reference section of the file; then the
// document itself is parsed, which reads all of them again. In a long book that first step is
// about half of the open: 78 million of the 164 million instructions of a 2,415-page book with
// 119,000 objects. For a file on disk it can only say yes.
//
// This file answers the first question about the bytes present with "none yet": the check stops
// there at once, QtPdf goes on to parse the document as it always does (whatever the check
// said), and every later question is answered with the whole file. When that does not give a
// ready document (a damaged or protected file, or a QtPdf that asks in another order), the file
// is loaded again by QtPdf's own load, so the result and its error are never worse than before.
// A linearised file goes to QtPdf's own load at once: there the check reads only what page 1
// needs, and the document needs that check to find the rest of its cross-references.
class LocalPdfFile : public QFile {
public:
    // Loads `path` into `document`. `file` receives the device the document reads from, which
    // must outlive the document's use of it (it stays empty when QtPdf's own load was used).
    static QPdfDocument::Error load(QPdfDocument &document, const QString &path,
                                    std::unique_ptr<LocalPdfFile> &file);

    qint64 size() const override;

    // Bytes read from the file so far (the open of a long book reads its cross-references once).
    qint64 bytesRead() const { return m_bytesRead; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    explicit LocalPdfFile(const QString &path) : QFile(path) {}

    // QtPdf asks the size once to learn the file's length, then once for each check of the bytes
    // present; the first check, before anything is read, is the one answered with nothing.
    enum class Stage { beforeLength, beforeFirstCheck, open };
    mutable Stage m_stage = Stage::beforeLength;
    qint64 m_bytesRead = 0;
};
