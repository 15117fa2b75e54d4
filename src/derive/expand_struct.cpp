// The generator for structs: the error impl with `source` and `provide`, the
// display impl, and the From impl of a `#[from]` field.
#include <optional>
#include <utility>

#include "base/check.h"
#include "derive/expand.h"
#include "derive/generics.h"
#include "derive/span.h"
#include "quote/quote.h"

namespace causeway::derive {

namespace {

// The `provide` body: forward to the source, then offer the struct's own
// backtrace unless the source field is the backtrace field.
auto struct_provide_body(const Field* source, const Field& backtrace, const TokenStream& request)
    -> TokenStream {
    TokenStream self_provide;
    if (source == nullptr || !(source->member == backtrace.member)) {
        if (type_is_option(*backtrace.ty)) {
            static const Template kOptionBacktrace(R"rust(
                if let ::core::option::Option::Some(backtrace) = &self.$BT {
                    $REQUEST.provide_ref::<std::backtrace::Backtrace>(backtrace);
                }
            )rust");
            self_provide =
                quote(kOptionBacktrace, {{"BT", backtrace.member}, {"REQUEST", request}});
        } else {
            static const Template kBacktrace(R"rust(
                $REQUEST.provide_ref::<std::backtrace::Backtrace>(&self.$BT);
            )rust");
            self_provide = quote(kBacktrace, {{"BT", backtrace.member}, {"REQUEST", request}});
        }
    }
    if (source == nullptr) {
        return self_provide;
    }
    // The forwarding points at the source field's member.
    const Span member = member_span(source->member);
    TokenStream source_provide;
    if (type_is_option(*source->ty)) {
        static const Template kOptionSource(R"rust(
            if let ::core::option::Option::Some(source) = &self.$SRC {
                source.causeway_provide($REQUEST);
            }
        )rust");
        source_provide =
            quote_spanned(member, kOptionSource, {{"SRC", source->member}, {"REQUEST", request}});
    } else {
        static const Template kSource(R"rust(
            self.$SRC.causeway_provide($REQUEST);
        )rust");
        source_provide =
            quote_spanned(member, kSource, {{"SRC", source->member}, {"REQUEST", request}});
    }
    static const Template kBody(R"rust(
        use causeway::__private::CausewayProvide as _;
        $SOURCE_PROVIDE
        $SELF_PROVIDE
    )rust");
    return quote(kBody, {{"SOURCE_PROVIDE", std::move(source_provide)}, {"SELF_PROVIDE", std::move(self_provide)}});
}

}  // namespace

auto impl_struct(Struct input, const DeriveOptions& options) -> TokenStream {
    const syntax::Generics& generics = *input.generics;
    const ImplHeader header(input.ident, generics);
    InferredBounds error_inferred_bounds;

    static const Template kError(R"rust(::core::error::Error)rust");
    static const Template kErrorStatic(R"rust(::core::error::Error + 'static)rust");

    // The source body, inserting the bound its field's type needs.
    const Field* source_field = input.source_field();
    std::optional<TokenStream> source_body;
    if (input.attrs.transparent) {
        CHECK(input.fields.size() == 1);
        const Field& only = input.fields.front();
        if (only.mentions_type_param) {
            error_inferred_bounds.insert(*only.ty, quote(kError, {}));
        }
        static const Template kTransparentSource(R"rust(
            ::core::error::Error::source(self.$MEMBER.as_dyn_error())
        )rust");
        source_body = quote_spanned(input.attrs.transparent->span, kTransparentSource,
                                    {{"MEMBER", only.member}});
    } else if (source_field != nullptr) {
        if (source_field->mentions_type_param) {
            error_inferred_bounds.insert(unoptional_type(*source_field->ty),
                                         quote(kErrorStatic, {}));
        }
        TokenStream as_ref;
        if (type_is_option(*source_field->ty)) {
            static const Template kAsRef(R"rust(.as_ref()?)rust");
            as_ref = quote_spanned(member_span(source_field->member), kAsRef, {});
        }
        static const Template kSourceAccess(R"rust(
            self.$SRC $AS_REF.as_dyn_error()
        )rust");
        TokenStream access =
            quote_spanned(source_field->source_span(), kSourceAccess,
                          {{"SRC", source_field->member}, {"AS_REF", std::move(as_ref)}});
        static const Template kSome(R"rust(
            ::core::option::Option::Some($SOURCE)
        )rust");
        source_body = quote(kSome, {{"SOURCE", std::move(access)}});
    }

    std::optional<TokenStream> source_method;
    if (source_body) {
        static const Template kSourceMethod(R"rust(
            fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                use causeway::__private::AsDynError as _;
                $SOURCE_BODY
            }
        )rust");
        source_method = quote(kSourceMethod, {{"SOURCE_BODY", *source_body}});
    }

    // `provide` exists only where the compiler offers the provide API.
    std::optional<TokenStream> provide_method;
    const Field* backtrace_field = input.backtrace_field();
    if (options.provide && backtrace_field != nullptr) {
        const TokenStream request = into_tokens(make_ident("request", Span::call_site()));
        static const Template kProvideMethod(R"rust(
            fn provide<'_request>(&'_request self, $REQUEST: &mut ::core::error::Request<'_request>) {
                $PROVIDE_BODY
            }
        )rust");
        provide_method =
            quote(kProvideMethod,
                  {{"REQUEST", request},
                   {"PROVIDE_BODY", struct_provide_body(source_field, *backtrace_field, request)}});
    }

    // The display body, and the (field position, trait) pairs it formats.
    std::optional<TokenStream> display_body;
    const FieldTraits* display_implied_bounds = &transparent_field_traits();
    if (input.attrs.transparent) {
        static const Template kTransparentDisplay(R"rust(
            ::core::fmt::Display::fmt(&self.$MEMBER, __formatter)
        )rust");
        display_body = quote(kTransparentDisplay, {{"MEMBER", input.fields.front().member}});
    } else if (input.attrs.display) {
        const Display& display = *input.attrs.display;
        display_implied_bounds = &display.field_traits;
        static const Template kDisplayBody(R"rust(
            $USE_AS_DISPLAY
            #[allow(unused_variables, deprecated)]
            let Self $PAT = self;
            $DISPLAY
        )rust");
        display_body =
            quote(kDisplayBody, {
                                    {"USE_AS_DISPLAY", use_as_display(display.calls_as_display)},
                                    {"PAT", fields_pat(input.fields)},
                                    {"DISPLAY", display},
                                });
    }

    std::optional<TokenStream> display_impl;
    if (display_body) {
        InferredBounds display_inferred_bounds;
        for (const auto& [position, trait] : *display_implied_bounds) {
            CHECK(position < input.fields.size());
            const Field& field = input.fields[position];
            if (field.mentions_type_param) {
                display_inferred_bounds.insert(*field.ty, trait);
            }
        }
        static const Template kDisplayImpl(R"rust(
            #[allow(unused_qualifications)]
            #[automatically_derived]
            impl $IMPL_GENERICS ::core::fmt::Display for $NAME $TY_GENERICS $DISPLAY_WHERE_CLAUSE {
                #[allow(clippy::used_underscore_binding)]
                fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                    $DISPLAY_BODY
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
                {"DISPLAY_BODY", *display_body},
            });
    }

    TokenStream out = error_impl(header, error_inferred_bounds, source_method, provide_method);
    to_tokens(display_impl, out);
    if (const Field* from_field = input.from_field()) {
        out.extend(from_impl(header, into_tokens(input.ident), *from_field,
                             input.distinct_backtrace_field()));
    }
    return out;
}

}  // namespace causeway::derive
