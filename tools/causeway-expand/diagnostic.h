// Compile errors of an expansion, rendered as the compiler renders them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lex/source_map.h"
#include "token/token.h"

namespace causeway::tool {

// One `compile_error! { "message" }` found in generated tokens.
struct CompileError {
    std::string message;
    // The path tokens carry the error's start span, the braces its end span.
    Span start;
    Span end;
};

// Every `compile_error!` invocation in `tokens`, in order, at any depth.
auto find_compile_errors(const TokenStream& tokens) -> std::vector<CompileError>;

// `error: MESSAGE`, ` --> FILE:LINE:COL`, then the first line of the range
// with `^` under the part of it the range covers, and a blank line.
auto render_diagnostic(std::string_view message, std::string_view file, const SourceMap& map,
                       SourceMap::Range range) -> std::string;

}  // namespace causeway::tool
