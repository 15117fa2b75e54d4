// Diagnostics of the tool and compile errors of an expansion, rendered as the
// compiler renders them.
#pragma once

#include <string>
#include <string_view>

#include "colour.h"
#include "input.h"
#include "lex/source_map.h"

namespace causeway::tool {

enum class Level { Error, Warning };

// A message about one place of a source file.
struct Diagnostic {
    Level level = Level::Error;
    std::string message;
    const SourceFile& file;
    SourceMap::Range range;
    // A `= help: ...` line under the snippet; empty for none.
    std::string help;
};

// `error: MESSAGE` (or `warning: MESSAGE`), ` --> FILE:LINE:COL`, then the
// first line of the range with `^` under the part of it the range covers,
// the help line if any, and a blank line.
auto render_diagnostic(const Diagnostic& diagnostic, const Palette& palette) -> std::string;

// `error: MESSAGE` (or `warning: MESSAGE`) alone, for what has no place in a
// source file, such as an input that cannot be read.
auto render_message(Level level, std::string_view message, const Palette& palette) -> std::string;

}  // namespace causeway::tool
