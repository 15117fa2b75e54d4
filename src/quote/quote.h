// Quasi-quotation: token streams built from Rust-syntax templates.
//
//     static const Template kImpl(R"rust(
//         impl $IMPL_GENERICS ::core::error::Error for $NAME $TY_GENERICS {}
//     )rust");
//     TRY_ASSIGN(TokenStream out,
//                quote(kImpl, {{"IMPL_GENERICS", impl_generics}, {"NAME", ident}}));
//
// `$NAME` interpolates a binding; `$( ... )SEP*` (SEP optional, one
// punctuation character) repeats its body once per element of the sequence
// bindings it names, which must all have the same length. A Template is
// constant data, its text alone: each quote call reads the text as it
// expands it, so that no token is ever shared between two calls (two
// expansions may run on two threads at once). Template tokens carry the call
// site, or the span given to quote_spanned, and view the template's text,
// which outlives them (it is a string literal); interpolated tokens keep
// their own spans. A binding the template does not name, a placeholder
// without a binding, or a template that does not read as Rust tokens is a
// bug in the engine: quote returns an internal Error.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "base/option.h"
#include "base/str.h"
#include "base/vec.h"
#include "parse/error.h"
#include "token/token.h"

namespace causeway {

// Anything with a to_tokens(value, out) overload, as tokens.
template <class T>
auto into_tokens(const T& value) -> TokenStream {
    TokenStream out;
    to_tokens(value, out);
    return out;
}

template <class T>
void to_tokens(const Option<T>& value, TokenStream& out) {
    if (value) {
        to_tokens(*value, out);
    }
}

// One named value of a quote call. A binding refers to its value instead of
// copying it, and the value writes itself straight into the output where the
// template names it; the value must outlive the call, as a temporary in the
// call's own expression does. A stream or a sequence the caller gives up (an
// rvalue) is moved into the output where the template names it once. A
// result (another quote, say) binds its stream, or makes the call fail with
// its error.
struct Binding {
    // A single interpolation.
    template <class T>
    Binding(const char* name, const T& value) : name(name), value(&value), write(&write_value<T>) {}
    Binding(const char* name, TokenStream&& tokens)
        : name(name), value(&tokens), write(&write_value<TokenStream>), movable(&tokens) {}
    template <class T>
    Binding(const char* name, Result<T>&& result) : name(name) {
        if (!result.ok()) {
            error = &result.error();
            return;
        }
        value = &result.value();
        write = &write_value<T>;
        if constexpr (kSameType<T, TokenStream>) {
            movable = &result.value();
        }
    }
    // A sequence for repetition.
    Binding(const char* name, const Vec<TokenStream>& sequence) : name(name), sequence(&sequence) {}
    Binding(const char* name, Vec<TokenStream>&& sequence)
        : name(name), sequence(&sequence), movable_sequence(&sequence) {}

    auto is_sequence() const -> bool { return sequence != nullptr; }

    // The placeholder's name, a literal: quote measures it once per call
    // rather than each call site before the call.
    const char* name;
    // A single interpolation: the value and the function that writes it.
    const void* value = nullptr;
    void (*write)(const void* value, TokenStream& out) = nullptr;
    TokenStream* movable = nullptr;
    const Vec<TokenStream>* sequence = nullptr;
    Vec<TokenStream>* movable_sequence = nullptr;
    // The error of a bound result that failed.
    const Error* error = nullptr;

private:
    template <class T>
    static void write_value(const void* value, TokenStream& out) {
        to_tokens(*static_cast<const T*>(value), out);
    }
};

// A template's text. Constant: a static Template is built at compile time,
// and shared by every thread without a count or a guard.
class Template {
public:
    constexpr explicit Template(Str rust_text) : text_(rust_text) {}
    constexpr explicit Template(const char* rust_text) : text_(rust_text) {}

    constexpr auto text() const -> Str { return text_; }

private:
    Str text_;
};

auto quote(const Template& tmpl, std::initializer_list<Binding> bindings) -> Result<TokenStream>;
auto quote_spanned(Span span, const Template& tmpl, std::initializer_list<Binding> bindings)
    -> Result<TokenStream>;

}  // namespace causeway
