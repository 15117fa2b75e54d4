// Pieces shared by the struct and enum generators and the placeholder
// output: the error, Display and From impls, the `source` and `provide`
// methods, the bounds they infer, field patterns, the body of a From
// conversion, the AsDisplay import and the Option type tests.

#include "base/check.h"
#include "base/string.h"
#include "base/vec.h"
#include "derive/expand.h"
#include "derive/prop.h"
#include "quote/quote.h"

namespace causeway::derive {

ImplHeader::ImplHeader(const Ident& name, const syntax::Generics& generics)
    : name(name),
      generics(generics),
      impl_generics(syntax::impl_generics(generics)),
      ty_generics(syntax::ty_generics(generics)) {}

namespace {

// The lints an impl allows: the absolute paths of generated code, and, when
// its where clause carries inferred bounds on the fields' types, the repeat
// of a bound the item declares itself. (`T: Display` declared and
// `T: ::core::fmt::Display` inferred are the same trait only if the item's
// `Display` is core's; the generated bound must name core's, whatever the
// item's means.)
auto impl_lints(const InferredBounds& field_bounds) -> Result<TokenStream> {
    static const Template kQualified(R"rust(#[allow(unused_qualifications)])rust");
    static const Template kBounded(
        R"rust(#[allow(unused_qualifications, clippy::trait_duplication_in_bounds)])rust");
    return quote(field_bounds.empty() ? kQualified : kBounded, {});
}

// The error impl with the given methods (see item_impls).
auto error_impl(const ImplHeader& header, InferredBounds bounds, Result<TokenStream> source_method,
                Result<TokenStream> provide_method) -> Result<TokenStream> {
    TRY_ASSIGN(TokenStream lints, impl_lints(bounds));
    if (header.generics.has_type_params()) {
        const TokenStream self_type = ident_tokens("Self", Span::call_site());
        bounds.insert(self_type, Trait::Debug);
        bounds.insert(self_type, Trait::Display);
    }
    static const Template kErrorImpl(R"rust(
        $LINTS
        #[automatically_derived]
        impl $IMPL_GENERICS ::core::error::Error for $NAME $TY_GENERICS $ERROR_WHERE_CLAUSE {
            $SOURCE_METHOD
            $PROVIDE_METHOD
        }
    )rust");
    return quote(kErrorImpl,
                 {
                     {"LINTS", MOVE(lints)},
                     {"IMPL_GENERICS", header.impl_generics},
                     {"NAME", header.name},
                     {"TY_GENERICS", header.ty_generics},
                     {"ERROR_WHERE_CLAUSE", bounds.augment_where_clause(header.generics)},
                     {"SOURCE_METHOD", MOVE(source_method)},
                     {"PROVIDE_METHOD", MOVE(provide_method)},
                 });
}

}  // namespace

auto item_impls(const ImplHeader& header, InferredBounds error_bounds,
                Result<TokenStream> source_method, Result<TokenStream> provide_method,
                Result<TokenStream> display, Result<TokenStream> from) -> Result<TokenStream> {
    static const Template kImpls(R"rust(
        $ERROR_IMPL
        $DISPLAY_IMPL
        $FROM_IMPLS
    )rust");
    return quote(kImpls, {
                             {"ERROR_IMPL", error_impl(header, MOVE(error_bounds),
                                                       MOVE(source_method), MOVE(provide_method))},
                             {"DISPLAY_IMPL", MOVE(display)},
                             {"FROM_IMPLS", MOVE(from)},
                         });
}

auto display_impl(const ImplHeader& header, const InferredBounds& bounds,
                  const TokenStream& fmt_attrs, Result<TokenStream> body) -> Result<TokenStream> {
    static const Template kDisplayImpl(R"rust(
        $LINTS
        #[automatically_derived]
        impl $IMPL_GENERICS ::core::fmt::Display for $NAME $TY_GENERICS $DISPLAY_WHERE_CLAUSE {
            $FMT_ATTRS
            fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                $DISPLAY_BODY
            }
        }
    )rust");
    return quote(kDisplayImpl,
                 {
                     {"LINTS", impl_lints(bounds)},
                     {"IMPL_GENERICS", header.impl_generics},
                     {"NAME", header.name},
                     {"TY_GENERICS", header.ty_generics},
                     {"DISPLAY_WHERE_CLAUSE", bounds.augment_where_clause(header.generics)},
                     {"FMT_ATTRS", fmt_attrs},
                     {"DISPLAY_BODY", MOVE(body)},
                 });
}

