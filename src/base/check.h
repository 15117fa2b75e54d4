// Internal invariant checks. A failed check is a bug in the engine, never a
// fault of the user's input. It travels like any other failure, through the
// result type: CHECK returns a Fault from the function it stands in, and the
// C ABI entry turns the Fault into the internal-error compile error.
#pragma once

#include "base/string.h"

namespace causeway {

// An internal failure: what broke, and where in the engine.
struct Fault {
    String message;
};

// "FILE:LINE: check failed: CONDITION".
auto check_failed(const char* condition, const char* file, int line) -> Fault;

}  // namespace causeway

// Returns a Fault (as the function's result type) unless `condition` holds.
#define CHECK(condition)                                                     \
    do {                                                                     \
        if (!(condition)) {                                                  \
            return ::causeway::check_failed(#condition, __FILE__, __LINE__); \
        }                                                                    \
    } while (false)

// A precondition that the caller guarantees and that cannot fail in any
// other way, such as the kind of a token read through its accessor. Builds
// with CAUSEWAY_ASSERTIONS (the debug and sanitizer builds of the tests)
// stop at a broken one; the derive itself does not test it.
#ifdef CAUSEWAY_ASSERTIONS
#include <cstdlib>
#define ASSERT(condition)   \
    do {                    \
        if (!(condition)) { \
            std::abort();   \
        }                   \
    } while (false)
#else
#define ASSERT(condition) \
    do {                  \
    } while (false)
#endif
