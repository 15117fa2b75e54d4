// Generic parameters and where clauses.
#pragma once

#include "base/option.h"
#include "base/vec.h"
#include "syntax/attr.h"
#include "syntax/ty.h"

namespace causeway::syntax {

struct GenericParam {
    enum class Kind { Lifetime, Type, Const };
    Kind kind;
    // Lifetime parameters: the lifetime. Type and const parameters: the name.
    Option<Lifetime> lifetime;
    Option<Ident> ident;
    // The parameter as an impl declares it: attributes, name and bounds (for
    // a const parameter `const N: T`), the default dropped.
    TokenStream declaration;
    // The comma after the parameter, if written.
    Option<Punct> comma;
};

struct WherePredicate {
    TokenStream tokens;
    Option<Punct> comma;
};

struct WhereClause {
    Span where_span;
    Vec<WherePredicate> predicates;
};
// `where` and the predicates as written; nothing at all when there is no predicate.
void to_tokens(const WhereClause& where_clause, TokenStream& out);
// Appends a predicate, putting a comma (call site) after the last one unless it has one.
void push_predicate(WhereClause& where_clause, TokenStream predicate);

struct Generics {
    Option<Punct> lt;
    Vec<GenericParam> params;
    Option<Punct> gt;
    Option<WhereClause> where_clause;

    auto has_type_params() const -> bool;
};

// `<` params `>` as an impl declares them (defaults dropped); nothing without params.
auto impl_generics(const Generics& generics) -> TokenStream;
// `<'a, T, N>`: the parameters' names; nothing without params.
auto ty_generics(const Generics& generics) -> TokenStream;
// `where` and the predicates, or nothing.
auto where_clause_tokens(const Generics& generics) -> TokenStream;

// Generics:
//     `<` (GenericParam `,`)* GenericParam? `>`
// GenericParam:
//     OuterAttribute* ( Lifetime (`:` LifetimeBounds)?
//                     | Identifier (`:` TypeParamBounds?)? (`=` Type)?
//                     | `const` Identifier `:` Type (`=` ConstArg)? )
auto parse_generics(ParseStream& input) -> Result<Generics>;
// WhereClause:
//     `where` (WherePredicate `,`)* WherePredicate?
// WherePredicate:
//     Lifetime `:` LifetimeBounds | ForLifetimes? Type `:` TypeParamBounds?
auto parse_where_clause(ParseStream& input) -> Result<Option<WhereClause>>;

}  // namespace causeway::syntax
