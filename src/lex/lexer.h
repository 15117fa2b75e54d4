// The Rust lexer: source text to token trees, as the compiler would hand them
// to a procedural macro.
#pragma once

#include <string>
#include <string_view>

#include "base/expected.h"
#include "lex/source_map.h"
#include "token/token.h"

namespace causeway {

// What went wrong and where: `offset` is the byte offset of the offending
// character, the place every other error names by its span.
struct LexError {
    std::string message;
    std::size_t offset;
};

// Lexes `source`. Every token gets a span from `map` (a group: the whole
// group, and its delimiters); without a map every span is the call site,
// which is how templates are lexed. Comments are dropped, doc comments become
// `#[doc = "..."]` (`#![doc = "..."]` for inner ones). Malformed source, and
// groups nested more than kMaxNesting deep, give a LexError; lexing never
// recurses.
auto lex(std::string_view source, SourceMap* map) -> Expected<TokenStream, LexError>;

}  // namespace causeway
