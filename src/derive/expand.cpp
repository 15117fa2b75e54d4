/*
 * Drives the derive from parsed input to output tokens. The input is built into a model,
 * validated, and handed to the struct or enum generator. An error in the user's item yields the
 * compile error together with placeholder impls, while an internal error, or a failure to build
 * the placeholder, becomes a Fault.
 */
#include "derive/expand.h"

#include "derive/valid.h"
#include "quote/quote.h"

namespace causeway::derive {

namespace {

// The generated impls, or the first error in the item.
auto try_expand(const syntax::DeriveInput& input) -> Result<TokenStream> {
    TRY_ASSIGN(const Input model, Input::from_syn(input));
    // Has to precede the generators, which rely on its result: the enum generator, for one, CHECKs
    // that a transparent variant has exactly one field.
    TRY(validate(model));
    if (const Struct* item = model.item.as_struct()) {
        return impl_struct(*item);
    }
    // as_enum is non-null exactly when as_struct is null, so the dereference holds.
    return impl_enum(*model.item.as_enum());
}

}  // namespace

auto derive(const syntax::DeriveInput& input) -> Expected<Expansion, Fault> {
    auto expanded = try_expand(input);
    if (expanded.ok()) {
        return Expansion{.tokens = MOVE(expanded).value(), .refused = false, .error = None};
    }
    if (expanded.error().internal) {
        return Fault{.message = MOVE(expanded).error().message};
    }
    // `fallback` reads the error by reference, so the error is moved out only afterwards, in the
    // return below.
    auto placeholder = fallback(input, expanded.error());
    if (!placeholder.ok()) {
        return Fault{.message = MOVE(placeholder).error().message};
    }
    return Expansion{
        .tokens = MOVE(placeholder).value(),
        .refused = true,
        .error = MOVE(expanded).error(),
    };
}

auto fallback(const syntax::DeriveInput& input, const Error& error) -> Result<TokenStream> {
    // The item's own predicates, each followed by its comma (one is added
    // after the last when the user wrote none), so `where` stands once.
    TokenStream item_predicates;
    if (input.generics.where_clause) {
        for (const syntax::WherePredicate& predicate : input.generics.where_clause->predicates) {
            item_predicates.extend(predicate.tokens);
            item_predicates.push_back(predicate.comma.value_or(
                Punct{.ch = ',', .spacing = Spacing::Alone, .span = Span::call_site()}));
        }
    }
    // Error requires Debug and Display, so the placeholder asks for the first and supplies the
    // second. The higher-ranked `for<'workaround>` keeps rustc from rejecting the bound outright
    // when a type without parameters lacks Debug.
    static const Template kFallback(R"rust(
        $COMPILE_ERROR

        #[allow(unused_qualifications)]
        #[automatically_derived]
        impl $IMPL_GENERICS ::core::error::Error for $NAME $TY_GENERICS
        where
            $ITEM_PREDICATES
            for<'workaround> $NAME $TY_GENERICS: ::core::fmt::Debug,
        {}

        $DISPLAY_IMPL
    )rust");
    // `unreachable!()` never returns, so it type-checks as the body of `fmt` without reading a
    // field or needing inferred bounds.
    static const Template kUnreachable(R"rust(::core::unreachable!())rust");
    const ImplHeader header(input.ident, input.generics);
    return quote(kFallback,
                 {
                     {"COMPILE_ERROR", error.to_compile_error()},
                     {"IMPL_GENERICS", header.impl_generics},
                     {"NAME", input.ident},
                     {"TY_GENERICS", header.ty_generics},
                     {"ITEM_PREDICATES", MOVE(item_predicates)},
                     {"DISPLAY_IMPL", display_impl(header, InferredBounds(), TokenStream(),
                                                   quote(kUnreachable, {}))},
                 });
}

}  // namespace causeway::derive
