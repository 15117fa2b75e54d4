// The syntax layer's own recursive-descent entry points, shared between its
// files. Types, paths and bounds nest through each other; every function here
// takes the current nesting depth, so that deeply nested input fails with an
// error instead of exhausting the stack.
#pragma once

#include <cstddef>

#include "base/option.h"
#include "base/rc.h"
#include "syntax/ty.h"

namespace causeway::syntax::detail {

// How deep types may nest (generic arguments, references, tuples, groups).
// A level costs a few hundred bytes to a few kilobytes of stack (more under
// sanitizers); 128 levels stay well inside the compiler thread's stack and
// leave room above the hundred levels that real code reaches.
inline constexpr std::size_t kMaxTypeDepth = 128;

// Fails with "type nesting is too deep" once `depth` passes the limit.
auto check_depth(const ParseStream& input, std::size_t depth) -> Status;

// Types are built on the heap: the recursion keeps only pointers in its
// frames, so that deep nesting costs little stack.
auto parse_type_at(ParseStream& input, bool allow_plus, std::size_t depth) -> Result<Rc<Type>>;
auto parse_path_at(ParseStream& input, bool expr_style, std::size_t depth) -> Result<Path>;
auto parse_angle_args_at(ParseStream& input, std::size_t depth) -> Result<PathArguments>;
// PathSegment (`::` PathSegment)*, appended to `path` (its tokens untouched).
auto parse_path_segments(ParseStream& input, Path& path, bool expr_style, std::size_t depth)
    -> Status;
// Whether a path can start here: an identifier, `self`, `Self`, `super`,
// `crate`, `::`, or `<` of a qualified path.
auto peek_path_start(Cursor cursor) -> bool;

// QualifiedPath | Path, as a type or an expression path.
struct QPath {
    Rc<const QSelf> qself;
    Path path;
};
auto parse_qpath_at(ParseStream& input, bool expr_style, std::size_t depth) -> Result<QPath>;

// Bounds up to a `,`, `>`, `=`, `{`, `;` or the end; the tokens are taken
// from the stream.
auto parse_bounds_at(ParseStream& input, std::size_t depth) -> Status;

// ForLifetimes:
//     `for` `<` (LifetimeParam `,`)* LifetimeParam? `>`
auto parse_bound_lifetimes(ParseStream& input) -> Status;

// Lifetime (`+` Lifetime)* `+`?, stopping before anything else.
auto parse_lifetime_bounds(ParseStream& input) -> Status;

// Whether the next tokens are exactly `:` (not the first half of `::`).
auto peek_lone_colon(Cursor cursor) -> bool;

// The punctuation at the cursor, copied, and the cursor after it.
auto take_punct(ParseStream& input) -> Result<Punct>;

// After an element of a `<...>` list: nothing when the closing `>` follows,
// else the comma, taken ("expected `,` or `>`" otherwise).
auto angle_list_separator(ParseStream& input) -> Result<Option<Punct>>;

}  // namespace causeway::syntax::detail
