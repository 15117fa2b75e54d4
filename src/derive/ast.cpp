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

auto Field::from_syn(std::size_t position, const syntax::Field& field, const ParamsInScope& scope,
                     Span span) -> Result<Field> {
    TRY_ASSIGN(Attrs attrs, attr::get(field.attrs));
    Member member;
    if (field.ident) {
        member.named = *field.ident;
        member.span = field.ident->span;
    } else {
        member.index = static_cast<std::uint32_t>(position);
        member.span = span;
    }
    return Field{
        .parsed = &field,
        .attrs = MOVE(attrs),
        .member = MOVE(member),
        .ty = &field.ty,
        .mentions_type_param = scope.intersects(field.ty),
    };
}

auto Field::multiple_from_syn(const syntax::Fields& fields, const ParamsInScope& scope, Span span)
    -> Result<Vec<Field>> {
    Vec<Field> out;
    out.reserve(fields.fields.size());
    for (std::size_t i = 0; i < fields.fields.size(); ++i) {
        TRY_ASSIGN(Field field, Field::from_syn(i, fields.fields[i], scope, span));
        out.push_back(MOVE(field));
    }
    return out;
}

auto Variant::from_syn(const syntax::Variant& variant, const ParamsInScope& scope, Span span)
    -> Result<Variant> {
    TRY_ASSIGN(Attrs attrs, attr::get(variant.attrs));
    const Span member_span = attrs.span().value_or(span);
    TRY_ASSIGN(Vec<Field> fields, Field::multiple_from_syn(variant.fields, scope, member_span));
    return Variant{
        .parsed = &variant,
        .attrs = MOVE(attrs),
        .ident = variant.ident,
        .fields = MOVE(fields),
    };
}

auto Struct::from_syn(const syntax::DeriveInput& input) -> Result<Struct> {
    TRY_ASSIGN(Attrs attrs, attr::get(input.attrs));
    const ParamsInScope scope(input.generics);
    const Span span = attrs.span().value_or(Span::call_site());
    TRY_ASSIGN(Vec<Field> fields, Field::multiple_from_syn(input.fields, scope, span));
    if (attrs.display) {
        expand_shorthand(*attrs.display, fields);
    }
    return Struct{
        .attrs = MOVE(attrs),
        .ident = input.ident,
        .generics = &input.generics,
        .fields = MOVE(fields),
    };
}

auto Enum::from_syn(const syntax::DeriveInput& input) -> Result<Enum> {
    TRY_ASSIGN(Attrs attrs, attr::get(input.attrs));
    const ParamsInScope scope(input.generics);
    const Span span = attrs.span().value_or(Span::call_site());
    Vec<Variant> variants;
    variants.reserve(input.variants.size());
    for (const syntax::Variant& parsed : input.variants) {
        TRY_ASSIGN(Variant variant, Variant::from_syn(parsed, scope, span));
        if (!variant.attrs.display) {
            variant.attrs.display = attrs.display;
        }
        if (variant.attrs.display) {
            expand_shorthand(*variant.attrs.display, variant.fields);
        } else if (!variant.attrs.transparent) {
            variant.attrs.transparent = attrs.transparent;
        }
        variants.push_back(MOVE(variant));
    }
    return Enum{
        .attrs = MOVE(attrs),
        .ident = input.ident,
        .generics = &input.generics,
        .variants = MOVE(variants),
    };
}

auto Input::from_syn(const syntax::DeriveInput& input) -> Result<Input> {
    switch (input.data) {
        case syntax::DeriveInput::Data::Struct: {
            TRY_ASSIGN(Struct item, Struct::from_syn(input));
            return Input{.item = MOVE(item)};
        }
        case syntax::DeriveInput::Data::Enum: {
            TRY_ASSIGN(Enum item, Enum::from_syn(input));
            return Input{.item = MOVE(item)};
        }
        case syntax::DeriveInput::Data::Union:
            break;
    }
    return Error::new_spanned(input, "union as errors are not supported");
}

}  // namespace causeway::derive
