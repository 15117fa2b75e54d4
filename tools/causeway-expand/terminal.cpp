/*
 * Reduces the C runtime's answer about stderr's descriptor to a bool; `_isatty` promises only
 * nonzero, not 1.
 */
#include "terminal.h"

#if defined(_WIN32)
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace causeway::tool {

auto stderr_is_terminal() -> bool {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace causeway::tool