auto source_method(TokenStream checks, TokenStream body) -> Result<TokenStream> {
    if (body.empty()) {
        if (checks.empty()) {
            return TokenStream();
        }
        static const Template kNone(R"rust(::core::option::Option::None)rust");
        TRY_ASSIGN(body, quote(kNone, {}));
    }
    static const Template kSourceMethod(R"rust(
        fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
            $CHECKS
            $SOURCE_BODY
        }
    )rust");
    return quote(kSourceMethod, {{"CHECKS", MOVE(checks)}, {"SOURCE_BODY", MOVE(body)}});
}

auto as_dyn_error(const TokenStream& source_type, Result<TokenStream> field, Span span)
    -> Result<TokenStream> {
    static const Template kAsDynError(R"rust(
        <$TYPE as causeway::__private::ErrorSource<'_, _>>::as_dyn_error($FIELD)
    )rust");
    return quote_spanned(span, kAsDynError, {{"TYPE", source_type}, {"FIELD", MOVE(field)}});
}

auto transparent_source(const Field& only, Result<TokenStream> field, Span transparent)
    -> Result<TokenStream> {
    static const Template kForward(R"rust(
        ::core::error::Error::source($AS_DYN_ERROR)
    )rust");
    return quote_spanned(
        transparent, kForward,
        {{"AS_DYN_ERROR", as_dyn_error(only.ty->tokens, MOVE(field), transparent)}});
}

auto provide_method(const TokenStream& request, Result<TokenStream> body) -> Result<TokenStream> {
    // The runtime's macro writes the method where the compiler offers the
    // provide API, and nothing elsewhere; `self` and the request are passed
    // in so that the body's `self` and `request` are the method's own.
    static const Template kProvideMethod(R"rust(
        causeway::__private::provide! {
            self, $REQUEST => {
                $PROVIDE_BODY
            }
        }
    )rust");
    return quote(kProvideMethod, {{"REQUEST", request}, {"PROVIDE_BODY", MOVE(body)}});
}

auto insert_source_bounds(InferredBounds& bounds, const Attrs& attrs, const Vec<Field>& fields)
    -> Status {
    const Field* field = nullptr;
    if (attrs.transparent) {
        CHECK(fields.size() == 1);
        field = &fields.front();
    } else {
        field = source_field(fields);
    }
    if (field == nullptr || !field->mentions_type_param) {
        return Unit{};
    }
    static const Template kError(R"rust(::core::error::Error)rust");
    static const Template kErrorStatic(R"rust(::core::error::Error + 'static)rust");
    TRY_ASSIGN(TokenStream bound, quote(attrs.transparent ? kError : kErrorStatic, {}));
    bounds.insert(attrs.transparent ? field->ty->tokens : unoptional_type(*field->ty), MOVE(bound));
    return Unit{};
}

auto insert_display_bounds(InferredBounds& bounds, const Attrs& attrs, const Vec<Field>& fields)
    -> Status {
    if (!attrs.display) {
        CHECK(attrs.transparent && fields.size() == 1);
        const Field& only = fields.front();
        if (only.mentions_type_param) {
            bounds.insert(*only.ty, Trait::Display);
        }
        return Unit{};
    }
    for (const auto& [position, trait] : attrs.display->field_traits) {
        CHECK(position < fields.size());
        const Field& field = fields[position];
        if (field.mentions_type_param) {
            bounds.insert(*field.ty, trait);
        }
    }
    return Unit{};
}

auto source_as_ref(const Field& source) -> Result<TokenStream> {
    if (!type_is_option(*source.ty)) {
        return TokenStream();
    }
    static const Template kAsRef(R"rust(.as_ref()?)rust");
    return quote_spanned(source.member.span, kAsRef, {});
}

