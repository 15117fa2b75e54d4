// How deeply an item's token trees and types may nest.
#pragma once

#include <cstddef>

#include "base/string.h"

namespace causeway {

// The deepest nesting of delimited groups (parentheses, brackets, braces and
// invisible groups) that the engine accepts. The compiler takes a thousand
// nested parentheses in a format argument and about 3,600 nested arrays or
// tuples in the field type of a derived error, so the limit sits above
// both. Token trees are destroyed recursively, one native frame per level,
// and this bound is what keeps that inside the stack: at 4096 levels the
// unit tests' deepest trees need less than 2 MiB of stack at -O0, and less
// than 3 MiB under AddressSanitizer (measured with ulimit -s). The lexer and
// the C ABI entry never build a deeper tree, and derive_error refuses one
// before anything else looks at it.
//
// The other walks over token trees (lexing, flattening for the parser,
// printing, records in and out) go through TreeWalk and StreamBuilder
// (token/walk.h), and the expression scanner keeps a stack of its own. The
// walks over syntax nodes recurse, but only so far: the parser builds nodes
// for the outer levels of a type and keeps what lies deeper as tokens
// (syntax/grammar.h, kMaxTypeRecursion), so that parsing, destroying a node
// and the queries over a field's type take bounded stack.
inline constexpr std::size_t kMaxNesting = 4096;

// "delimiters nested too deeply (more than 4096 levels)"
auto nesting_too_deep_message() -> String;

// The deepest nesting of generic arguments (and of the invisible groups of
// `$t:ty` fragments among them) that a type may have. The compiler's own
// stack gives out first: the deepest field types of a derived error that
// rustc 1.95 compiles (its recursion limit raised where it asks) are about
// 4,150 levels of `Option<...>` or `a::W<...>`, 3,600 of arrays or tuples
// and 2,900 of references, so the limit sits well above them all. No walk
// of the engine needs it: they are iterative, or stop recursing at
// kMaxTypeRecursion (syntax/grammar.h), and linear in the type's tokens.
// It turns a type that the compiler could not build into one clear error.
// References, pointers and function types nest without any limit, and
// arrays and tuples within kMaxNesting.
inline constexpr std::size_t kMaxTypeDepth = 8192;

// "type nesting is too deep (more than 8192 levels)"
auto type_too_deep_message() -> String;

}  // namespace causeway
