// The item model: the struct or enum the derive is applied to, each part
// joined to its helper attributes. The model borrows from the parsed derive
// input, which outlives it.
#pragma once

#include <cstdint>

#include "base/option.h"
#include "base/vec.h"
#include "derive/attr.h"
#include "syntax/derive_input.h"

namespace causeway::derive {

class ParamsInScope;

// How a field is named in expressions and patterns: its identifier, or its
// position; `span` stands for it in generated code and messages.
struct Member {
    Option<Ident> named;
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

    // The fields of one struct or variant, into `out`; `span` stands for
    // positional members.
    static auto multiple_from_syn(const syntax::Fields& fields, const ParamsInScope& scope,
                                  Span span, Vec<Field>& out) -> Status;
};

struct Variant {
    const syntax::Variant* parsed;
    Attrs attrs;
    Ident ident;
    Vec<Field> fields;
};

struct Struct {
    Attrs attrs;
    Ident ident;
    const syntax::Generics* generics;
    Vec<Field> fields;
};

struct Enum {
    Attrs attrs;
    Ident ident;
    const syntax::Generics* generics;
    Vec<Variant> variants;
};

// The item a derive reads: a struct or an enum, as a tagged choice.
class StructOrEnum {
public:
    StructOrEnum(Struct&& item) : is_struct_(true), struct_(MOVE(item)) {}
    StructOrEnum(Enum&& item) : is_struct_(false), enum_(MOVE(item)) {}
    StructOrEnum(StructOrEnum&& other) noexcept : is_struct_(other.is_struct_) {
        if (is_struct_) {
            new (&struct_) Struct(MOVE(other.struct_));
        } else {
            new (&enum_) Enum(MOVE(other.enum_));
        }
    }
    StructOrEnum(const StructOrEnum&) = delete;
    auto operator=(const StructOrEnum&) -> StructOrEnum& = delete;
    auto operator=(StructOrEnum&&) -> StructOrEnum& = delete;
    ~StructOrEnum() {
        if (is_struct_) {
            struct_.~Struct();
        } else {
            enum_.~Enum();
        }
    }

    // The struct or the enum; null when the item is the other one.
    auto as_struct() const -> const Struct* { return is_struct_ ? &struct_ : nullptr; }
    auto as_enum() const -> const Enum* { return is_struct_ ? nullptr : &enum_; }

private:
    bool is_struct_;
    union {
        Struct struct_;
        Enum enum_;
    };
};

struct Input {
    StructOrEnum item;

    static auto from_syn(const syntax::DeriveInput& input) -> Result<Input>;
};

}  // namespace causeway::derive
