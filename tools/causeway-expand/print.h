// Readable, deterministic text of a token stream.
#pragma once

#include <string>

#include "token/token.h"

namespace causeway::tool {

// Prints tokens as Rust source: a new line after `;`, after `,` and
// attributes inside braces, brace bodies indented by four spaces. Lexing the
// text again gives the same tokens (spacing included), so the text can be
// compared token by token.
auto pretty_print(const TokenStream& tokens) -> std::string;

}  // namespace causeway::tool
