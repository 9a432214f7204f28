#pragma once

#include <QString>
#include <QStringList>

// The toolkit's own texts (dialog buttons, key names such as "Back") in the interface language,
// from the catalogues that the system's Qt translations install (qtbase_<code>.qm,
// qtdeclarative_<code>.qm under QLibraryInfo::TranslationsPath).
class ToolkitTranslations {
public:
    // The toolkit's code for a language of the program: "ar" and "en" as they are, and Kurdish
    // Sorani, which the program calls "ur", under its own code "ckb". Empty for anything else.
    static QString toolkitCode(const QString &language);

    // Puts the toolkit's catalogues for `language` in force, replacing those of the previous
    // language. A language for which the toolkit ships none leaves its texts in English.
    // Returns the catalogue files now in force (empty when none).
    static QStringList load(const QString &language);
    // Where the catalogues are looked for; the system's translations folder unless set (tests).
    static void setFolder(const QString &folder);
    static QString folder();
};
