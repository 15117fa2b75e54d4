// Quasi-quotation: token streams built from Rust-syntax templates.
//
//     static const Template kImpl(R"rust(
//         impl $IMPL_GENERICS std::error::Error for $NAME $TY_GENERICS {}
//     )rust");
//     TokenStream out = quote(kImpl, {{"IMPL_GENERICS", impl_generics}, {"NAME", ident}});
//
// `$NAME` interpolates a binding; `$( ... )SEP*` (SEP optional, one
// punctuation character) repeats its body once per element of the sequence
// bindings it names, which must all have the same length. A Template is lexed
// once into immutable data; expanding it copies tokens and never re-lexes.
// Template tokens carry the call site, or the span given to quote_spanned;
// interpolated tokens keep their own. A binding the template does not name,
// or a placeholder without a binding, is a bug (CHECK).
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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
void to_tokens(const std::optional<T>& value, TokenStream& out) {
    if (value) {
        to_tokens(*value, out);
    }
}

struct Binding {
    // A single interpolation.
    template <class T>
    Binding(std::string_view name, const T& value)
        : name(name), tokens(into_tokens(value)), is_sequence(false) {}
    // A sequence for repetition.
    Binding(std::string_view name, std::vector<TokenStream> sequence)
        : name(name), sequence(std::move(sequence)), is_sequence(true) {}

    std::string_view name;
    TokenStream tokens;
    std::vector<TokenStream> sequence;
    bool is_sequence;
};

class Template {
public:
    explicit Template(std::string_view rust_text);
    ~Template();
    Template(const Template&) = delete;
    auto operator=(const Template&) -> Template& = delete;

    struct Node;

private:
    friend auto quote_spanned(Span, const Template&, std::initializer_list<Binding>)
        -> TokenStream;
    std::vector<Node> nodes_;
};

auto quote(const Template& tmpl, std::initializer_list<Binding> bindings) -> TokenStream;
auto quote_spanned(Span span, const Template& tmpl, std::initializer_list<Binding> bindings)
    -> TokenStream;

}  // namespace causeway
