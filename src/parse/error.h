// A span-carrying error: one message, covering the tokens from `start` to `end`.
#pragma once

#include "base/check.h"
#include "base/core.h"
#include "base/expected.h"
#include "base/string.h"
#include "token/token.h"

namespace causeway {

struct Error {
    String message;
    Span start;
    Span end;
    // A failure of the engine itself (a failed CHECK, a template used
    // against its contract), not a fault of the input: the C ABI reports it
    // as the internal-error compile error, never at a span of the item.
    bool internal = false;

    // An error at one token.
    static auto new_at(Span span, String message) -> Error {
        return Error{.message = MOVE(message), .start = span, .end = span};
    }
    // An error covering `node` from its first to its last token: a node's
    // range of spans, a token stream, or anything that writes itself as
    // tokens (a `to_tokens` overload).
    template <class Node>
    static auto new_spanned(const Node& node, String message) -> Error {
        if constexpr (kSameType<Node, SpanRange>) {
            return Error{.message = MOVE(message), .start = node.first, .end = node.last};
        } else if constexpr (kSameType<Node, TokenStream>) {
            return Error{
                .message = MOVE(message),
                .start = first_span(node),
                .end = last_span(node),
            };
        } else {
            TokenStream tokens;
            to_tokens(node, tokens);
            return new_spanned(tokens, MOVE(message));
        }
    }
    // A failure of the engine itself.
    static auto internal_error(String message) -> Error {
        return Error{.message = MOVE(message), .start = {}, .end = {}, .internal = true};
    }
    static auto from_fault(Fault&& fault) -> Error { return internal_error(MOVE(fault.message)); }

    // `::core::compile_error! { "message" }`: the path at the start span, the
    // braces and the literal at the end span, so that the compiler underlines
    // the whole range.
    auto to_compile_error() const -> TokenStream;
};

template <class T>
using Result = Expected<T, Error>;
using Status = Expected<Unit, Error>;

}  // namespace causeway
