// Lexing a source text a few top-level trees at a time, so that no more of
// a file's tokens than the caller keeps are in memory at once.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/expected.h"
#include "lex/lexer.h"
#include "lex/source_map.h"
#include "token/token.h"

namespace causeway::tool {

// The top-level trees of bytes [begin, end) of a text, in the steps that
// `lex_next` takes: `begin` is the start of the text or where a tree begins,
// and lexing stops after the tree that reaches `end`.
class TreeLexer {
public:
    TreeLexer(std::string_view text, SourceMap* map, std::size_t begin = 0,
              std::size_t end = std::string_view::npos)
        : text_(text), map_(map), offset_(begin), end_(end) {}

    // The next step's trees; none once `end` or the end of the text is
    // reached.
    auto next() -> Expected<TokenStream, LexError>;

private:
    std::string_view text_;
    SourceMap* map_;
    std::size_t offset_;
    std::size_t end_;
};

// Every tree of bytes [begin, end), as above, in one stream.
auto lex_range(std::string_view text, std::size_t begin, std::size_t end, SourceMap* map)
    -> Expected<TokenStream, LexError>;

}  // namespace causeway::tool
