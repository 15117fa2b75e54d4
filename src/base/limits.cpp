/*
 * Builds the messages for both nesting limits from the constants themselves, so text and limit
 * cannot disagree.
 */
#include "base/limits.h"

namespace causeway {

auto nesting_too_deep_message() -> String {
    return "delimiters nested too deeply (more than " + decimal(kMaxNesting) + " levels)";
}

auto type_too_deep_message() -> String {
    return "type nesting is too deep (more than " + decimal(kMaxTypeDepth) + " levels)";
}

}  // namespace causeway