namespace {

// The `#[backtrace]` field whose own type `provide` offers, if any: not the
// source field, whose request is forwarded to the source instead. A field
// found by its type name alone is not checked, as it may be another crate's
// `Backtrace`.
auto checked_backtrace_field(const Vec<Field>& fields) -> const Field* {
    const Field* backtrace = backtrace_field(fields);
    if (backtrace == nullptr || backtrace->attrs.backtrace == nullptr) {
        return nullptr;
    }
    const Field* source = source_field(fields);
    if (source != nullptr && source->member == backtrace->member) {
        return nullptr;
    }
    return backtrace;
}

// `<TYPE as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::`,
// which starts the path of an item of BacktraceField for a `#[backtrace]`
// field, TYPE being its type out of its Option: the compiler checks TYPE at
// its own tokens.
auto backtrace_field_items(const Field& field) -> Result<TokenStream> {
    static const Template kItems(R"rust(
        <$TYPE as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::
    )rust");
    return quote(kItems, {{"TYPE", unoptional_type(*field.ty)}});
}

// What `provide_ref` is handed for `field`, given `reference`, an expression
// for a reference to it (or to what its Option holds): a `#[backtrace]`
// field goes through BacktraceField, and one found by its type name is
// handed on as it is.
auto offered_backtrace(const Field& field, TokenStream reference) -> Result<TokenStream> {
    if (field.attrs.backtrace == nullptr) {
        return reference;
    }
    static const Template kAsBacktrace(R"rust($ITEMS as_backtrace($REFERENCE))rust");
    return quote(kAsBacktrace,
                 {{"ITEMS", backtrace_field_items(field)}, {"REFERENCE", MOVE(reference)}});
}

}  // namespace

auto backtrace_check(const Vec<Field>& fields) -> Result<TokenStream> {
    const Field* field = checked_backtrace_field(fields);
    if (field == nullptr) {
        return TokenStream();
    }
    static const Template kCheck(R"rust($ITEMS is_backtrace();)rust");
    return quote(kCheck, {{"ITEMS", backtrace_field_items(*field)}});
}

auto backtrace_provide(const Field& field, const TokenStream& backtrace, const TokenStream& request)
    -> Result<TokenStream> {
    if (type_is_option(*field.ty)) {
        static const Template kOptionBacktrace(R"rust(
            if let ::core::option::Option::Some(backtrace) = $BACKTRACE {
                causeway::__private::provide_ref::<std::backtrace::Backtrace>($REQUEST, $OFFERED);
            }
        )rust");
        return quote(
            kOptionBacktrace,
            {{"BACKTRACE", backtrace},
             {"REQUEST", request},
             {"OFFERED", offered_backtrace(field, ident_tokens("backtrace", Span::call_site()))}});
    }
    static const Template kBacktrace(R"rust(
        causeway::__private::provide_ref::<std::backtrace::Backtrace>($REQUEST, $OFFERED);
    )rust");
    return quote(kBacktrace,
                 {{"REQUEST", request}, {"OFFERED", offered_backtrace(field, backtrace)}});
}

auto source_provide(const Field& source, const TokenStream& place, const TokenStream& request)
    -> Result<TokenStream> {
    const Span member = source.member.span;
    const TokenStream source_type = unoptional_type(*source.ty);
    if (type_is_option(*source.ty)) {
        static const Template kOptionSource(R"rust(
            if let ::core::option::Option::Some(source) = $PLACE {
                $AS_DYN_ERROR.causeway_provide($REQUEST);
            }
        )rust");
        return quote_spanned(
            member, kOptionSource,
            {{"PLACE", place},
             {"AS_DYN_ERROR", as_dyn_error(source_type, ident_tokens("source", member), member)},
             {"REQUEST", request}});
    }
    static const Template kSource(R"rust(
        $AS_DYN_ERROR.causeway_provide($REQUEST);
    )rust");
    return quote_spanned(
        member, kSource,
        {{"AS_DYN_ERROR", as_dyn_error(source_type, place, member)}, {"REQUEST", request}});
}

auto from_impl(const ImplHeader& header, const TokenStream& constructor, const Field& from_field,
               const Field* backtrace_field) -> Result<TokenStream> {
    static const Template kFromImpl(R"rust(
        #[allow(unused_qualifications)]
        #[automatically_derived]
        impl $IMPL_GENERICS ::core::convert::From<$FROM> for $NAME $TY_GENERICS $WHERE_CLAUSE {
            #[allow(deprecated)]
            fn from(source: $FROM) -> Self {
                $CONSTRUCTOR $INIT
            }
        }
    )rust");
    return quote(kFromImpl, {
                                {"IMPL_GENERICS", header.impl_generics},
                                {"FROM", unoptional_type(*from_field.ty)},
                                {"NAME", header.name},
                                {"TY_GENERICS", header.ty_generics},
                                {"WHERE_CLAUSE", syntax::where_clause_tokens(header.generics)},
                                {"CONSTRUCTOR", constructor},
                                {"INIT", from_initializer(from_field, backtrace_field)},
                            });
}

