#pragma once

#include <QString>

// File names of saved books. A book is saved in the documents folder under a
// name made from its title alone, so that the same title always gives the same
// file; only a clash with another book's file (see withKey) adds the book key.
namespace BookFileName {

// The longest file name, in UTF-8 bytes, that common file systems take.
inline constexpr int maxNameBytes = 255;

// The file name (ending in ".pdf") for a title: every run of the characters
// \ / : " * ? < > | and of control characters becomes one "_"; a name that
// Windows reserves for a device (CON, NUL, COM1, ...) gets "_" after it; a name
// longer than maxNameBytes is shortened at a character boundary. A title that
// would leave nothing visible (empty, or only dots and spaces: "", ".", "..")
// would make a hidden or special file; such a book is named after its key
// ("17.pdf"), or "book.pdf" when no key is given.
QString fromTitle(const QString &title, const QString &key = QString());

// The file name for a title when fromTitle's name already belongs to another
// book: the (sanitised) book key is added before ".pdf", after "_". A title
// without anything visible counts as empty ("_17.pdf").
QString withKey(const QString &title, const QString &key);

} // namespace BookFileName
