// Types.
#pragma once

#include <cstdint>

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
        // A type nested kMaxTypeRecursion levels deep (syntax/grammar.h):
        // its tokens only, which TypeTokens reads.
        Verbatim,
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

// The tokens of one type: from `begin` up to `end`, or to the end of
// begin's scope (the contents of a group) when there is no `end`.
struct TypeRange {
    Cursor begin;
    Option<Cursor> end;

    auto at_end(const Cursor& cursor) const -> bool { return end ? cursor == *end : cursor.eof(); }
};

// The outer level of a type, as the queries over field types see it: a
// path with the arguments of its segments, a reference, or anything else.
struct TypeShape {
    enum class Kind : std::uint8_t { Path, Reference, Other };
    struct Argument {
        enum class Kind : std::uint8_t { Lifetime, Type, Other };
        Kind kind = Kind::Other;
        // Lifetime: the lifetime's identifier.
        const Ident* lifetime = nullptr;
        // Type: its tokens.
        Option<TypeRange> ty;
    };
    Kind kind = Kind::Other;
    // Path: its identifier when it is one alone, as Path::get_ident gives
    // it, and not after a qualified self.
    const Ident* ident = nullptr;
    // Reference: the identifier of its lifetime, if one is written.
    const Ident* lifetime = nullptr;
    // Path: the angle-bracketed arguments of each segment (none for a
    // segment without them or with parenthesized ones), the segments of a
    // qualified self's trait first.
    Vec<Vec<Argument>> segments;
};

// A parsed type's tokens, laid out to be read one level at a time without
// recursion: the queries over a field's type walk it with a stack of
// TypeRanges, whatever its depth, where the parser keeps deep parts as
// tokens only (Type::Kind::Verbatim). Every `<` of the type is matched to
// its `>` once, so that reading a level steps over the levels inside it.
// Only tokens that parse as a type are read as the parser reads them.
class TypeTokens {
public:
    explicit TypeTokens(const TokenStream& tokens);
    TypeTokens(const TypeTokens&) = delete;
    auto operator=(const TypeTokens&) -> TypeTokens& = delete;

    auto whole() const -> TypeRange { return TypeRange{.begin = buffer_.begin(), .end = {}}; }
    // The outer level of the type at `ty`; its parts are ranges of these tokens.
    auto shape(TypeRange ty) const -> TypeShape;

private:
    // The cursor at the `>` that closes the `<` at `open`, if one does.
    auto closing(const Cursor& open) const -> Option<Cursor>;
    // Steps over one token tree at `cursor`, `<...>` as one.
    auto step(const Cursor& cursor) const -> Cursor;
    // The path segments from `cursor` on within `ty`, each one's angle-
    // bracketed arguments appended to `shape`; returns where they stop.
    auto read_segments(Cursor cursor, const TypeRange& ty, TypeShape& shape) const -> Cursor;
    // The arguments between the `<` at `open` and the `>` at `close`.
    auto read_arguments(const Cursor& open, const Cursor& close) const -> Vec<TypeShape::Argument>;

    TokenBuffer buffer_;
    const BufferEntry* first_;
    // By buffer entry: for each `<`, the cursor at its `>`.
    Vec<Option<Cursor>> closing_;
};

}  // namespace causeway::syntax
