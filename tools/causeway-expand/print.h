// Readable, deterministic text of a token stream.
#pragma once

#include <memory>
#include <string>

#include "token/token.h"

namespace causeway::tool {

// Prints tokens as Rust source: a new line after `;`, after `,` and
// attributes inside braces, brace bodies indented by four spaces. Lexing the
// text again gives the same tokens (spacing included), so the text can be
// compared token by token.
auto pretty_print(const TokenStream& tokens) -> std::string;

// Prints a stream whose top-level trees come a few at a time, exactly as
// pretty_print prints the whole stream; a tree prints once the tree after it
// has come, as the layout looks one tree ahead.
class StreamPrinter {
public:
    StreamPrinter();
    StreamPrinter(const StreamPrinter&) = delete;
    auto operator=(const StreamPrinter&) -> StreamPrinter& = delete;
    ~StreamPrinter();

    void push(const TokenStream& trees);
    // The text printed since the last take.
    auto take() -> std::string;
    // Prints the last tree: the rest of the text.
    auto finish() -> std::string;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace causeway::tool
