// The syntax layer's own recursive-descent entry points, shared between its
// files. Types, paths and bounds nest through each other; every function here
// takes the current nesting depth, so that the recursion stops at a fixed
// depth whatever the input.
#pragma once

#include <cstddef>

#include "base/option.h"
#include "base/rc.h"
#include "syntax/ty.h"

namespace causeway::syntax::detail {

// How many levels of a type (generic arguments, references, tuples,
// groups, bounds) get nodes of their own. A type that starts this deep is
// taken whole, without recursion, as a Type::Kind::Verbatim node: its
// tokens only, found by skip_type; the queries over field types read them
// level by level (TypeTokens). A level costs up to 12 KB of stack under
// AddressSanitizer (2.5 KB in the optimised build), so the recursion stays
// under 200 KB, well inside a small thread stack. Every node keeps a copy
// of its tokens, so a deep type costs about three copies of itself per
// level here; real types rarely nest more than eight levels.
inline constexpr std::size_t kMaxTypeRecursion = 16;

// Steps over one type as parse_type_at(input, allow_plus, depth) would take
// it, with an explicit stack. Only the type's end is looked for: the
// compiler has parsed the item already. Fails with "expected type" where
// none starts, and with type_too_deep_message at the first type whose
// generic arguments (or invisible groups) nest past kMaxTypeDepth.
auto skip_type(ParseStream& input, bool allow_plus, std::size_t depth) -> Status;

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

// Whether generic arguments open here: `::<` always, a bare `<` (not `<=`)
// only in type position.
auto peek_args_open(Cursor cursor, bool expr_style) -> bool;
// Whether a generic argument here is a ConstArg: a literal, `-` and a
// literal, `true`, `false` or a block.
auto peek_const_arg(Cursor cursor) -> bool;
// ConstArg:
//     Literal | `-` Literal | `true` | `false` | BlockExpression
// or with `any_ident` a ConstParamDefault, where any identifier stands in
// for `true` and `false`.
auto parse_const_value(ParseStream& input, bool any_ident) -> Status;

// Whether the next tokens are exactly `:` (not the first half of `::`).
auto peek_lone_colon(Cursor cursor) -> bool;
// Takes such a `:` if it is next; returns whether it did.
auto take_lone_colon(ParseStream& input) -> bool;

// The punctuation at the cursor, copied, and the cursor after it.
auto take_punct(ParseStream& input) -> Result<Punct>;

// After an element of a `<...>` list: nothing when the closing `>` follows,
// else the comma, taken ("expected `,` or `>`" otherwise).
auto angle_list_separator(ParseStream& input) -> Result<Option<Punct>>;

}  // namespace causeway::syntax::detail
