#pragma once

#include <QString>

// Writes real, multi-page PDFs with Arabic text (QPdfWriter; needs a QGuiApplication).
class PdfMaker {
public:
    struct Content {
        QString title;
        QString author;
        QString subtitle;     // e.g. category and subcategory
        int pages = 3;
        int imagePages = 0;   // pages that also carry a full-page scan-like image (makes big files)
        quint32 seed = 1;
    };

    static bool write(const QString &path, const Content &content, QString *error = nullptr);
};
