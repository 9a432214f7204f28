#pragma once

#include <QString>

class CatalogueStore;

// Builds the demo catalogue: Arabic categories, subcategories and books with generated PDFs.
// The same options always give the same catalogue.
class DemoCatalogue {
public:
    struct Options {
        bool small = false;     // fewer books, one-page PDFs, no large files (quick, for tests)
        int books = 0;          // total books; 0 = the default for the size
        int largeFiles = -1;    // books with big scan-like PDFs; -1 = the default for the size
        int distinctPdfs = -1;  // PDFs generated; further books share them; -1 = the default
    };

    // Replaces whatever catalogue the database holds. Prints progress to `log` when given.
    static bool build(CatalogueStore &store, const QString &filesFolder, const Options &options,
                      QString *error = nullptr, bool verbose = false);
};
