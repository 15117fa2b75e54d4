#include "base/limits.h"

namespace causeway {

auto nesting_too_deep_message() -> std::string {
    return "delimiters nested too deeply (more than " + std::to_string(kMaxNesting) + " levels)";
}

}  // namespace causeway
