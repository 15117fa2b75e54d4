/*
 * Walks a text by byte offset, one `lex_next` step per call, or gathers the steps into one stream.
 */
#include "tree_lexer.h"

namespace causeway::tool {

auto TreeLexer::next() -> Expected<TokenStream, LexError> {
    // `>=` because the last tree may run past `end_`.
    if (offset_ >= end_) {
        return TokenStream();
    }
    TRY_ASSIGN(LexedTrees step, lex_next(text_, offset_, map_));
    offset_ = step.end;
    return std::move(step.trees);
}

auto lex_range(std::string_view text, std::size_t begin, std::size_t end, SourceMap* map)
    -> Expected<TokenStream, LexError> {
    TreeLexer lexer(text, map, begin, end);
    TokenStream tokens;
    while (true) {
        TRY_ASSIGN(TokenStream trees, lexer.next());
        // An error has already returned above, dropping the trees gathered so far.
        if (trees.empty()) {
            return tokens;
        }
        tokens.extend(std::move(trees));
    }
}

}  // namespace causeway::tool
