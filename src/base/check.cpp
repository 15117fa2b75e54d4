/*
 * Formats a failed condition and its source position into a returned Fault.
 */
#include "base/check.h"

namespace causeway {

auto check_failed(const char* condition, const char* file, int line) -> Fault {
    return Fault{.message = Str(file) + ":" + decimal(static_cast<std::uint64_t>(line)) +
                            ": check failed: " + condition};
}

}  // namespace causeway
