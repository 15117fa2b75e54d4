// A span-carrying error: one message, covering the tokens from `start` to `end`.
#pragma once

#include <string>

#include "base/expected.h"
#include "token/token.h"

namespace causeway {

struct Error {
    std::string message;
    Span start;
    Span end;

    static auto new_at(Span span, std::string message) -> Error {
        return Error{.message = std::move(message), .start = span, .end = span};
    }
    // An error covering a node's range of tokens.
    static auto spanned(SpanRange range, std::string message) -> Error {
        return Error{.message = std::move(message), .start = range.first, .end = range.last};
    }
    // An error covering `tokens` from the first to the last token.
    static auto spanned(const TokenStream& tokens, std::string message) -> Error {
        return Error{
            .message = std::move(message),
            .start = first_span(tokens),
            .end = last_span(tokens),
        };
    }

    // `::core::compile_error! { "message" }`: the path at the start span, the
    // braces and the literal at the end span, so that the compiler underlines
    // the whole range.
    auto to_compile_error() const -> TokenStream;
};

template <class T>
using Result = Expected<T, Error>;
using Status = Expected<Unit, Error>;

// Builds a node's error from anything that writes itself as tokens.
template <class Node>
auto error_spanned(const Node& node, std::string message) -> Error {
    TokenStream tokens;
    to_tokens(node, tokens);
    return Error::spanned(tokens, std::move(message));
}

}  // namespace causeway
