// The tool's one look at the platform: whether stderr is a terminal.
#pragma once

namespace causeway::tool {

// Standard C++ cannot tell a terminal from a file or pipe, so this asks the
// C runtime (`isatty` on POSIX systems, `_isatty` on Windows). It is the only
// platform call of the tool; the engine makes none.
auto stderr_is_terminal() -> bool;

}  // namespace causeway::tool
