/*
 * Recognizes the few pieces of expression syntax the derive needs. The peek functions work on a
 * Cursor and return the position after a match, leaving it to the caller to advance; parse_expr
 * moves its input over a whole expression without interpreting it. Its one difficulty is telling a
 * comma that ends the expression from one inside generic arguments, which it solves by counting
 * angle brackets, but only those opened by a turbofish.
 */
#include "syntax/expr.h"

#include "base/option.h"
#include "base/str.h"
#include "lex/literal.h"
#include "syntax/grammar.h"

namespace causeway::syntax {

namespace {

// Whether `::<` of a turbofish starts at the cursor (token trees, spacing
// between `:` and `<` free).
auto turbofish_at(Cursor cursor) -> Option<Cursor> {
    const auto first = cursor.token_tree();
    // The first colon must be joined to the second, which keeps two separate colons from reading
    // as `::`.
    if (!first || !first->token->is_punct(':') || first->token->punct().spacing != Spacing::Joint) {
        return None;
    }
    const auto second = first->after.token_tree();
    if (!second || !second->token->is_punct(':')) {
        return None;
    }
    const auto third = second->after.token_tree();
    if (!third || !third->token->is_punct('<')) {
        return None;
    }
    return third->after;
}

}  // namespace

// ExprPath:
//     QualifiedPathInExpression | PathInExpression
auto parse_expr_path(ParseStream& input) -> Result<Path> {
    TRY_ASSIGN(detail::QPath qpath, detail::parse_qpath_at(input, true, 0));
    return MOVE(qpath.path);
}

auto peek_binary_op(Cursor cursor) -> Option<Cursor> {
    // The first spelling that matches wins, so the table must hold a longer operator before its
    // own prefixes: with `<<` ahead of `<<=`, the `=` would be left over.
    for (std::size_t i = 0; i < kBinaryOperators.count; ++i) {
        if (const auto after = cursor.punct_seq(kBinaryOperators.spellings[i])) {
            return after;
        }
    }
    return None;
}

// LiteralExpression:
//     Literal | `true` | `false` | `-` (IntegerLiteral | FloatLiteral)
auto peek_literal_expr(Cursor cursor) -> Option<Cursor> {
    if (const auto literal = cursor.literal()) {
        return literal->after;
    }
    if (const auto word = token::kKwTrue.after(cursor)) {
        return word;
    }
    if (const auto word = token::kKwFalse.after(cursor)) {
        return word;
    }
    const auto minus = cursor.punct();
    if (!minus || minus->token->ch != '-') {
        return None;
    }
    const auto literal = minus->after.literal();
    if (!literal) {
        return None;
    }
    // The sign goes only with numbers: `-1` and `-1.5` match, `-"a"` does not.
    const LiteralKind kind = literal_kind(literal->token->text);
    if (kind != LiteralKind::Int && kind != LiteralKind::Float) {
        return None;
    }
    return literal->after;
}

// Expression, opaque:
//     TokenTree+ up to the next top-level `,` (commas inside `::<...>` included)
auto parse_expr(ParseStream& input) -> Result<OpaqueExpr> {
    const Cursor begin = input.cursor();
    Cursor cursor = begin;
    // How many `<` of a turbofish are open; only then does `>` close one.
    std::size_t angles = 0;
    while (!cursor.eof()) {
        // Tested before single tokens, so that the `<` of `::<` is counted once, here. In `f::<A,
        // B>(x), y` the count goes to 1, the comma after `A` is passed over, `>` brings it back to
        // 0, `(x)` is one token tree, and the next comma ends the expression.
        if (const auto after = turbofish_at(cursor)) {
            ++angles;
            cursor = *after;
            continue;
        }
        const auto tree = cursor.token_tree();
        const TokenTree& current = *tree->token;
        // Outside a turbofish `<` is a comparison and is not counted, so `a < b, c` ends after
        // `b`.
        if (angles == 0 && current.is_punct(',')) {
            break;
        }
        if (angles > 0 && current.is_punct()) {
            const Punct& punct = current.punct();
            if (punct.ch == '-' && punct.spacing == Spacing::Joint) {
                // `->` inside the arguments: its `>` closes nothing.
                const auto next = tree->after.token_tree();
                if (next && next->token->is_punct('>')) {
                    cursor = next->after;
                    continue;
                }
            }
            // Nested arguments count too: `::<Vec<u8>>` reaches 2 and its two `>` return it to 0.
            // The enclosing test for `angles > 0` keeps the decrement from wrapping.
            if (punct.ch == '<') {
                ++angles;
            } else if (punct.ch == '>') {
                --angles;
            }
        }
        cursor = tree->after;
    }
    // Covers both an empty stream and one that starts with a comma.
    if (cursor == begin) {
        return input.error("expected an expression");
    }
    input.advance(cursor);
    return OpaqueExpr{.tokens = tokens_between(begin, cursor)};
}

}  // namespace causeway::syntax
