// Quasi-quotation: token streams built from Rust-syntax templates.
//
//     static const Template kImpl(R"rust(
//         impl $IMPL_GENERICS ::core::error::Error for $NAME $TY_GENERICS {}
//     )rust");
//     TokenStream out = quote(kImpl, {{"IMPL_GENERICS", impl_generics}, {"NAME", ident}});
//
// `$NAME` interpolates a binding; `$( ... )SEP*` (SEP optional, one
// punctuation character) repeats its body once per element of the sequence
// bindings it names, which must all have the same length. A Template is lexed
// once into immutable data; expanding it copies tokens and never re-lexes.
// Template tokens carry the call site, or the span given to quote_spanned;
// interpolated tokens keep their own. Template tokens view the Template's own
// text, so a Template outlives what is quoted from it (a static one does). A
// binding the template does not name, or a placeholder without a binding, is
// a bug (CHECK).
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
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

// How many trees a value writes at its own level, as far as is known without
// writing it: exact for streams, one for anything else.
template <class T>
auto tree_count(const T& /*value*/) -> std::size_t {
    return 1;
}
inline auto tree_count(const TokenStream& tokens) -> std::size_t {
    return tokens.size();
}
inline auto tree_count(const std::optional<TokenStream>& tokens) -> std::size_t {
    return tokens ? tokens->size() : 0;
}

// One named value of a quote call. A binding refers to its value instead of
// copying it, and the value writes itself straight into the output where the
// template names it; the value must outlive the call, as a temporary in the
// call's own expression does. A stream or a sequence the caller gives up (an
// rvalue) is moved into the output where the template names it once.
struct Binding {
    // A single interpolation.
    template <class T>
    Binding(std::string_view name, const T& value)
        : name(name), value(&value), write(&write_value<T>), trees(tree_count(value)) {}
    Binding(std::string_view name, TokenStream&& tokens)
        : name(name),
          value(&tokens),
          write(&write_value<TokenStream>),
          trees(tokens.size()),
          movable(&tokens) {}
    // A sequence for repetition.
    Binding(std::string_view name, const std::vector<TokenStream>& sequence)
        : name(name), sequence(&sequence) {}
    Binding(std::string_view name, std::vector<TokenStream>&& sequence)
        : name(name), sequence(&sequence), movable_sequence(&sequence) {}

    auto is_sequence() const -> bool { return sequence != nullptr; }

    std::string_view name;
    // A single interpolation: the value and the function that writes it.
    const void* value = nullptr;
    void (*write)(const void* value, TokenStream& out) = nullptr;
    // What the value adds to the output, as tree_count estimates it.
    std::size_t trees = 0;
    TokenStream* movable = nullptr;
    const std::vector<TokenStream>* sequence = nullptr;
    std::vector<TokenStream>* movable_sequence = nullptr;

private:
    template <class T>
    static void write_value(const void* value, TokenStream& out) {
        to_tokens(*static_cast<const T*>(value), out);
    }
};

class Template {
public:
    explicit Template(std::string_view rust_text);
    ~Template();
    Template(const Template&) = delete;
    auto operator=(const Template&) -> Template& = delete;

    struct Node;

private:
    friend auto quote_spanned(Span, const Template&, std::initializer_list<Binding>) -> TokenStream;
    // The lexed template: it owns the text that the nodes' tokens view.
    TokenStream source_;
    std::vector<Node> nodes_;
    // Every placeholder name, once, in template order.
    std::vector<std::string> names_;
    // The first line of the template's text, which names it in a failure.
    std::string label_;
};

auto quote(const Template& tmpl, std::initializer_list<Binding> bindings) -> TokenStream;
auto quote_spanned(Span span, const Template& tmpl, std::initializer_list<Binding> bindings)
    -> TokenStream;

}  // namespace causeway
