/*
 * Parses generic parameters and where clauses, and writes them back in the forms an impl needs.
 * Parsing keeps each parameter's declaration as tokens, cut before any default, with its comma
 * stored apart. write_params then emits either the declarations or just the names from the same
 * list, moving lifetimes to the front. Where predicates are kept the same way, so push_predicate
 * can append one and supply the separator the previous one lacks.
 */
#include "syntax/generics.h"

#include "base/option.h"
#include "syntax/grammar.h"

namespace causeway::syntax {

namespace {

auto call_site_comma() -> Punct {
    return Punct{.ch = ',', .spacing = Spacing::Alone, .span = Span::call_site()};
}

// GenericParam:
//     OuterAttribute* ( Lifetime (`:` LifetimeBounds)?
//                     | Identifier (`:` TypeParamBounds?)? (`=` Type)?
//                     | `const` Identifier `:` Type (`=` ConstArg)? )
auto parse_generic_param(ParseStream& input) -> Result<GenericParam> {
    // Taken before the attributes, so they become part of the parameter's declaration.
    const Cursor begin = input.cursor();
    TRY(parse_outer_attributes(input));
    GenericParam param{
        .kind = GenericParam::Kind::Type,
        .lifetime = None,
        .ident = None,
        .declaration = {},
        .comma = None,
    };
    Lookahead1 lookahead = input.lookahead1();
    if (lookahead.peek(token::kLifetime)) {
        param.kind = GenericParam::Kind::Lifetime;
        TRY_ASSIGN(param.lifetime, parse_lifetime(input));
        if (detail::take_lone_colon(input)) {
            TRY(detail::parse_lifetime_bounds(input));
        }
        param.declaration = tokens_between(begin, input.cursor());
        return param;
    }
    if (lookahead.peek(token::kIdent)) {
        TRY_ASSIGN(param.ident, input.parse_ident());
        if (detail::take_lone_colon(input)) {
            TRY(detail::parse_bounds_at(input, 0));
        }
        // Cut before the default is read, because an impl header does not allow defaults: `T: Copy
        // = u8` is kept as `T: Copy`. The default is still parsed, to move the input past it.
        param.declaration = tokens_between(begin, input.cursor());
        if (input.take_if(token::kEq)) {
            TRY(parse_type(input));
        }
        return param;
    }
    if (lookahead.peek(token::kKwConst)) {
        param.kind = GenericParam::Kind::Const;
        TRY(input.parse_keyword(token::kKwConst));
        TRY_ASSIGN(param.ident, input.parse_ident());
        TRY(input.parse(token::kColon));
        TRY(parse_type(input));
        // As with a type parameter, the default stays out: `const N: usize = 3` is kept as `const
        // N: usize`.
        param.declaration = tokens_between(begin, input.cursor());
        if (input.take_if(token::kEq)) {
            TRY(detail::parse_const_value(input, true));
        }
        return param;
    }
    return lookahead.error();
}

// WherePredicate:
//     Lifetime `:` LifetimeBounds | ForLifetimes? Type `:` TypeParamBounds?
auto parse_where_predicate(ParseStream& input) -> Result<WherePredicate> {
    const Cursor begin = input.cursor();
    if (input.peek(token::kLifetime) && input.peek2(token::kColon)) {
        TRY(parse_lifetime(input));
        // The peek above saw a colon, but this call decides whether it stands alone.
        if (!detail::take_lone_colon(input)) {
            return input.error("expected `:`");
        }
        TRY(detail::parse_lifetime_bounds(input));
    } else {
        if (input.peek(token::kKwFor)) {
            TRY(detail::parse_bound_lifetimes(input));
        }
        TRY(parse_type(input));
        if (!detail::take_lone_colon(input)) {
            return input.error("expected `:`");
        }
        TRY(detail::parse_bounds_at(input, 0));
    }
    // The comma belongs to the list, so parse_where_clause fills it in after storing the
    // predicate.
    return WherePredicate{.tokens = tokens_between(begin, input.cursor()), .comma = None};
}

// A parameter as `impl<...>` declares it, or as the type's arguments name
// it (its lifetime or its identifier).
void write_param(const GenericParam& param, bool declaration, TokenStream& out) {
    if (declaration) {
        out.extend(param.declaration);
    } else if (param.lifetime) {
        to_tokens(*param.lifetime, out);
    } else {
        // Relies on each parameter that is not a lifetime having an identifier, as
        // parse_generic_param ensures. A const parameter is therefore named by its identifier
        // alone, without `const` or a type.
        out.push_back(*param.ident);
    }
}

// Writes `<` params `>`: lifetimes first, then the others, each with its
// comma, and a call-site comma where a lifetime list without a trailing
// comma meets the next parameter.
auto write_params(const Generics& generics, bool declarations) -> TokenStream {
    TokenStream out;
    // No parameters means no tokens at all, not an empty `<>`.
    if (generics.params.empty()) {
        return out;
    }
    // The parsed bracket keeps its own span; the fallback serves Generics whose brackets were not
    // read from source.
    out.push_back(generics.lt.value_or(Punct{.ch = '<', .spacing = Spacing::Alone, .span = {}}));
    // True while nothing needs a comma before the next parameter, as directly after `<`.
    bool separated = true;
    for (const GenericParam& param : generics.params) {
        if (param.kind != GenericParam::Kind::Lifetime) {
            continue;
        }
        write_param(param, declarations, out);
        if (param.comma) {
            out.push_back(*param.comma);
        }
        separated = param.comma.has_value();
    }
    for (const GenericParam& param : generics.params) {
        if (param.kind == GenericParam::Kind::Lifetime) {
            continue;
        }
        // Parameters keep the commas they were parsed with, so reordering can leave a gap. For
        // `<T, 'a>` the first loop writes `<'a` with no comma, this adds one, and `T` follows with
        // its own, giving `<'a, T,>`.
        if (!separated) {
            out.push_back(call_site_comma());
        }
        write_param(param, declarations, out);
        if (param.comma) {
            out.push_back(*param.comma);
        }
        separated = param.comma.has_value();
    }
    out.push_back(generics.gt.value_or(Punct{.ch = '>', .spacing = Spacing::Alone, .span = {}}));
    return out;
}

}  // namespace

void to_tokens(const WhereClause& where_clause, TokenStream& out) {
    // A clause without predicates writes nothing, not even the keyword.
    if (where_clause.predicates.empty()) {
        return;
    }
    out.push_back(Ident{.text = Text::borrowed("where"), .span = where_clause.where_span});
    for (const WherePredicate& predicate : where_clause.predicates) {
        out.extend(predicate.tokens);
        if (predicate.comma) {
            out.push_back(*predicate.comma);
        }
    }
}

void push_predicate(WhereClause& where_clause, TokenStream predicate) {
    // Only a missing comma is added: pushing `U: B` onto `where T: A` gives `where T: A, U: B`,
    // and a trailing comma already written is not doubled. The new predicate gets none, so the
    // next push will add it.
    if (!where_clause.predicates.empty() && !where_clause.predicates.back().comma) {
        where_clause.predicates.back().comma = call_site_comma();
    }
    where_clause.predicates.push_back(WherePredicate{.tokens = MOVE(predicate), .comma = None});
}

// Lifetime and const parameters do not count.
auto Generics::has_type_params() const -> bool {
    for (const GenericParam& param : params) {
        if (param.kind == GenericParam::Kind::Type) {
            return true;
        }
    }
    return false;
}

// For `<'a, T: Copy = u8>` this gives `<'a, T: Copy>`, to stand after `impl`.
auto impl_generics(const Generics& generics) -> TokenStream {
    return write_params(generics, true);
}

// For `<'a, T: Copy, const N: usize>` this gives `<'a, T, N>`, to stand after the type's name.
auto ty_generics(const Generics& generics) -> TokenStream {
    return write_params(generics, false);
}

auto where_clause_tokens(const Generics& generics) -> TokenStream {
    TokenStream out;
    if (generics.where_clause) {
        to_tokens(*generics.where_clause, out);
    }
    return out;
}

// Generics:
//     `<` (GenericParam `,`)* GenericParam? `>`
auto parse_generics(ParseStream& input) -> Result<Generics> {
    Generics generics;
    // Without `<` the item is not generic: the input stays put, and `lt` and `gt` remain unset.
    if (!input.peek(token::kLt)) {
        return generics;
    }
    TRY_ASSIGN(generics.lt, detail::take_punct(input));
    while (!input.peek(token::kGt)) {
        TRY_ASSIGN(GenericParam param, parse_generic_param(input));
        generics.params.push_back(MOVE(param));
        // The parameter is stored first and its separator assigned in place. Only the last
        // parameter can end up without a comma, since the loop stops there; write_params relies on
        // this between two lifetimes.
        TRY_ASSIGN(generics.params.back().comma, detail::angle_list_separator(input));
        if (!generics.params.back().comma) {
            break;
        }
    }
    TRY_ASSIGN(generics.gt, detail::take_punct(input));
    return generics;
}

// WhereClause:
//     `where` (WherePredicate `,`)* WherePredicate?
auto parse_where_clause(ParseStream& input) -> Result<Option<WhereClause>> {
    // An absent clause is an empty Option, while a bare `where` gives a clause with no predicates.
    // Callers see the difference through has_value.
    if (!input.peek(token::kKwWhere)) {
        return Option<WhereClause>();
    }
    TRY_ASSIGN(const Ident where_token, input.parse_keyword(token::kKwWhere));
    WhereClause where_clause{.where_span = where_token.span, .predicates = {}};
    // Stops at the tokens that may follow a clause, so both `where {` and a trailing comma, as in
    // `where T: A, {`, are accepted.
    while (!input.is_empty() && !input.peek(token::kBrace) && !input.peek(token::kSemi) &&
           !input.peek(token::kEq)) {
        TRY_ASSIGN(WherePredicate predicate, parse_where_predicate(input));
        where_clause.predicates.push_back(MOVE(predicate));
        // Without a comma the clause is over; whatever comes next is left for the caller to accept
        // or reject.
        if (!input.peek(token::kComma)) {
            break;
        }
        TRY_ASSIGN(where_clause.predicates.back().comma, detail::take_punct(input));
    }
    return Option<WhereClause>(MOVE(where_clause));
}

}  // namespace causeway::syntax
