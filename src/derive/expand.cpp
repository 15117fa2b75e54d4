#include "derive/expand.h"

#include "quote/quote.h"

namespace causeway::derive {

auto derive(const syntax::DeriveInput& input) -> Expansion {
    auto expanded = try_expand(input);
    if (!expanded.ok()) {
        return Expansion{
            .tokens = fallback(input, expanded.error()),
            .refused = true,
            .error = expanded.error(),
        };
    }
    return Expansion{
        .tokens = std::move(expanded).value(), .refused = false, .error = std::nullopt};
}

auto try_expand(const syntax::DeriveInput& input) -> Result<TokenStream> {
    TRY_ASSIGN(Input model, Input::from_syn(input));
    TRY(model.validate());
    if (auto* item = std::get_if<Struct>(&model.item)) {
        return impl_struct(std::move(*item));
    }
    return impl_enum(std::move(std::get<Enum>(model.item)));
}

auto fallback(const syntax::DeriveInput& input, const Error& error) -> TokenStream {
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
    static const Template kUnreachable(R"rust(::core::unreachable!())rust");
    const ImplHeader header(input.ident, input.generics);
    return quote(kFallback,
                 {
                     {"COMPILE_ERROR", error.to_compile_error()},
                     {"IMPL_GENERICS", header.impl_generics},
                     {"NAME", input.ident},
                     {"TY_GENERICS", header.ty_generics},
                     {"ITEM_PREDICATES", std::move(item_predicates)},
                     {"DISPLAY_IMPL", display_impl(header, InferredBounds(), TokenStream(),
                                                   quote(kUnreachable, {}))},
                 });
}

}  // namespace causeway::derive
