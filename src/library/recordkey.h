#pragma once

#include <QString>

// Keys of the category and subcategory records. A record is kept under its
// label (`category`, or `category + "|||" + category2`) when that fits the
// store's limit for a text key (255 UTF-8 bytes). A longer label gets a short
// form instead: its start, cut at a character boundary, then "#" and the first
// 32 hex digits of the SHA-256 of the whole label's UTF-8, together at most
// 255 bytes. The same label always gives the same key, and two labels share a
// key only if their checksums collide. The records keep the full labels in
// their fields; nothing reads a label back out of a key.
namespace RecordKey {

// The store's limit for a text key, in UTF-8 bytes.
inline constexpr int maxKeyBytes = 255;
// "#" and 32 hex digits.
inline constexpr int checksumBytes = 33;

QString forLabel(const QString &label);

} // namespace RecordKey
