// Types.
#pragma once

#include "base/option.h"
#include "base/rc.h"
#include "base/vec.h"
#include "syntax/path.h"

namespace causeway::syntax {

// `<T as Trait>::`: the self type, and how many leading segments of the
// path belong to the trait (0 for `<T>::Name`).
struct QSelf {
    Rc<const Type> ty;
    std::size_t position = 0;
};

// A type, with its tokens exactly as written. A type inside an invisible
// group (a `$t:ty` fragment) is parsed as the type inside; its tokens are the
// group itself, so it is written back out with the group intact.
struct Type {
    enum class Kind {
        Path,         // std::io::Error, <T as Trait>::Assoc
        Reference,    // &'a mut T
        Ptr,          // *const T
        Slice,        // [T]
        Array,        // [T; N]
        Tuple,        // (A, B), ()
        Paren,        // (T)
        BareFn,       // fn(A) -> B
        TraitObject,  // dyn Trait + Send, or a bare `Trait + Send`
        ImplTrait,    // impl Trait
        Never,        // !
        Infer,        // _
        Macro,        // m!(...)
    };
    Kind kind = Kind::Path;
    TokenStream tokens;
    // Kind::Path: the optional qualified self and the path. The path's
    // tokens are the type's: they are kept once, in `tokens`, and the path's
    // own are left empty.
    Rc<const QSelf> qself;
    Path path;
    // Kind::Reference: the lifetime, if one is written.
    Option<Lifetime> lifetime;
    // Reference, Ptr, Slice, Array, Paren: the one element; Tuple: each element.
    Vec<Rc<const Type>> elems;
};
inline void to_tokens(const Type& ty, TokenStream& out) {
    out.extend(ty.tokens);
}

// Type:
//     TypeNoBounds | TraitObjectType | ImplTraitType
auto parse_type(ParseStream& input) -> Result<Type>;
// A type with no top-level `+` (what follows `as` in an expression).
auto parse_type_no_plus(ParseStream& input) -> Result<Type>;

// TypeParamBounds:
//     TypeParamBound (`+` TypeParamBound)* `+`?
// TypeParamBound:
//     Lifetime | `?`? ForLifetimes? TypePath | `(` TypeParamBound `)` | `use` `<` ... `>`
// Returns the bounds' tokens. Stops before `,`, `>`, `=`, `{`, `;` and the end.
auto parse_bounds(ParseStream& input) -> Result<TokenStream>;

}  // namespace causeway::syntax
