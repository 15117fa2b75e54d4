// The item model: the struct or enum the derive is applied to, each part
// joined to its helper attributes. The model borrows from the parsed derive
// input, which outlives it.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "derive/attr.h"
#include "syntax/derive_input.h"

namespace causeway::derive {

class ParamsInScope;

// How a field is named in expressions and patterns: its identifier, or its
// position with the span that stands for it (see member_span).
struct Member {
    std::optional<Ident> named;
    std::uint32_t index = 0;
    Span span;

    auto is_named() const -> bool { return named.has_value(); }
    // Members compare by identifier text or by position; spans never count.
    friend auto operator==(const Member& a, const Member& b) -> bool;
};
// The identifier, or the position as an unsuffixed integer, with the member's span.
void to_tokens(const Member& member, TokenStream& out);

struct Field {
    const syntax::Field* parsed;
    Attrs attrs;
    Member member;
    const syntax::Type* ty;
    bool mentions_type_param = false;

    static auto from_syn(std::size_t position, const syntax::Field& field,
                         const ParamsInScope& scope, Span span) -> Result<Field>;
    static auto multiple_from_syn(const syntax::Fields& fields, const ParamsInScope& scope,
                                  Span span) -> Result<std::vector<Field>>;

    // Field roles.
    auto is_backtrace() const -> bool;
    auto source_span() const -> Span;

    auto validate() const -> Status;
};

struct Variant {
    const syntax::Variant* parsed;
    Attrs attrs;
    Ident ident;
    std::vector<Field> fields;

    static auto from_syn(const syntax::Variant& variant, const ParamsInScope& scope, Span span)
        -> Result<Variant>;

    auto from_field() const -> const Field*;
    auto source_field() const -> const Field*;
    auto backtrace_field() const -> const Field*;
    auto distinct_backtrace_field() const -> const Field*;

    auto validate() const -> Status;
};

struct Struct {
    Attrs attrs;
    Ident ident;
    const syntax::Generics* generics;
    std::vector<Field> fields;

    static auto from_syn(const syntax::DeriveInput& input) -> Result<Struct>;

    auto from_field() const -> const Field*;
    auto source_field() const -> const Field*;
    auto backtrace_field() const -> const Field*;
    auto distinct_backtrace_field() const -> const Field*;

    auto validate() const -> Status;
};

struct Enum {
    Attrs attrs;
    Ident ident;
    const syntax::Generics* generics;
    std::vector<Variant> variants;

    static auto from_syn(const syntax::DeriveInput& input) -> Result<Enum>;

    auto has_source() const -> bool;
    auto has_display() const -> bool;
    auto has_backtrace() const -> bool;

    auto validate() const -> Status;
};

struct Input {
    std::variant<Struct, Enum> item;

    static auto from_syn(const syntax::DeriveInput& input) -> Result<Input>;

    auto validate() const -> Status;
};

}  // namespace causeway::derive
