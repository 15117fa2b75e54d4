// The generator for structs: the error impl with `source` and `provide`, the
// display impl, and the From impl of a `#[from]` field.

#include "base/check.h"
#include "derive/expand.h"
#include "derive/generics.h"
#include "derive/prop.h"
#include "quote/quote.h"

namespace causeway::derive {

namespace {

// `&self.MEMBER` at `span`; `self` only reports there (see self_at).
auto self_member_ref(Span span, const Member& member) -> Result<TokenStream> {
    static const Template kRef(R"rust(&$SELF.$MEMBER)rust");
    return quote_spanned(span, kRef, {{"SELF", self_at(span)}, {"MEMBER", member}});
}

// The `provide` body: forward to the source, then offer the struct's own
// backtrace unless the source field is the backtrace field.
auto struct_provide_body(const Field* source, const Field& backtrace, const TokenStream& request)
    -> Result<TokenStream> {
    TokenStream own_backtrace;
    if (source == nullptr || !(source->member == backtrace.member)) {
        TRY_ASSIGN(const TokenStream self_backtrace,
                   self_member_ref(Span::call_site(), backtrace.member));
        TRY_ASSIGN(own_backtrace, backtrace_provide(backtrace, self_backtrace, request));
    }
    if (source == nullptr) {
        return own_backtrace;
    }
    // The forwarding points at the source field's member.
    TRY_ASSIGN(const TokenStream field, self_member_ref(source->member.span, source->member));
    static const Template kBody(R"rust(
        use causeway::__private::CausewayProvide as _;
        $SOURCE_PROVIDE
        $SELF_PROVIDE
    )rust");
    return quote(kBody, {{"SOURCE_PROVIDE", source_provide(*source, field, request)},
                         {"SELF_PROVIDE", MOVE(own_backtrace)}});
}

// The body of `fn source`: the transparent field's own source, or the
// source field as a dyn error; empty when the struct has neither.
auto struct_source_body(const Struct& input) -> Result<TokenStream> {
    if (input.attrs.transparent) {
        CHECK(input.fields.size() == 1);
        const Field& only = input.fields.front();
        const Span transparent = input.attrs.transparent->span;
        return transparent_source(only, self_member_ref(transparent, only.member), transparent);
    }
    const Field* source = source_field(input.fields);
    if (source == nullptr) {
        return TokenStream();
    }
    const Span span = source_span(*source);
    static const Template kOptionPlace(R"rust($SELF.$SRC $AS_REF)rust");
    Result<TokenStream> field = type_is_option(*source->ty)
                                    ? quote_spanned(span, kOptionPlace,
                                                    {{"SELF", self_at(span)},
                                                     {"SRC", source->member},
                                                     {"AS_REF", source_as_ref(*source)}})
                                    : self_member_ref(span, source->member);
    static const Template kSome(R"rust(
        ::core::option::Option::Some($SOURCE)
    )rust");
    return quote(kSome,
                 {{"SOURCE", as_dyn_error(unoptional_type(*source->ty), MOVE(field), span)}});
}

// `fn source`, with the backtrace check: the `provide` method makes it too,
// but only where the compiler has the provide API.
auto struct_source_method(const Struct& input) -> Result<TokenStream> {
    TRY_ASSIGN(TokenStream checks, backtrace_check(input.fields));
    TRY_ASSIGN(TokenStream body, struct_source_body(input));
    return source_method(MOVE(checks), MOVE(body));
}

// `fn provide`, only where the struct has a backtrace.
auto struct_provide_method(const Struct& input) -> Result<TokenStream> {
    const Field* backtrace = backtrace_field(input.fields);
    if (backtrace == nullptr) {
        return TokenStream();
    }
    const TokenStream request = ident_tokens("request", Span::call_site());
    return provide_method(request,
                          struct_provide_body(source_field(input.fields), *backtrace, request));
}

// The body of `fmt`: the transparent field's own display, or the format
// string over the fields that `let Self PAT = self` binds.
auto struct_display_body(const Struct& input) -> Result<TokenStream> {
    if (input.attrs.transparent) {
        static const Template kTransparentDisplay(R"rust(
            ::core::fmt::Display::fmt(&self.$MEMBER, __formatter)
        )rust");
        return quote(kTransparentDisplay, {{"MEMBER", input.fields.front().member}});
    }
    const Display& display = *input.attrs.display;
    static const Template kDisplayBody(R"rust(
        $USE_AS_DISPLAY
        #[allow(unused_variables, deprecated)]
        let Self $PAT = self;
        $DISPLAY
    )rust");
    return quote(kDisplayBody, {
                                   {"USE_AS_DISPLAY", use_as_display(display.calls_as_display)},
                                   {"PAT", fields_pat(input.fields)},
                                   {"DISPLAY", display_tokens(display)},
                               });
}

// The Display impl, bounded by the traits of the fields its body formats;
// empty when the struct neither displays nor is transparent.
auto struct_display_impl(const Struct& input, const ImplHeader& header) -> Result<TokenStream> {
    if (!input.attrs.transparent && !input.attrs.display) {
        return TokenStream();
    }
    InferredBounds bounds;
    TRY(insert_display_bounds(bounds, input.attrs, input.fields));
    static const Template kFmtAttrs(R"rust(#[allow(clippy::used_underscore_binding)])rust");
    TRY_ASSIGN(const TokenStream fmt_attrs, quote(kFmtAttrs, {}));
    return display_impl(header, bounds, fmt_attrs, struct_display_body(input));
}

// The From impl of the `#[from]` field; empty when there is none.
auto struct_from_impl(const Struct& input, const ImplHeader& header) -> Result<TokenStream> {
    const Field* from = from_field(input.fields);
    if (from == nullptr) {
        return TokenStream();
    }
    return from_impl(header, into_tokens(input.ident), *from,
                     distinct_backtrace_field(input.fields));
}

}  // namespace

auto impl_struct(const Struct& input) -> Result<TokenStream> {
    const ImplHeader header(input.ident, *input.generics);
    // The bounds of the error impl: those of the field `source` reads.
    InferredBounds error_bounds;
    TRY(insert_source_bounds(error_bounds, input.attrs, input.fields));
    return item_impls(header, MOVE(error_bounds), struct_source_method(input),
                      struct_provide_method(input), struct_display_impl(input, header),
                      struct_from_impl(input, header));
}

}  // namespace causeway::derive
