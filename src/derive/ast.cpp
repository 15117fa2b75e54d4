#include "derive/ast.h"

#include "base/option.h"
#include "base/vec.h"
#include "derive/fmt.h"
#include "derive/generics.h"

namespace causeway::derive {

auto operator==(const Member& a, const Member& b) -> bool {
    if (a.is_named() != b.is_named()) {
        return false;
    }
    return a.is_named() ? a.named->text == b.named->text : a.index == b.index;
}

void to_tokens(const Member& member, TokenStream& out) {
    if (member.named) {
        out.push_back(*member.named);
        return;
    }
    out.push_back(make_integer_literal(member.index, member.span));
}

auto Field::multiple_from_syn(const syntax::Fields& fields, const ParamsInScope& scope, Span span,
                              Vec<Field>& out) -> Status {
    out.reserve(fields.fields.size());
    for (std::size_t i = 0; i < fields.fields.size(); ++i) {
        const syntax::Field& field = fields.fields[i];
        Attrs attrs;
        TRY(attr::get(field.attrs, attrs));
        // A named field stands for itself; field N of a tuple is `N` at `span`.
        Member member;
        if (field.ident) {
            member.named = *field.ident;
            member.span = field.ident->span;
        } else {
            member.index = static_cast<std::uint32_t>(i);
            member.span = span;
        }
        out.push_back(Field{
            .parsed = &field,
            .attrs = MOVE(attrs),
            .member = MOVE(member),
            .ty = &field.ty,
            .mentions_type_param = scope.intersects(field.ty),
        });
    }
    return Unit{};
}

namespace {

// A struct, from its own attributes, the type parameters in its scope and the
// span of its positional members.
auto struct_from_syn(const syntax::DeriveInput& input, Attrs& attrs, const ParamsInScope& scope,
                     Span span) -> Result<Input> {
    Vec<Field> fields;
    TRY(Field::multiple_from_syn(input.fields, scope, span, fields));
    if (attrs.display) {
        expand_shorthand(*attrs.display, fields);
    }
    return Input{.item = Struct{
                     .attrs = MOVE(attrs),
                     .ident = input.ident,
                     .generics = &input.generics,
                     .fields = MOVE(fields),
                 }};
}

// Each variant inherits the enum's display, or else its transparency, when
// it has neither of its own. Positional members stand at the variant's own
// display or `transparent` keyword, else at the enum's span.
auto enum_from_syn(const syntax::DeriveInput& input, Attrs& attrs, const ParamsInScope& scope,
                   Span span) -> Result<Input> {
    Vec<Variant> variants;
    variants.reserve(input.variants.size());
    for (const syntax::Variant& parsed : input.variants) {
        Attrs variant_attrs;
        TRY(attr::get(parsed.attrs, variant_attrs));
        const Span member_span = variant_attrs.span().value_or(span);
        Vec<Field> fields;
        TRY(Field::multiple_from_syn(parsed.fields, scope, member_span, fields));
        if (!variant_attrs.display) {
            variant_attrs.display = attrs.display;
        }
        if (variant_attrs.display) {
            expand_shorthand(*variant_attrs.display, fields);
        } else if (!variant_attrs.transparent) {
            variant_attrs.transparent = attrs.transparent;
        }
        variants.push_back(Variant{
            .parsed = &parsed,
            .attrs = MOVE(variant_attrs),
            .ident = parsed.ident,
            .fields = MOVE(fields),
        });
    }
    return Input{.item = Enum{
                     .attrs = MOVE(attrs),
                     .ident = input.ident,
                     .generics = &input.generics,
                     .variants = MOVE(variants),
                 }};
}

}  // namespace

auto Input::from_syn(const syntax::DeriveInput& input) -> Result<Input> {
    if (input.data == syntax::DeriveInput::Data::Union) {
        return Error::new_spanned(input.tokens, "union as errors are not supported");
    }
    Attrs attrs;
    TRY(attr::get(input.attrs, attrs));
    const ParamsInScope scope(input.generics);
    // Positional members stand at the item's display or `transparent`
    // keyword, else at the call site.
    const Span span = attrs.span().value_or(Span::call_site());
    if (input.data == syntax::DeriveInput::Data::Struct) {
        return struct_from_syn(input, attrs, scope, span);
    }
    return enum_from_syn(input, attrs, scope, span);
}

}  // namespace causeway::derive
