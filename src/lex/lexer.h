// The Rust lexer: source text to token trees, as the compiler would hand them
// to a procedural macro.
#pragma once

#include "base/expected.h"
#include "base/string.h"
#include "lex/source_map.h"
#include "token/token.h"

namespace causeway {

// What went wrong and where: `offset` is the byte offset of the offending
// character, the place every other error names by its span.
struct LexError {
    String message;
    std::size_t offset;
};

// Lexes `source`. Every token gets a span from `map` (a group: the whole
// group, and its delimiters); without a map every span is the call site,
// which is how templates are lexed. Comments are dropped, doc comments become
// `#[doc = "..."]` (`#![doc = "..."]` for inner ones). Malformed source, and
// groups nested more than kMaxNesting deep, give a LexError; lexing never
// recurses.
auto lex(Str source, SourceMap* map) -> Expected<TokenStream, LexError>;

}  // namespace causeway
