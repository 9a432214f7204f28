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

} // namespace OutsideText
