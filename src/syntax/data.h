// Visibility, fields and variants.
#pragma once

#include "base/option.h"
#include "base/vec.h"
#include "syntax/attr.h"
#include "syntax/ty.h"

namespace causeway::syntax {

struct Visibility {
    TokenStream tokens;
};

struct Field {
    Vec<Attribute> attrs;
    Visibility vis;
    Option<Ident> ident;
    Type ty;
    // The whole field, from its first attribute through its type: what an
    // error about the field covers. Its tokens are not kept, as nothing
    // writes a field back out whole.
    SpanRange spans;
};

struct Fields {
    enum class Kind { Named, Unnamed, Unit };
    Kind kind = Kind::Unit;
    Vec<Field> fields;
};

struct Variant {
    Vec<Attribute> attrs;
    Ident ident;
    Fields fields;
    // `= expr`: the expression's tokens, if written.
    Option<TokenStream> discriminant;
    // The whole variant, from its first attribute through its last token:
    // what an error about the variant covers (its tokens are not kept).
    SpanRange spans;
};

// Visibility:
//     `pub` ( `(` ( `crate` | `self` | `super` | `in` SimplePath ) `)` )?
// May stand in an invisible group (a `$v:vis` fragment, possibly empty).
auto parse_visibility(ParseStream& input) -> Result<Visibility>;
// `{` NamedFields `}` with `named`, else `(` TupleFields `)`:
// NamedFields:
//     (Field `,`)* Field?      Field: OuterAttribute* Visibility Identifier `:` Type
// TupleFields:
//     (Field `,`)* Field?      Field: OuterAttribute* Visibility Type
auto parse_fields_group(ParseStream& input, bool named) -> Result<Fields>;
// Variants:
//     (Variant `,`)* Variant?
// Variant:
//     OuterAttribute* Visibility Identifier ( `{` NamedFields `}` | `(` TupleFields `)` )?
//     (`=` Expression)?
auto parse_variants(ParseStream& input) -> Result<Vec<Variant>>;

}  // namespace causeway::syntax
