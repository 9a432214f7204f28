#pragma once

#include <QString>

// Text that comes from outside the program (the catalogue, push messages, file names) and is
// shown beside other text.
namespace OutsideText {

// `text` inside a first-strong isolate (U+2068 … U+2069), so that its direction, and any
// direction marks it carries, stay within it: a right-to-left override in a title cannot turn
// the rest of its line around. The text's own embeddings, overrides and isolates are closed
// before the end, and closers that have no opener of its own are dropped, so nothing inside can
// end the isolate early. Empty text stays empty.
QString isolated(const QString &text);

// `value` inside a left-to-right isolate (U+2066, U+200E … U+2069), closed the same way. For values
// that always run left to right whatever the language around them: a date ("2026-12-16"), a
// pair of numbers ("3 / 10"), a file path. Without it the bidi rules read digits after Arabic
// letters as Arabic numbers and turn the hyphens and slashes between them around, so a
// right-to-left line would show "16-12-2026".
QString isolatedLeftToRight(const QString &value);

} // namespace OutsideText
