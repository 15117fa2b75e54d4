// Parse streams over a token buffer: peeking, forking, primitive tokens, and
// one-token lookahead that names its alternatives in its error.
#pragma once

#include <initializer_list>

#include "base/option.h"
#include "base/str.h"
#include "base/string.h"
#include "parse/cursor.h"
#include "parse/error.h"

namespace causeway {

// A test for the next token that a parser can peek for, with the display
// name that messages use ("`,`", "identifier", "string literal").
struct TokenTest {
    enum class Kind : std::uint8_t {
        PunctSeq,    // `text` as joined punctuation
        Keyword,     // the identifier `text` exactly
        Ident,       // an identifier that is not a reserved keyword
        Lifetime,    // `'` joint followed by an identifier
        Literal,     // any literal token
        StrLiteral,  // a plain or raw string literal
        IntLiteral,  // an integer literal
        Group,       // a group delimited by `delimiter`
    };
    Kind kind;
    Str text;
    Delimiter delimiter;
    Str display;

    // The cursor after what the test matches at `cursor`, if it matches.
    auto after(Cursor cursor) const -> Option<Cursor>;
    auto peek(Cursor cursor) const -> bool { return after(cursor).has_value(); }
};

namespace token {
#define PUNCT(name, spelling, binary, expr_start)                                            \
    inline constexpr TokenTest k##name{TokenTest::Kind::PunctSeq, spelling, Delimiter::None, \
                                       "`" spelling "`"};
#include "token/punct.def"
#undef PUNCT
#define KEYWORD(name, spelling, reserved, path_segment, expr_start)                           \
    inline constexpr TokenTest kKw##name{TokenTest::Kind::Keyword, spelling, Delimiter::None, \
                                         "`" spelling "`"};
#include "token/keyword.def"
#undef KEYWORD
inline constexpr TokenTest kIdent{TokenTest::Kind::Ident, "", Delimiter::None, "identifier"};
inline constexpr TokenTest kLifetime{TokenTest::Kind::Lifetime, "", Delimiter::None, "lifetime"};
inline constexpr TokenTest kLiteral{TokenTest::Kind::Literal, "", Delimiter::None, "literal"};
inline constexpr TokenTest kStrLiteral{TokenTest::Kind::StrLiteral, "", Delimiter::None,
                                       "string literal"};
inline constexpr TokenTest kIntLiteral{TokenTest::Kind::IntLiteral, "", Delimiter::None,
                                       "integer literal"};
inline constexpr TokenTest kParen{TokenTest::Kind::Group, "", Delimiter::Parenthesis,
                                  "parentheses"};
inline constexpr TokenTest kBrace{TokenTest::Kind::Group, "", Delimiter::Brace, "curly braces"};
inline constexpr TokenTest kBracket{TokenTest::Kind::Group, "", Delimiter::Bracket,
                                    "square brackets"};
}  // namespace token

// Whether `text` is a keyword that is never an ordinary identifier (`_` included).
auto is_reserved_keyword(Str text) -> bool;

class Lookahead1;
struct Delimited;

class ParseStream {
public:
    explicit ParseStream(Cursor cursor) : cursor_(cursor) {}

    auto cursor() const -> Cursor { return cursor_; }
    void advance(Cursor to) { cursor_ = to; }
    auto is_empty() const -> bool { return cursor_.eof(); }

    // A speculative copy; advance_to commits where it stopped.
    auto fork() const -> ParseStream { return *this; }
    void advance_to(const ParseStream& fork) { cursor_ = fork.cursor_; }

    // The next token's span (a group's opening delimiter), or the scope's close.
    auto span() const -> Span { return cursor_.span(); }
    // An error at the next token; at the end of the scope the message reads
    // "unexpected end of input, MESSAGE" at the scope's closing delimiter.
    auto error(Str message) const -> Error;

    auto peek(const TokenTest& token) const -> bool { return token.peek(cursor_); }
    auto peek2(const TokenTest& token) const -> bool;
    auto lookahead1() const -> Lookahead1;

    // Takes `token` or fails with "expected DISPLAY". Returns the first token's span.
    auto parse(const TokenTest& token) -> Result<Span>;
    // Takes `token` if it is next; returns whether it did. For optional
    // tokens, which cannot fail.
    auto take_if(const TokenTest& token) -> bool;
    // Takes the first of `alternatives` that is next, or fails as a
    // Lookahead1 over them would ("expected A or B").
    auto parse_one_of(std::initializer_list<const TokenTest*> alternatives) -> Result<Span>;
    // An identifier that is not a reserved keyword ("expected identifier").
    auto parse_ident() -> Result<Ident>;
    // Any identifier, keywords included.
    auto parse_any_ident() -> Result<Ident>;
    auto parse_keyword(const TokenTest& token) -> Result<Ident>;
    auto parse_literal() -> Result<Literal>;
    auto parse_token_tree() -> Result<TokenTree>;
    // Every remaining token tree.
    auto parse_rest() -> TokenStream;

    // A group with this delimiter; its content is a stream scoped to the group.
    auto parse_group(const TokenTest& token) -> Result<Delimited>;

    // Fails with "unexpected token" unless the stream is used up.
    auto expect_empty() const -> Status;

private:
    Cursor cursor_;
};

struct Delimited {
    const Group* group;
    ParseStream content;
};

// One-token lookahead over alternatives. Each failed peek records the
// alternative's display name; error() names them all in the order tried.
class Lookahead1 {
public:
    explicit Lookahead1(Cursor cursor) : cursor_(cursor) {}

    auto peek(const TokenTest& token) -> bool;
    // "expected A", "expected A or B", "expected one of: A, B, C"; with
    // "unexpected end of input, " in front at the end of the scope.
    auto error() const -> Error;

private:
    Cursor cursor_;
    // The display names of the failed peeks, joined by ", ", and how many
    // there are; the first one's size splits a pair.
    String names_;
    std::size_t count_ = 0;
    std::size_t first_size_ = 0;
};

}  // namespace causeway
