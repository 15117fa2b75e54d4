// A span-carrying error: one message, covering the tokens from `start` to `end`.
#pragma once

#include <string>
#include <type_traits>

#include "base/expected.h"
#include "token/token.h"

namespace causeway {

struct Error {
    std::string message;
    Span start;
    Span end;

    // An error at one token.
    static auto new_at(Span span, std::string message) -> Error {
        return Error{.message = std::move(message), .start = span, .end = span};
    }
    // An error covering `node` from its first to its last token: a node's
    // range of spans, a token stream, or anything that writes itself as
    // tokens (a `to_tokens` overload).
    template <class Node>
    static auto new_spanned(const Node& node, std::string message) -> Error {
        if constexpr (std::is_same_v<Node, SpanRange>) {
            return Error{.message = std::move(message), .start = node.first, .end = node.last};
        } else if constexpr (std::is_same_v<Node, TokenStream>) {
            return Error{
                .message = std::move(message),
                .start = first_span(node),
                .end = last_span(node),
            };
        } else {
            TokenStream tokens;
            to_tokens(node, tokens);
            return new_spanned(tokens, std::move(message));
        }
    }

    // `::core::compile_error! { "message" }`: the path at the start span, the
    // braces and the literal at the end span, so that the compiler underlines
    // the whole range.
    auto to_compile_error() const -> TokenStream;
};

template <class T>
using Result = Expected<T, Error>;
using Status = Expected<Unit, Error>;

}  // namespace causeway
