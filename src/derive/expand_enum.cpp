// The generator for enums: `source` and `provide` as matches over the
// variants, a display impl with one arm per variant, and one From impl per
// variant that converts.

#include "base/check.h"
#include "base/vec.h"
#include "derive/expand.h"
#include "derive/generics.h"
#include "derive/prop.h"
#include "quote/quote.h"

namespace causeway::derive {

namespace {

// The source arm of one variant.
auto source_arm(const Ident& name, const Variant& variant) -> Result<TokenStream> {
    if (variant.attrs.transparent) {
        CHECK(variant.fields.size() == 1);
        const Field& only = variant.fields.front();
        const Span transparent = variant.attrs.transparent->span;
        static const Template kTransparentArm(R"rust(
            $NAME::$VARIANT { $MEMBER: transparent } => $FORWARD,
        )rust");
        // The binding is the pattern's own, reported at the keyword.
        Result<TokenStream> forward = transparent_source(
            only, ident_tokens("transparent", Span::call_site_at(transparent)), transparent);
        return quote(kTransparentArm, {
                                          {"NAME", name},
                                          {"VARIANT", variant.ident},
                                          {"MEMBER", only.member},
                                          {"FORWARD", MOVE(forward)},
                                      });
    }
    if (const Field* source = source_field(variant.fields)) {
        static const Template kBinding(R"rust(source $AS_REF)rust");
        static const Template kSourceArm(R"rust(
            $NAME::$VARIANT { $SRC: source, .. } => ::core::option::Option::Some($AS_DYN_ERROR),
        )rust");
        return quote(
            kSourceArm,
            {
                {"NAME", name},
                {"VARIANT", variant.ident},
                {"SRC", source->member},
                {"AS_DYN_ERROR", as_dyn_error(unoptional_type(*source->ty),
                                              quote(kBinding, {{"AS_REF", source_as_ref(*source)}}),
                                              source_span(*source))},
            });
    }
    static const Template kNoneArm(R"rust(
        $NAME::$VARIANT {..} => ::core::option::Option::None,
    )rust");
    return quote(kNoneArm, {{"NAME", name}, {"VARIANT", variant.ident}});
}

// The provide arm of one variant: forward to its source, offer its
// backtrace, or do nothing.
auto provide_arm(const Ident& name, const Variant& variant, const TokenStream& request)
    -> Result<TokenStream> {
    const Field* backtrace = backtrace_field(variant.fields);
    const Field* source = source_field(variant.fields);
    if (backtrace == nullptr) {
        static const Template kEmptyArm(R"rust(
            $NAME::$VARIANT {..} => {}
        )rust");
        return quote(kEmptyArm, {{"NAME", name}, {"VARIANT", variant.ident}});
    }
    const TokenStream source_binding = ident_tokens("source", Span::call_site());
    const TokenStream backtrace_binding = ident_tokens("backtrace", Span::call_site());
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
        return quote(kSourceArm,
                     {
                         {"NAME", name},
                         {"VARIANT", variant.ident},
                         {"SRC", source->member},
                         {"SOURCE_PROVIDE", source_provide(*source, source_binding, request)},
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
        return quote(
            kBothArm,
            {
                {"NAME", name},
                {"VARIANT", variant.ident},
                {"BT", backtrace->member},
                {"SRC", source->member},
                {"SOURCE_PROVIDE", source_provide(*source, source_binding, request)},
                {"SELF_PROVIDE", backtrace_provide(*backtrace, backtrace_binding, request)},
            });
    }
    static const Template kBacktraceArm(R"rust(
        $NAME::$VARIANT { $BT: backtrace, .. } => {
            $SELF_PROVIDE
        }
    )rust");
    return quote(kBacktraceArm,
                 {
                     {"NAME", name},
                     {"VARIANT", variant.ident},
                     {"BT", backtrace->member},
                     {"SELF_PROVIDE", backtrace_provide(*backtrace, backtrace_binding, request)},
                 });
}

// What one variant's display arm runs: its format string, or the display of
// the only field of a transparent variant.
auto display_arm_body(const Variant& variant) -> Result<TokenStream> {
    if (variant.attrs.display) {
        return display_tokens(*variant.attrs.display);
    }
    // Validation leaves only transparent variants without a display record.
    CHECK(variant.attrs.transparent && variant.fields.size() == 1);
    const Member& member = variant.fields.front().member;
    const Ident only = member.is_named() ? *member.named : make_ident("_0", member.span);
    static const Template kForward(R"rust(
        ::core::fmt::Display::fmt($ONLY, __formatter)
    )rust");
    return quote(kForward, {{"ONLY", only}});
}

// The display arm of one variant.
auto display_arm(const Ident& name, const Variant& variant) -> Result<TokenStream> {
    static const Template kArm(R"rust(
        $NAME::$VARIANT $PAT => $BODY,
    )rust");
    return quote(kArm, {
                           {"NAME", name},
                           {"VARIANT", variant.ident},
                           {"PAT", fields_pat(variant.fields)},
                           {"BODY", display_arm_body(variant)},
                       });
}

// `#[allow(deprecated)] match self { ARMS }`, the body of `source` and `provide`.
auto match_self(Vec<TokenStream> arms) -> Result<TokenStream> {
    static const Template kMatch(R"rust(
        #[allow(deprecated)]
        match self {
            $($ARMS)*
        }
    )rust");
    return quote(kMatch, {{"ARMS", MOVE(arms)}});
}

// `fn source` as a match over the variants, or only the backtrace checks
// when no variant has a source or is transparent (see source_method). The
// `provide` method makes the checks too, but only where the compiler has the
// provide API.
auto enum_source_method(const Enum& input) -> Result<TokenStream> {
    TokenStream checks;
    for (const Variant& variant : input.variants) {
        TRY_ASSIGN(TokenStream check, backtrace_check(variant.fields));
        checks.extend(MOVE(check));
    }
    TokenStream body;
    if (has_source(input)) {
        Vec<TokenStream> arms;
        arms.reserve(input.variants.size());
        for (const Variant& variant : input.variants) {
            TRY_ASSIGN(TokenStream arm, source_arm(input.ident, variant));
            arms.push_back(MOVE(arm));
        }
        TRY_ASSIGN(body, match_self(MOVE(arms)));
    }
    return source_method(MOVE(checks), MOVE(body));
}

// `fn provide` as a match over the variants, only where some variant has a
// backtrace.
auto enum_provide_method(const Enum& input) -> Result<TokenStream> {
    if (!has_backtrace(input)) {
        return TokenStream();
    }
    const TokenStream request = ident_tokens("request", Span::call_site());
    Vec<TokenStream> arms;
    arms.reserve(input.variants.size());
    for (const Variant& variant : input.variants) {
        TRY_ASSIGN(TokenStream arm, provide_arm(input.ident, variant, request));
        arms.push_back(MOVE(arm));
    }
    return provide_method(request, match_self(MOVE(arms)));
}

// The Display impl with one arm per variant, bounded by the traits of the
// fields the arms format, in variant order; empty when no variant displays.
auto enum_display_impl(const Enum& input, const ImplHeader& header) -> Result<TokenStream> {
    if (!has_display(input)) {
        return TokenStream();
    }
    InferredBounds bounds;
    bool uses_as_display = false;
    Vec<TokenStream> arms;
    arms.reserve(input.variants.size());
    for (const Variant& variant : input.variants) {
        uses_as_display =
            uses_as_display || (variant.attrs.display && variant.attrs.display->calls_as_display);
        TRY(insert_display_bounds(bounds, variant.attrs, variant.fields));
        TRY_ASSIGN(TokenStream arm, display_arm(input.ident, variant));
        arms.push_back(MOVE(arm));
    }
    // `match *self {}` on an enum without variants: matching the reference
    // itself would not be exhaustive.
    TokenStream deref;
    if (input.variants.empty()) {
        append_punct(deref, "*", Span::call_site());
    }
    static const Template kBody(R"rust(
        $USE_AS_DISPLAY
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match $DEREF self {
            $($DISPLAY_ARMS)*
        }
    )rust");
    return display_impl(header, bounds, TokenStream(),
                        quote(kBody, {
                                         {"USE_AS_DISPLAY", use_as_display(uses_as_display)},
                                         {"DEREF", MOVE(deref)},
                                         {"DISPLAY_ARMS", MOVE(arms)},
                                     }));
}

// One From impl per converting variant.
auto enum_from_impls(const Enum& input, const ImplHeader& header) -> Result<TokenStream> {
    static const Template kVariantPath(R"rust($NAME::$VARIANT)rust");
    TokenStream from_impls;
    for (const Variant& variant : input.variants) {
        if (const Field* from = from_field(variant.fields)) {
            TRY_ASSIGN(const TokenStream constructor,
                       quote(kVariantPath, {{"NAME", input.ident}, {"VARIANT", variant.ident}}));
            TRY_ASSIGN(
                TokenStream from_tokens,
                from_impl(header, constructor, *from, distinct_backtrace_field(variant.fields)));
            from_impls.extend(MOVE(from_tokens));
        }
    }
    return from_impls;
}

}  // namespace

auto impl_enum(const Enum& input) -> Result<TokenStream> {
    const ImplHeader header(input.ident, *input.generics);
    // The bounds of the error impl: those of the fields `source` reads, in
    // variant order.
    InferredBounds error_bounds;
    for (const Variant& variant : input.variants) {
        TRY(insert_source_bounds(error_bounds, variant.attrs, variant.fields));
    }
    return item_impls(header, MOVE(error_bounds), enum_source_method(input),
                      enum_provide_method(input), enum_display_impl(input, header),
                      enum_from_impls(input, header));
}

}  // namespace causeway::derive
