#pragma once

#include <QString>

class CatalogueStore;

// Imports a folder tree Category/Subcategory/*.pdf into the catalogue, copying the PDFs into the
// file store under imported/. A folder may hold a metadata.json:
//   category folder:    {"created_at": "…"}
//   subcategory folder: {"created_at": "…", "books": {"file.pdf": {"title": "…", "author": "…",
//                        "death_date": "…", "created_at": "…"}}}
// Categories and subcategories of the same name are reused; a file imported before is skipped.
class FolderImporter {
public:
    struct Result {
        int categories = 0;
        int subcategories = 0;
        int books = 0;
        int skipped = 0;
    };

    static bool run(CatalogueStore &store, const QString &sourceFolder, const QString &filesFolder,
                    Result *result, QString *error = nullptr);
};
