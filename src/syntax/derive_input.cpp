/*
 * Parses the whole struct, enum or union that a derive receives into one DeriveInput. The shared
 * head (attributes, visibility, keyword, name, generics) is read first, then the keyword picks the
 * body parser, which also fills in the where clause inside the generics already stored.
 * Alternatives are tested through a Lookahead1, so a failed match can report what was expected.
 * Nothing may follow the item.
 */
#include "syntax/derive_input.h"

namespace causeway::syntax {

namespace {

// StructData (after the name and generics):
//     WhereClause? `{` NamedFields `}` | `(` TupleFields `)` WhereClause? `;` | WhereClause? `;`
auto parse_struct_data(ParseStream& input, DeriveInput& item) -> Status {
    // Must come after the generics are stored, as assigning those later would overwrite this
    // clause.
    TRY_ASSIGN(item.generics.where_clause, parse_where_clause(input));
    const bool has_where = item.generics.where_clause.has_value();
    Lookahead1 lookahead = input.lookahead1();
    if (!has_where) {
        // `where` cannot be next here; the peek only names it in the message.
        lookahead.peek(token::kKwWhere);
    }
    // A tuple struct takes its where clause after the fields, so once one has been read here
    // parentheses are neither accepted nor named in the message.
    if (!has_where && lookahead.peek(token::kParen)) {
        TRY_ASSIGN(item.fields, parse_fields_group(input, false));
        // Replaces the empty result of the first attempt; no clause is lost, since this branch
        // runs only when `has_where` is false. For `struct A<T>(T) where T: Copy;` this is the
        // call that finds the clause.
        TRY_ASSIGN(item.generics.where_clause, parse_where_clause(input));
        Lookahead1 semi = input.lookahead1();
        if (!item.generics.where_clause) {
            semi.peek(token::kKwWhere);
        }
        if (!semi.peek(token::kSemi)) {
            return semi.error();
        }
        TRY(input.parse(token::kSemi));
        return Unit{};
    }
    if (lookahead.peek(token::kBrace)) {
        TRY_ASSIGN(item.fields, parse_fields_group(input, true));
        return Unit{};
    }
    if (lookahead.peek(token::kSemi)) {
        TRY(input.parse(token::kSemi));
        // The default Fields has kind Unit, which tells `struct A;` from `struct A {}`, whose kind
        // is Named with no fields.
        item.fields = Fields{};
        return Unit{};
    }
    return lookahead.error();
}

// EnumData | UnionData (after the name and generics):
//     WhereClause? `{` (Variants | NamedFields) `}`
auto parse_braced_data(ParseStream& input, DeriveInput& item) -> Status {
    TRY_ASSIGN(item.generics.where_clause, parse_where_clause(input));
    if (!input.peek(token::kBrace)) {
        Lookahead1 lookahead = input.lookahead1();
        if (!item.generics.where_clause) {
            lookahead.peek(token::kKwWhere);
        }
        lookahead.peek(token::kBrace);
        return lookahead.error();
    }
    // A union body reads like that of a struct with named fields; only an enum fills `variants`.
    if (item.data != DeriveInput::Data::Enum) {
        TRY_ASSIGN(item.fields, parse_fields_group(input, true));
        return Unit{};
    }
    TRY_ASSIGN(Delimited group, input.parse_group(token::kBrace));
    TRY_ASSIGN(item.variants, parse_variants(group.content));
    return Unit{};
}

}  // namespace

// DeriveInput:
//     OuterAttribute* Visibility (`struct` | `enum` | `union`) Identifier Generics? Data
auto parse_derive_input(ParseStream& input) -> Result<DeriveInput> {
    const Cursor begin = input.cursor();
    DeriveInput item;
    TRY_ASSIGN(item.attrs, parse_outer_attributes(input));
    TRY_ASSIGN(item.vis, parse_visibility(input));
    Lookahead1 lookahead = input.lookahead1();
    if (lookahead.peek(token::kKwStruct)) {
        item.data = DeriveInput::Data::Struct;
    } else if (lookahead.peek(token::kKwEnum)) {
        item.data = DeriveInput::Data::Enum;
    } else if (lookahead.peek(token::kKwUnion)) {
        item.data = DeriveInput::Data::Union;
    } else {
        return lookahead.error();
    }
    // The peeks above consumed nothing, so the keyword itself is still next and is dropped here
    // before the name is read.
    TRY(input.parse_any_ident());
    TRY_ASSIGN(item.ident, input.parse_ident());
    TRY_ASSIGN(item.generics, parse_generics(input));
    if (item.data == DeriveInput::Data::Struct) {
        TRY(parse_struct_data(input, item));
    } else {
        TRY(parse_braced_data(input, item));
    }
    TRY(input.expect_empty());
    item.tokens = tokens_between(begin, input.cursor());
    return item;
}

}  // namespace causeway::syntax
