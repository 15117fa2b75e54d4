// How deeply an item's token trees may nest.
#pragma once

#include <cstddef>

#include "base/string.h"

namespace causeway {

// The deepest nesting of delimited groups (parentheses, brackets, braces and
// invisible groups) that the engine accepts. The compiler itself takes a
// thousand nested parentheses in a format argument, so the limit sits well
// above that. Token trees are destroyed recursively, one native frame per
// level, and this bound is what keeps that inside the stack. The lexer and
// the C ABI entry never build a deeper tree, and derive_error refuses one
// before anything else looks at it.
//
// The other walks over token trees (lexing, flattening for the parser,
// printing, records in and out) go through TreeWalk and StreamBuilder
// (token/walk.h), and the expression scanner keeps a stack of its own.
// The walks over syntax nodes recurse instead: parsing a type, path
// or bound, destroying the node parsed, and the bound inference's crawl over
// a field's type. kMaxTypeDepth (syntax/grammar.h) bounds those, since no
// node is deeper than its parse was allowed to go.
inline constexpr std::size_t kMaxNesting = 2048;

// "delimiters nested too deeply (more than 2048 levels)"
auto nesting_too_deep_message() -> String;

}  // namespace causeway
