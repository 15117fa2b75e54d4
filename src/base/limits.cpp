#include "base/limits.h"

namespace causeway {

auto nesting_too_deep_message() -> std::string {
    return "delimiters nested too deeply (more than " + std::to_string(kMaxNesting) + " levels)";
}

auto type_too_deep_message() -> std::string {
    return "type nesting is too deep (more than " + std::to_string(kMaxTypeDepth) + " levels)";
}

}  // namespace causeway
