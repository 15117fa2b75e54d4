// The item a derive is applied to.
#pragma once

#include "base/vec.h"
#include "syntax/data.h"
#include "syntax/generics.h"

namespace causeway::syntax {

struct DeriveInput {
    enum class Data { Struct, Enum, Union };
    Vec<Attribute> attrs;
    Visibility vis;
    Ident ident;
    Generics generics;
    Data data = Data::Struct;
    // Struct and union: the fields.
    Fields fields;
    // Enum: the variants.
    Vec<Variant> variants;
    // The whole item as received.
    TokenStream tokens;
};
inline void to_tokens(const DeriveInput& input, TokenStream& out) {
    out.extend(input.tokens);
}

// DeriveInput:
//     OuterAttribute* Visibility
//     ( `struct` Identifier Generics? ( WhereClause? `{` NamedFields `}`
//                                     | `(` TupleFields `)` WhereClause? `;`
//                                     | WhereClause? `;` )
//     | `enum` Identifier Generics? WhereClause? `{` Variants `}`
//     | `union` Identifier Generics? WhereClause? `{` NamedFields `}` )
// The whole stream must be used up.
auto parse_derive_input(ParseStream& input) -> Result<DeriveInput>;

}  // namespace causeway::syntax
