/*
 * Parses visibilities, fields and enum variants by recursive descent. parse_variants reads
 * variants up to the end of its stream, and each variant hands a brace or parenthesis group to
 * parse_fields_group, which reads the fields from the group's own content. Both list loops run
 * until their stream is empty, so callers must pass one scoped to the list. Visibility is optional
 * everywhere: when none is written the result has no tokens and the input stays where it was.
 */
#include "syntax/data.h"

#include "base/option.h"
#include "base/vec.h"
#include "syntax/expr.h"

namespace causeway::syntax {

namespace {

// Whether a parenthesis after `pub` restricts the visibility: exactly
// `crate`, `self` or `super`, or `in` and a path. Anything else (`pub (u8)`
// in a tuple field) is a type.
auto is_restriction(Cursor inside) -> bool {
    // The word must fill the parentheses: `pub (crate)` is a restriction, while in `pub
    // (crate::A)` tokens remain after `crate` and the answer is false.
    for (const TokenTest* word : {&token::kKwCrate, &token::kKwSelfValue, &token::kKwSuper}) {
        if (const auto after = word->after(inside)) {
            return after->eof();
        }
    }
    const auto after_in = token::kKwIn.after(inside);
    if (!after_in) {
        return false;
    }
    // A trial parse on a separate stream: a path that fails to parse means "not a restriction"
    // instead of an error, and the caller's input does not move.
    ParseStream path(*after_in);
    return parse_mod_style_path(path).ok() && path.is_empty();
}

// Field (named):
//     OuterAttribute* Visibility Identifier `:` Type
// Field (tuple):
//     OuterAttribute* Visibility Type
auto parse_field(ParseStream& input, bool named) -> Result<Field> {
    const Cursor begin = input.cursor();
    TRY_ASSIGN(Vec<Attribute> attrs, parse_outer_attributes(input));
    TRY_ASSIGN(Visibility vis, parse_visibility(input));
    Option<Ident> ident;
    if (named) {
        TRY_ASSIGN(ident, input.parse_ident());
        TRY(input.parse(token::kColon));
    }
    TRY_ASSIGN(Type ty, parse_type(input));
    return Field{
        .attrs = MOVE(attrs),
        .vis = MOVE(vis),
        .ident = MOVE(ident),
        .ty = MOVE(ty),
        .spans = spans_between(begin, input.cursor()),
    };
}

// NamedFields | TupleFields:
//     (Field `,`)* Field?
auto parse_fields(ParseStream& input, bool named) -> Result<Fields> {
    Fields fields{.kind = named ? Fields::Kind::Named : Fields::Kind::Unnamed, .fields = {}};
    while (!input.is_empty()) {
        TRY_ASSIGN(Field field, parse_field(input, named));
        fields.fields.push_back(MOVE(field));
        // Separates the last field from the others: after `a: u8` at the end no comma is needed,
        // while with more tokens left one is required. After a trailing comma the loop condition
        // ends the list, so `a: u8,` still gives one field.
        if (input.is_empty()) {
            break;
        }
        TRY(input.parse(token::kComma));
    }
    return fields;
}

// Variant:
//     OuterAttribute* Visibility Identifier ( `{` NamedFields `}` | `(` TupleFields `)` )?
//     (`=` Expression)?
auto parse_variant(ParseStream& input) -> Result<Variant> {
    const Cursor begin = input.cursor();
    TRY_ASSIGN(Vec<Attribute> attrs, parse_outer_attributes(input));
    // The grammar allows a visibility here, but Variant has no member for it, so the result is
    // dropped and only a failure counts.
    TRY(parse_visibility(input));
    TRY_ASSIGN(Ident ident, input.parse_ident());
    Fields fields;
    // With neither group next, `fields` keeps its default kind, Unit.
    if (const bool named = input.peek(token::kBrace); named || input.peek(token::kParen)) {
        TRY_ASSIGN(fields, parse_fields_group(input, named));
    }
    Option<TokenStream> discriminant;
    if (input.take_if(token::kEq)) {
        TRY_ASSIGN(OpaqueExpr expr, parse_expr(input));
        discriminant = MOVE(expr.tokens);
    }
    return Variant{
        .attrs = MOVE(attrs),
        .ident = MOVE(ident),
        .fields = MOVE(fields),
        .discriminant = MOVE(discriminant),
        .spans = spans_between(begin, input.cursor()),
    };
}

}  // namespace

// Visibility:
//     `pub` ( `(` ( `crate` | `self` | `super` | `in` SimplePath ) `)` )? | InvisibleGroup
auto parse_visibility(ParseStream& input) -> Result<Visibility> {
    const Cursor begin = input.cursor();
    // A `$v:vis` fragment: an invisible group, empty or holding `pub ...`.
    if (const auto group = begin.group(Delimiter::None)) {
        // A group holding something else, such as a type fragment in a tuple field, is not
        // consumed here, so that the field's type can still be read from it.
        if (group->inside.eof() || token::kKwPub.peek(group->inside)) {
            input.advance(group->after);
            return Visibility{.tokens = tokens_between(begin, input.cursor())};
        }
    }
    if (!input.take_if(token::kKwPub)) {
        return Visibility{};
    }
    // For a tuple field `pub (u8)` the parentheses stay in the input: the visibility is `pub`
    // alone and parse_type reads `(u8)` next.
    if (const auto restriction = input.cursor().group(Delimiter::Parenthesis);
        restriction && is_restriction(restriction->inside)) {
        input.advance(restriction->after);
    }
    return Visibility{.tokens = tokens_between(begin, input.cursor())};
}

auto parse_fields_group(ParseStream& input, bool named) -> Result<Fields> {
    TRY_ASSIGN(Delimited group, input.parse_group(named ? token::kBrace : token::kParen));
    return parse_fields(group.content, named);
}

// Variants:
//     (Variant `,`)* Variant?
auto parse_variants(ParseStream& input) -> Result<Vec<Variant>> {
    Vec<Variant> variants;
    while (!input.is_empty()) {
        TRY_ASSIGN(Variant variant, parse_variant(input));
        variants.push_back(MOVE(variant));
        if (input.is_empty()) {
            break;
        }
        TRY(input.parse(token::kComma));
    }
    return variants;
}

}  // namespace causeway::syntax
