// The expansion driver, the placeholder output after an error, the struct
// and enum generators, and the helpers they share.
#pragma once

#include "derive/ast.h"
#include "derive/generics.h"
#include "derive/lib.h"

namespace causeway::derive {

// The generated impls, or the compile error and placeholder impls.
auto derive(const syntax::DeriveInput& input, const DeriveOptions& options) -> Expansion;
auto try_expand(const syntax::DeriveInput& input, const DeriveOptions& options)
    -> Result<TokenStream>;
auto fallback(const syntax::DeriveInput& input, const Error& error) -> TokenStream;

auto impl_struct(Struct input, const DeriveOptions& options) -> TokenStream;
auto impl_enum(Enum input, const DeriveOptions& options) -> TokenStream;

// What every impl of one item writes in its header.
struct ImplHeader {
    const Ident& name;
    const syntax::Generics& generics;
    TokenStream impl_generics;
    TokenStream ty_generics;

    ImplHeader(const Ident& name, const syntax::Generics& generics);
};

// The error impl. When the item has a type parameter, `Self: Debug + Display`
// is inserted into `bounds` last, after the source and transparent types.
auto error_impl(const ImplHeader& header, InferredBounds& bounds,
                const std::optional<TokenStream>& source_method,
                const std::optional<TokenStream>& provide_method) -> TokenStream;
// The From impl of `from_field`, whose body is `CONSTRUCTOR { ... }` (the
// struct's name, or the enum's variant path); the item's own where clause only.
auto from_impl(const ImplHeader& header, const TokenStream& constructor, const Field& from_field,
               const Field* backtrace_field) -> TokenStream;

// `{ a, b }`, `(_0, _1)` or `{}` for the fields of one struct or variant.
auto fields_pat(const std::vector<Field>& fields) -> TokenStream;
// `{ FROM: source, BT: ...capture(), }` for a From conversion.
auto from_initializer(const Field& from_field, const Field* backtrace_field) -> TokenStream;
// What a transparent display formats: its only field, with Display.
auto transparent_field_traits() -> const FieldTraits&;
// `use causeway::__private::AsDisplay as _;` when `uses_as_display`.
auto use_as_display(bool uses_as_display) -> TokenStream;
auto type_is_option(const syntax::Type& ty) -> bool;
// The inner type of `Option<T>`, else the type itself.
auto unoptional_type(const syntax::Type& ty) -> TokenStream;
auto type_parameter_of_option(const syntax::Type& ty) -> const syntax::Type*;

}  // namespace causeway::derive
