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

// One step of lexing `source` a tree at a time, so that a caller can drop
// each tree before lexing the next: the trees `lex` gives at the top level,
// from byte `offset` on. `end` is where the next step starts.
struct LexedTrees {
    // One tree; the two of a lifetime (`'` and its name); or the attribute
    // trees of a run of doc comments. None at the end of the source.
    TokenStream trees;
    std::size_t end;
};

// Lexes the top-level trees that start at `offset` or after it, as above.
// At offset 0 the whole source is checked for UTF-8 and a BOM and a shebang
// are skipped, as by `lex`; any other offset must be where a tree that `lex`
// gives begins or ends, which the caller knows from an earlier pass. The
// tokens view `source` instead of a copy of it, so that a step costs no more
// than its trees: the source must outlive them.
auto lex_next(Str source, std::size_t offset, SourceMap* map) -> Expected<LexedTrees, LexError>;

}  // namespace causeway
