#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the start of a linearised PDF ("fast web view") announces: page 1 and everything it needs
// lie at the start of the file, and the linearisation dictionary in its first kilobyte says how
// long the file is and where page 1's part ends. Read by the engine (a growing file, a file on
// disk) and by the reader, which starts no preview engine for a book that is not linearised.
namespace Linearisation {

struct Header {
    qint64 length = 0;       // the whole file, as written by the tool that linearised it
    qint64 firstPageEnd = 0; // /E: the end of page 1's part
};

// The dictionary must lie within this many bytes from the start of the file.
constexpr qint64 headBytes = 1024;

// The dictionary in the first bytes of a file; nullopt when the file is not linearised.
std::optional<Header> parse(const QByteArray &head);

// The same from the file at `path`; nullopt also when it cannot be read.
std::optional<Header> read(const QString &path);

} // namespace Linearisation
