// JSON text to and from box values, for the qalmor-box tool.
// Objects keep their member order (they become maps in that order); numbers
// without a fraction or exponent that fit in 64 bits become integers.
#pragma once

#include "store/vellkey.h"
#include "store/vellvalue.h"

#include <string>
#include <string_view>

namespace boxtool {

class BoxJson {
public:
    static bool parse(std::string_view text, vell::Value &out, std::string *error);
    static std::string write(const vell::Value &value);
    static std::string write(const vell::Key &key);
};

}  // namespace boxtool
