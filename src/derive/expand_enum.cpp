// The generator for enums: `source` and `provide` as matches over the
// variants, a display impl with one arm per variant, and one From impl per
// variant that converts.
#include <optional>
#include <utility>

#include "base/check.h"
#include "derive/expand.h"
#include "derive/generics.h"
#include "derive/span.h"
#include "quote/quote.h"

namespace causeway::derive {

namespace {

// The source arm of one variant, inserting the bound its field's type needs.
auto source_arm(const Ident& name, const Variant& variant, InferredBounds& error_inferred_bounds)
    -> TokenStream {
    if (variant.attrs.transparent) {
        CHECK(variant.fields.size() == 1);
        const Field& only = variant.fields.front();
        if (only.mentions_type_param) {
            static const Template kError(R"rust(::core::error::Error)rust");
            error_inferred_bounds.insert(*only.ty, quote(kError, {}));
        }
        static const Template kForward(R"rust(
            ::core::error::Error::source(transparent.as_dyn_error())
        )rust");
        static const Template kTransparentArm(R"rust(
            $NAME::$VARIANT { $MEMBER: transparent } => $FORWARD,
        )rust");
        return quote(kTransparentArm,
                     {
                         {"NAME", name},
                         {"VARIANT", variant.ident},
                         {"MEMBER", only.member},
                         {"FORWARD", quote_spanned(variant.attrs.transparent->span, kForward, {})},
                     });
    }
    if (const Field* source = variant.source_field()) {
        if (source->mentions_type_param) {
            static const Template kErrorStatic(R"rust(::core::error::Error + 'static)rust");
            error_inferred_bounds.insert(unoptional_type(*source->ty), quote(kErrorStatic, {}));
        }
        TokenStream as_ref;
        if (type_is_option(*source->ty)) {
            static const Template kAsRef(R"rust(.as_ref()?)rust");
            as_ref = quote_spanned(member_span(source->member), kAsRef, {});
        }
        static const Template kAsDynError(R"rust(.as_dyn_error())rust");
        static const Template kSourceArm(R"rust(
            $NAME::$VARIANT { $SRC: source, .. } => ::core::option::Option::Some(source $AS_REF $AS_DYN_ERROR),
        )rust");
        return quote(kSourceArm,
                     {
                         {"NAME", name},
                         {"VARIANT", variant.ident},
                         {"SRC", source->member},
                         {"AS_REF", std::move(as_ref)},
                         {"AS_DYN_ERROR", quote_spanned(source->source_span(), kAsDynError, {})},
                     });
    }
    static const Template kNoneArm(R"rust(
        $NAME::$VARIANT {..} => ::core::option::Option::None,
    )rust");
    return quote(kNoneArm, {{"NAME", name}, {"VARIANT", variant.ident}});
}

// Forwards the request to the `source` binding, at the source member's span;
// the binding itself and `request` stay at the call site.
auto source_provide(const Field& source, const TokenStream& request) -> TokenStream {
    static const Template kSourceBinding(R"rust(source)rust");
    const TokenStream binding = quote(kSourceBinding, {});
    const Span member = member_span(source.member);
    if (type_is_option(*source.ty)) {
        static const Template kOptionSource(R"rust(
            if let ::core::option::Option::Some(source) = $SOURCE {
                source.causeway_provide($REQUEST);
            }
        )rust");
        return quote_spanned(member, kOptionSource, {{"SOURCE", binding}, {"REQUEST", request}});
    }
    static const Template kSource(R"rust(
        $SOURCE.causeway_provide($REQUEST);
    )rust");
    return quote_spanned(member, kSource, {{"SOURCE", binding}, {"REQUEST", request}});
}

// Offers the `backtrace` binding to the request.
auto self_provide(const Field& backtrace, const TokenStream& request) -> TokenStream {
    if (type_is_option(*backtrace.ty)) {
        static const Template kOptionBacktrace(R"rust(
            if let ::core::option::Option::Some(backtrace) = backtrace {
                $REQUEST.provide_ref::<std::backtrace::Backtrace>(backtrace);
            }
        )rust");
        return quote(kOptionBacktrace, {{"REQUEST", request}});
    }
    static const Template kBacktrace(R"rust(
        $REQUEST.provide_ref::<std::backtrace::Backtrace>(backtrace);
    )rust");
    return quote(kBacktrace, {{"REQUEST", request}});
}

auto provide_arm(const Ident& name, const Variant& variant, const TokenStream& request)
    -> TokenStream {
    const Field* backtrace = variant.backtrace_field();
    const Field* source = variant.source_field();
    if (backtrace == nullptr) {
        static const Template kEmptyArm(R"rust(
            $NAME::$VARIANT {..} => {}
        )rust");
        return quote(kEmptyArm, {{"NAME", name}, {"VARIANT", variant.ident}});
    }
    // The same-field case is checked first: a source field whose type makes
    // it the backtrace field too must be bound once, not as both
    // `backtrace` and `source`.
    if (source != nullptr && backtrace->member == source->member) {
        static const Template kSourceArm(R"rust(
            $NAME::$VARIANT { $SRC: source, .. } => {
                use causeway::__private::CausewayProvide as _;
                $SOURCE_PROVIDE
            }
        )rust");
        return quote(kSourceArm, {
                                     {"NAME", name},
                                     {"VARIANT", variant.ident},
                                     {"SRC", source->member},
                                     {"SOURCE_PROVIDE", source_provide(*source, request)},
                                 });
    }
    // A backtrace found by its type sits beside a source that may carry a
    // backtrace of its own, so the request goes to the source first.
    if (source != nullptr && backtrace->attrs.backtrace == nullptr) {
        static const Template kBothArm(R"rust(
            $NAME::$VARIANT { $BT: backtrace, $SRC: source, .. } => {
                use causeway::__private::CausewayProvide as _;
                $SOURCE_PROVIDE
                $SELF_PROVIDE
            }
        )rust");
        return quote(kBothArm, {
                                   {"NAME", name},
                                   {"VARIANT", variant.ident},
                                   {"BT", backtrace->member},
                                   {"SRC", source->member},
                                   {"SOURCE_PROVIDE", source_provide(*source, request)},
                                   {"SELF_PROVIDE", self_provide(*backtrace, request)},
                               });
    }
    static const Template kBacktraceArm(R"rust(
        $NAME::$VARIANT { $BT: backtrace, .. } => {
            $SELF_PROVIDE
        }
    )rust");
    return quote(kBacktraceArm, {
                                    {"NAME", name},
                                    {"VARIANT", variant.ident},
                                    {"BT", backtrace->member},
                                    {"SELF_PROVIDE", self_provide(*backtrace, request)},
                                });
}

// The display arm of one variant, inserting the bounds of the fields it formats.
auto display_arm(const Ident& name, const Variant& variant, InferredBounds& display_inferred_bounds)
    -> TokenStream {
    TokenStream body;
    const FieldTraits* display_implied_bounds = &transparent_field_traits();
    if (variant.attrs.display) {
        body = into_tokens(*variant.attrs.display);
        display_implied_bounds = &variant.attrs.display->field_traits;
    } else {
        // Validation leaves only transparent variants without a display record.
        CHECK(variant.attrs.transparent && variant.fields.size() == 1);
        const Member& member = variant.fields.front().member;
        const Ident only =
            member.is_named() ? *member.named : make_ident("_0", member_span(member));
        static const Template kForward(R"rust(
            ::core::fmt::Display::fmt($ONLY, __formatter)
        )rust");
        body = quote(kForward, {{"ONLY", only}});
    }
    for (const auto& [position, trait] : *display_implied_bounds) {
        CHECK(position < variant.fields.size());
        const Field& field = variant.fields[position];
        if (field.mentions_type_param) {
            display_inferred_bounds.insert(*field.ty, trait);
        }
    }
    static const Template kArm(R"rust(
        $NAME::$VARIANT $PAT => $BODY,
    )rust");
    return quote(kArm, {
                           {"NAME", name},
                           {"VARIANT", variant.ident},
                           {"PAT", fields_pat(variant.fields)},
                           {"BODY", std::move(body)},
                       });
}

}  // namespace

auto impl_enum(Enum input, const DeriveOptions& options) -> TokenStream {
    const syntax::Generics& generics = *input.generics;
    const ImplHeader header(input.ident, generics);
    InferredBounds error_inferred_bounds;

    // Bounds are inserted while the arms are built, so variant order fixes
    // the order of the predicates.
    std::optional<TokenStream> source_method;
    if (input.has_source()) {
        std::vector<TokenStream> arms;
        arms.reserve(input.variants.size());
        for (const Variant& variant : input.variants) {
            arms.push_back(source_arm(input.ident, variant, error_inferred_bounds));
        }
        static const Template kSourceMethod(R"rust(
            fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                use causeway::__private::AsDynError as _;
                #[allow(deprecated)]
                match self {
                    $($SOURCE_ARMS)*
                }
            }
        )rust");
        source_method = quote(kSourceMethod, {{"SOURCE_ARMS", std::move(arms)}});
    }

