// Internal invariant checks. A failed check is a bug in the engine, never a
// fault of the user's input; the C ABI entry turns it into a compile error.
#pragma once

#include <stdexcept>

namespace causeway {

class InternalError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

[[noreturn]] void check_failed(const char* condition, const char* file, int line);

}  // namespace causeway

#define CHECK(condition)                                              \
    do {                                                              \
        if (!(condition)) {                                           \
            ::causeway::check_failed(#condition, __FILE__, __LINE__); \
        }                                                             \
    } while (false)
