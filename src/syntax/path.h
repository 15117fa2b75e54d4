// Paths, lifetimes and generic arguments.
#pragma once

#include "base/option.h"
#include "base/rc.h"
#include "base/str.h"
#include "base/vec.h"
#include "parse/parse_stream.h"
#include "token/token.h"

namespace causeway::syntax {

struct Type;

// `'a`: the quote character and the identifier.
struct Lifetime {
    Span apostrophe;
    Ident ident;

    // The name without the quote: `static` for `'static`.
    auto name() const -> Str { return ident.text.view(); }
};
void to_tokens(const Lifetime& lifetime, TokenStream& out);

// One argument inside `<...>`.
struct GenericArgument {
    enum class Kind {
        Lifetime,    // 'a
        Type,        // T
        Const,       // 3, -1, {N + 1}
        AssocType,   // Item = T
        AssocConst,  // N = 3
        Constraint,  // Item: Bound
    };
    Kind kind;
    Option<Lifetime> lifetime;  // Kind::Lifetime
    Rc<const Type> ty;          // Kind::Type, and the value of AssocType
    TokenStream tokens;         // the argument as written
};

struct PathArguments {
    enum class Kind { None, AngleBracketed, Parenthesized };
    Kind kind = Kind::None;
    // AngleBracketed: the arguments in order (a trailing comma is not an argument).
    Vec<GenericArgument> args;
    // Parenthesized: `(A, B) -> C`.
    Vec<Rc<const Type>> inputs;
    Rc<const Type> output;
};

struct PathSegment {
    Ident ident;
    PathArguments arguments;
};

struct Path {
    bool leading_colon = false;
    Vec<PathSegment> segments;
    TokenStream tokens;

    // A single identifier without `::` or arguments.
    auto get_ident() const -> const Ident*;
};
inline void to_tokens(const Path& path, TokenStream& out) {
    out.extend(path.tokens);
}

// Path:
//     `::`? PathSegment (`::` PathSegment)*
// PathSegment:
//     Identifier (`::`? `<` GenericArgs `>` | `(` Types `)` (`->` TypeNoBounds)?)?
// In type position generic arguments may follow without `::`; in expression
// position (`expr_style`) only after `::`.
auto parse_path(ParseStream& input, bool expr_style) -> Result<Path>;
// Path in an attribute: identifiers (keywords allowed) joined by `::`, no arguments.
auto parse_mod_style_path(ParseStream& input) -> Result<Path>;
// Lifetime:
//     `'` Identifier
auto parse_lifetime(ParseStream& input) -> Result<Lifetime>;
// AngleBracketedGenericArguments:
//     `::`? `<` (GenericArgument `,`)* GenericArgument? `>`
auto parse_angle_bracketed_args(ParseStream& input) -> Result<PathArguments>;

}  // namespace causeway::syntax