auto self_at(Span span) -> Ident {
    return make_ident("self", Span::call_site_at(span));
}

auto ident_tokens(Str text, Span span) -> TokenStream {
    return into_tokens(Ident{.text = Text::borrowed(text), .span = span});
}

auto fields_pat(const Vec<Field>& fields) -> Result<TokenStream> {
    if (fields.empty()) {
        static const Template kUnit(R"rust({})rust");
        return quote(kUnit, {});
    }
    // One field list is either all named or all positional. Positional field
    // N is bound to the local `_N`, at the member's span. The list is
    // written comma-separated into one stream, as `$($LIST),*` would write
    // it, without a stream per field.
    const bool named = fields.front().member.is_named();
    TokenStream list;
    list.reserve(2 * fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            append_punct(list, ",", Span::call_site());
        }
        const Member& member = fields[i].member;
        if (named) {
            to_tokens(member, list);
            continue;
        }
        list.push_back(make_ident("_" + decimal(member.index), member.span));
    }
    if (named) {
        static const Template kNamed(R"rust({ $MEMBERS })rust");
        return quote(kNamed, {{"MEMBERS", MOVE(list)}});
    }
    static const Template kPositional(R"rust(( $VARS ))rust");
    return quote(kPositional, {{"VARS", MOVE(list)}});
}

auto from_initializer(const Field& from_field, const Field* backtrace_field)
    -> Result<TokenStream> {
    static const Template kSomeSource(R"rust(
        $FROM_MEMBER: ::core::option::Option::Some(source),
    )rust");
    static const Template kSource(R"rust(
        $FROM_MEMBER: source,
    )rust");
    TRY_ASSIGN(TokenStream source, quote(type_is_option(*from_field.ty) ? kSomeSource : kSource,
                                         {{"FROM_MEMBER", from_field.member}}));
    TokenStream backtrace;
    if (backtrace_field != nullptr) {
        static const Template kSomeCapture(R"rust(
            $BT_MEMBER: ::core::option::Option::Some(std::backtrace::Backtrace::capture()),
        )rust");
        static const Template kCapture(R"rust(
            $BT_MEMBER: ::core::convert::From::from(std::backtrace::Backtrace::capture()),
        )rust");
        TRY_ASSIGN(backtrace, quote(type_is_option(*backtrace_field->ty) ? kSomeCapture : kCapture,
                                    {{"BT_MEMBER", backtrace_field->member}}));
    }
    static const Template kInitializer(R"rust({ $SOURCE $BACKTRACE })rust");
    return quote(kInitializer, {{"SOURCE", MOVE(source)}, {"BACKTRACE", MOVE(backtrace)}});
}

auto use_as_display(bool uses_as_display) -> Result<TokenStream> {
    if (!uses_as_display) {
        return TokenStream();
    }
    static const Template kUse(R"rust(
        use causeway::__private::AsDisplay as _;
    )rust");
    return quote(kUse, {});
}

namespace {

// The type argument of `Option<T>` (by the last path segment), or null.
auto type_parameter_of_option(const syntax::Type& ty) -> const syntax::Type* {
    // Only a path type is looked into; its last segment decides, whatever
    // the segments or qualified self before it.
    if (ty.kind != syntax::Type::Kind::Path || ty.path.segments.empty()) {
        return nullptr;
    }
    const syntax::PathSegment& last = ty.path.segments.back();
    if (last.ident.text != "Option") {
        return nullptr;
    }
    const syntax::PathArguments& arguments = last.arguments;
    if (arguments.kind != syntax::PathArguments::Kind::AngleBracketed ||
        arguments.args.size() != 1) {
        return nullptr;
    }
    const syntax::GenericArgument& argument = arguments.args.front();
    if (argument.kind != syntax::GenericArgument::Kind::Type) {
        return nullptr;
    }
    return argument.ty.get();
}

}  // namespace

auto type_is_option(const syntax::Type& ty) -> bool {
    return type_parameter_of_option(ty) != nullptr;
}

auto unoptional_type(const syntax::Type& ty) -> TokenStream {
    const syntax::Type* inner = type_parameter_of_option(ty);
    return inner != nullptr ? inner->tokens : ty.tokens;
}

}  // namespace causeway::derive
