#include "base/limits.h"

namespace causeway {

auto nesting_too_deep_message() -> String {
    return "delimiters nested too deeply (more than " + decimal(kMaxNesting) + " levels)";
}

}  // namespace causeway
