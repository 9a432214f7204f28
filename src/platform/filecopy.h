#pragma once

#include <QString>

// Copies a file by streaming it in pieces (a book is never held in memory).
// The bytes go to a temporary name beside the target, which is renamed into
// place only once all of them are written and flushed: a full disk, a failed
// read or a cut write never leaves a half file under the target's name, and a
// file already there is replaced only by a complete copy.
namespace FileCopy {

bool copyReplacing(const QString &source, const QString &target, QString *error = nullptr);

} // namespace FileCopy
