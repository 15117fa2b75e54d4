// The expansion driver, the placeholder output after an error, the struct
// and enum generators, and the helpers they share.
#pragma once

#include "base/vec.h"
#include "derive/ast.h"
#include "derive/generics.h"
#include "derive/lib.h"

namespace causeway::derive {

// A piece that a generator below only interpolates is taken as a Result, so
// that a caller hands another generator's result straight in; its error
// becomes the call's.

// The generated impls, or the compile error and placeholder impls; a Fault
// when the engine fails.
auto derive(const syntax::DeriveInput& input) -> Expected<Expansion, Fault>;
auto fallback(const syntax::DeriveInput& input, const Error& error) -> Result<TokenStream>;

auto impl_struct(const Struct& input) -> Result<TokenStream>;
auto impl_enum(const Enum& input) -> Result<TokenStream>;

// What every impl of one item writes in its header.
struct ImplHeader {
    const Ident& name;
    const syntax::Generics& generics;
    TokenStream impl_generics;
    TokenStream ty_generics;

    ImplHeader(const Ident& name, const syntax::Generics& generics);
};

// An item's impls: its error impl with the given methods (either may be
// empty), then `display` and `from`, its Display impl and From impls (either
// may be empty). The error impl's where clause is the item's, then
// `error_bounds`, then `Self: Debug + Display` when the item has a type
// parameter. It and the Display impl allow the repeat of an item's bound
// where their inferred bounds have any.
auto item_impls(const ImplHeader& header, InferredBounds error_bounds,
                Result<TokenStream> source_method, Result<TokenStream> provide_method,
                Result<TokenStream> display, Result<TokenStream> from) -> Result<TokenStream>;
// The Display impl whose `fmt`, under `fmt_attrs`, runs `body`; its where
// clause is the item's, then `bounds`.
auto display_impl(const ImplHeader& header, const InferredBounds& bounds,
                  const TokenStream& fmt_attrs, Result<TokenStream> body) -> Result<TokenStream>;
// `fn source` running `checks`, then returning `body`, or `None` when `body`
// is empty; nothing when both are empty.
auto source_method(TokenStream checks, TokenStream body) -> Result<TokenStream>;
// `<TYPE as ErrorSource<'_, _>>::as_dyn_error(FIELD)`: FIELD, a reference
// to a source field (out of its Option) or transparent field, as a dyn
// error. The compiler checks that TYPE is an error at TYPE's own tokens;
// the rest is at `span`.
auto as_dyn_error(const TokenStream& source_type, Result<TokenStream> field, Span span)
    -> Result<TokenStream>;
// `::core::error::Error::source(...)` of a transparent field reached by
// `field`, all at the `transparent` keyword.
auto transparent_source(const Field& only, Result<TokenStream> field, Span transparent)
    -> Result<TokenStream>;
// Checks that the `#[backtrace]` field among the fields of one struct or
// variant that is not its source is a backtrace; else nothing.
auto backtrace_check(const Vec<Field>& fields) -> Result<TokenStream>;
// `fn provide` taking the request as `request` and running `body`, written
// through the runtime's `provide!`, which leaves it out where the compiler
// has no provide API.
auto provide_method(const TokenStream& request, Result<TokenStream> body) -> Result<TokenStream>;
// Forwards the request to the source field through `place`, an expression
// for a reference to the field (to its Option for a source in an Option), at
// the source member's span. The request reaches the source through the view
// that `source` takes, so that a source that is no error fails here exactly
// as it does there (one message).
auto source_provide(const Field& source, const TokenStream& place, const TokenStream& request)
    -> Result<TokenStream>;
// The From impl of `from_field`, whose body is `CONSTRUCTOR { ... }` (the
// struct's name, or the enum's variant path); the item's own where clause only.
auto from_impl(const ImplHeader& header, const TokenStream& constructor, const Field& from_field,
               const Field* backtrace_field) -> Result<TokenStream>;

// Inserts what `source` needs of the field it reads, for a type that
// mentions a type parameter: a transparent item's only field is an Error, a
// source field's type (out of its Option) an Error + 'static.
// `attrs` and `fields` are one struct's or variant's.
auto insert_source_bounds(InferredBounds& bounds, const Attrs& attrs, const Vec<Field>& fields)
    -> Status;
// Inserts the trait of each field that `fmt` formats whose type mentions a
// type parameter: the fields of the format string, or with Display the only
// field of a transparent item.
auto insert_display_bounds(InferredBounds& bounds, const Attrs& attrs, const Vec<Field>& fields)
    -> Status;
// `.as_ref()?` at the member's span for a source in an Option, else nothing.
auto source_as_ref(const Field& source) -> Result<TokenStream>;
// Offers the backtrace field to the request through `backtrace`, an
// expression for a reference to the field; a field in an Option only when
// it is `Some`.
auto backtrace_provide(const Field& field, const TokenStream& backtrace, const TokenStream& request)
    -> Result<TokenStream>;

// `self` as the generated method's own, reported at `span`. A token at the
// span of a user's keyword resolves where that keyword was written, which
// for a keyword from a `macro_rules!` fragment is another `self`.
auto self_at(Span span) -> Ident;
// `text`, the program's own (it outlives the tokens), as one identifier at `span`.
auto ident_tokens(Str text, Span span) -> TokenStream;

// `{ a, b }`, `(_0, _1)` or `{}` for the fields of one struct or variant.
auto fields_pat(const Vec<Field>& fields) -> Result<TokenStream>;
// `{ FROM: source, BT: ...capture(), }` for a From conversion.
auto from_initializer(const Field& from_field, const Field* backtrace_field) -> Result<TokenStream>;
// `use causeway::__private::AsDisplay as _;` when `uses_as_display`.
auto use_as_display(bool uses_as_display) -> Result<TokenStream>;
auto type_is_option(const syntax::Type& ty) -> bool;
// The inner type of `Option<T>`, else the type itself.
auto unoptional_type(const syntax::Type& ty) -> TokenStream;

}  // namespace causeway::derive
