#pragma once

#include <QString>

// Rewrites the PDFs the server hands out as linearised files ("fast web view", with qpdf's
// library): page 1 and what it needs come first in the file, so a reader can show page 1 while
// the rest of the book is still downloading.
namespace PdfLineariser {

enum class Outcome { Linearised, AlreadyLinearised, Failed };

// Linearises `path` in place (through a temporary file beside it that is renamed over it). A
// file already linearised is left as it is; on failure (a file qpdf cannot read) too, with the
// reason in `error`.
Outcome linearise(const QString &path, QString *error = nullptr);

} // namespace PdfLineariser