    // `provide` exists only where the compiler offers the provide API.
    std::optional<TokenStream> provide_method;
    if (options.provide && input.has_backtrace()) {
        const TokenStream request = into_tokens(make_ident("request", Span::call_site()));
        std::vector<TokenStream> arms;
        arms.reserve(input.variants.size());
        for (const Variant& variant : input.variants) {
            arms.push_back(provide_arm(input.ident, variant, request));
        }
        static const Template kProvideMethod(R"rust(
            fn provide<'_request>(&'_request self, $REQUEST: &mut ::core::error::Request<'_request>) {
                #[allow(deprecated)]
                match self {
                    $($PROVIDE_ARMS)*
                }
            }
        )rust");
        provide_method = quote(kProvideMethod, {{"REQUEST", request}, {"PROVIDE_ARMS", std::move(arms)}});
    }

    // Empty when no variant displays.
    TokenStream display_impl;
    if (input.has_display()) {
        InferredBounds display_inferred_bounds;
        bool uses_as_display = false;
        for (const Variant& variant : input.variants) {
            uses_as_display = uses_as_display ||
                              (variant.attrs.display && variant.attrs.display->calls_as_display);
        }
        // `match *self {}` on an enum without variants: matching the
        // reference itself would not be exhaustive.
        static const Template kDeref(R"rust(*)rust");
        TokenStream deref = input.variants.empty() ? quote(kDeref, {}) : TokenStream();
        std::vector<TokenStream> arms;
        arms.reserve(input.variants.size());
        for (const Variant& variant : input.variants) {
            arms.push_back(display_arm(input.ident, variant, display_inferred_bounds));
        }
        static const Template kDisplayImpl(R"rust(
            #[allow(unused_qualifications)]
            #[automatically_derived]
            impl $IMPL_GENERICS ::core::fmt::Display for $NAME $TY_GENERICS $DISPLAY_WHERE_CLAUSE {
                fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                    $USE_AS_DISPLAY
                    #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
                    match $DEREF self {
                        $($DISPLAY_ARMS)*
                    }
                }
            }
        )rust");
        display_impl = quote(
            kDisplayImpl,
            {
                {"IMPL_GENERICS", header.impl_generics},
                {"NAME", input.ident},
                {"TY_GENERICS", header.ty_generics},
                {"DISPLAY_WHERE_CLAUSE", display_inferred_bounds.augment_where_clause(generics)},
                {"USE_AS_DISPLAY", use_as_display(uses_as_display)},
                {"DEREF", std::move(deref)},
                {"DISPLAY_ARMS", std::move(arms)},
            });
    }

    // One From impl per converting variant.
    static const Template kVariantPath(R"rust($NAME::$VARIANT)rust");
    std::vector<TokenStream> from_impls;
    for (const Variant& variant : input.variants) {
        if (const Field* from_field = variant.from_field()) {
            const TokenStream constructor =
                quote(kVariantPath, {{"NAME", input.ident}, {"VARIANT", variant.ident}});
            from_impls.push_back(
                from_impl(header, constructor, *from_field, variant.distinct_backtrace_field()));
        }
    }
    static const Template kImpls(R"rust(
        $ERROR_IMPL
        $DISPLAY_IMPL
        $($FROM_IMPLS)*
    )rust");
    return quote(kImpls, {
                             {"ERROR_IMPL", error_impl(header, error_inferred_bounds,
                                                       source_method, provide_method)},
                             {"DISPLAY_IMPL", std::move(display_impl)},
                             {"FROM_IMPLS", std::move(from_impls)},
                         });
}

}  // namespace causeway::derive
