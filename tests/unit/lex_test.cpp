/*
 * Checks the lexer and its helpers by running small sources through them and comparing the result
 * with tables of expected values. For token tests the path is source text, then lex, then dump,
 * which flattens the token tree into one string that a table row can state. Error tests turn the
 * byte offset of a failure into a line and column through a SourceMap. Span tests hand one
 * SourceMap to the lexer and ask that same map for the text behind a span. The stepping tests
 * drive lex_next from offset to offset and hold it against lex. The last tests call the literal
 * and escaping helpers directly, without lexing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/limits.h"
#include "lex/lexer.h"
#include "lex/literal.h"
#include "lex/source_map.h"
#include "lex/unescape.h"
#include "support.h"

namespace causeway {
namespace {

// A structural dump that shows what canonical text hides: `I:x` identifier,
// `L:x` literal, `P:x` alone and `J:x` joint punctuation, groups as their
// delimiters around their contents.
void dump(const TokenStream& tokens, std::string& out) {
    // The recursion for groups appends to the same out, so the last character written so far
    // decides whether a separator is due. For `(a b)` the open parenthesis suppresses the space
    // before `I:a`, and the `a` then calls for one before `I:b`.
    for (const TokenTree& tree : tokens) {
        // An angle bracket is deliberately absent from this list: `<` also ends the dump of a
        // plain punctuation token, and `<'a>` must give `P:< J:'` with the space.
        if (!out.empty() && out.back() != '(' && out.back() != '[' && out.back() != '{') {
            out += ' ';
        }
        if (tree.is_ident()) {
            out += "I:" + std::string(tree.ident().text);
        } else if (tree.is_literal()) {
            // The text is written as the token holds it, with prefix, quotes, escapes and suffix,
            // so the tables can tell `r"a"` from `"a"`.
            out += "L:" + std::string(tree.literal().text);
        } else if (tree.is_punct()) {
            out += tree.punct().spacing == Spacing::Joint ? "J:" : "P:";
            out += tree.punct().ch;
        } else {
            // Whatever is not an identifier, literal or punctuation is taken to be a group, so a
            // new kind of tree needs its own branch above this one.
            const Group& group = tree.group();
            // A delimiter other than the three bracket kinds is shown as `<>`, which keeps such a
            // group visible in the dump although it has no bracket of its own in this list.
            const char* delimiters = group.delimiter == Delimiter::Parenthesis ? "()"
                                     : group.delimiter == Delimiter::Bracket   ? "[]"
                                     : group.delimiter == Delimiter::Brace     ? "{}"
                                                                               : "<>";
            out += delimiters[0];
            dump(group.contents(), out);
            out += delimiters[1];
        }
    }
}

// A lexing error becomes part of the returned string instead of ending the test, so a failing row
// shows the message next to the tokens it expected. No map is passed, since the dump does not show
// spans.
auto dump_source(std::string_view source) -> std::string {
    const auto tokens = lex(source, nullptr);
    if (!tokens.ok()) {
        return "error: " + std_string(tokens.error().message);
    }
    std::string out;
    dump(tokens.value(), out);
    return out;
}

struct LexCase {
    // Both fields are views and own nothing; the tables below fill them from string literals,
    // which live for the whole program.
    std::string_view source;
    std::string_view tokens;
};

// Uses EXPECT, not ASSERT, so one wrong row does not hide the rows after it. The source is added
// to the failure output because the rows have no names.
void expect_cases(const std::vector<LexCase>& cases) {
    for (const LexCase& c : cases) {
        EXPECT_EQ(dump_source(c.source), c.tokens) << "source: " << c.source;
    }
}

// A lifetime is two tokens, a joint quote and an identifier, while a closing quote after one
// character makes a single literal: `'a` gives `J:' I:a` and `'a'` gives `L:'a'`. In the expected
// text `P::` is the tag `P:` followed by a colon. A raw identifier keeps its `r#` in the token
// text.
TEST(Lex, IdentifiersAndLifetimes) {
    expect_cases({
        {.source = "struct Foo_1 _ _x", .tokens = "I:struct I:Foo_1 I:_ I:_x"},
        {.source = "r#type r#u8", .tokens = "I:r#type I:r#u8"},
        {.source = "héllo 名前 x", .tokens = "I:héllo I:名前 I:x"},
        {.source = "'a 'static '_", .tokens = "J:' I:a J:' I:static J:' I:_"},
        {.source = "&'a T", .tokens = "P:& J:' I:a I:T"},
        {.source = "'outer: loop", .tokens = "J:' I:outer P:: I:loop"},
        {.source = "'r#fn", .tokens = "J:' I:r#fn"},
        {.source = "<'a>", .tokens = "P:< J:' I:a P:>"},
        {.source = "'a' 'é' '\\'' '\\u{1F600}'", .tokens = "L:'a' L:'é' L:'\\'' L:'\\u{1F600}'"},
        {.source = "' ' '\"' '1'", .tokens = "L:' ' L:'\"' L:'1'"},
    });
}

// Escapes stay undecoded in the token text, and a backslash at the end of a line stays with the
// blanks after it. The one change is that CR LF inside a literal becomes LF, in raw strings too. A
// suffix written directly after the closing quote belongs to the same token.
TEST(Lex, StringLiterals) {
    expect_cases({
        {.source = R"("a\n\t\\\"\0\x7F\u{10FFFF}")", .tokens = R"(L:"a\n\t\\\"\0\x7F\u{10FFFF}")"},
        {.source = "\"line\\\n   next\"", .tokens = "L:\"line\\\n   next\""},
        {.source = R"(r"a\b" r#"x"y"# r##"a"#b"##)",
         .tokens = R"(L:r"a\b" L:r#"x"y"# L:r##"a"#b"##)"},
        {.source = R"(b"\xFF\n" br"\" br#"x"#)", .tokens = R"(L:b"\xFF\n" L:br"\" L:br#"x"#)"},
        {.source = R"(c"a\u{e9}" cr"x" cr#"y"#)", .tokens = R"(L:c"a\u{e9}" L:cr"x" L:cr#"y"#)"},
        {.source = R"(b'a' b'\xFF' b'\'')", .tokens = R"(L:b'a' L:b'\xFF' L:b'\'')"},
        {.source = R"("a"suffix 'c'u8)", .tokens = R"(L:"a"suffix L:'c'u8)"},
        {.source = "\"a\r\nb\"", .tokens = "L:\"a\nb\""},
        {.source = "r\"\r\n\"", .tokens = "L:r\"\n\""},
        // `b`, `r`, `c` alone stay identifiers.
        {.source = "b r c br cr", .tokens = "I:b I:r I:c I:br I:cr"},
    });
}

// The delicate part is the dot after digits. It joins the number when a digit follows, or when the
// source or group ends there, as in `(1.)`. Before another dot or the start of an identifier it is
// punctuation, so `1..2` keeps its range and `1.e3` is 1, a dot and `e3`. After `x.` the text
// `0.1` is still read as one float literal, and whoever parses nested tuple fields has to split
// it.
TEST(Lex, Numbers) {
    expect_cases({
        {.source = "0 1_000 0x1F_u8 0o77 0b1010_1010 1usize 0xffi32",
         .tokens = "L:0 L:1_000 L:0x1F_u8 L:0o77 L:0b1010_1010 L:1usize L:0xffi32"},
        {.source = "1e3 2.5E-3f64 1f32 1.5 1_0.0_1 1e+9 1E_3",
         .tokens = "L:1e3 L:2.5E-3f64 L:1f32 L:1.5 L:1_0.0_1 L:1e+9 L:1E_3"},
        {.source = "1.", .tokens = "L:1."},
        {.source = "(1.)", .tokens = "(L:1.)"},
        {.source = "1..2", .tokens = "L:1 J:. P:. L:2"},
        {.source = "1..=2", .tokens = "L:1 J:. J:. P:= L:2"},
        {.source = "1.foo()", .tokens = "L:1 P:. I:foo ()"},
        {.source = "1._x", .tokens = "L:1 P:. I:_x"},
        {.source = "1.e3", .tokens = "L:1 P:. I:e3"},
        {.source = "x.0.1", .tokens = "I:x P:. L:0.1"},
        {.source = "x.0 .1", .tokens = "I:x P:. L:0 P:. L:1"},
        {.source = "1.0.max", .tokens = "L:1.0 P:. I:max"},
        {.source = "-1", .tokens = "P:- L:1"},
    });
}

// Punctuation is joint only when another punctuation character follows with nothing between. In
// `->` the first is joint and the second is alone. A bracket does not count as a follower, which
// is why `#[x]` starts with `P:#` but `#![y]` with `J:#`.
TEST(Lex, PunctuationSpacing) {
    expect_cases({
        {.source = "::a", .tokens = "J:: P:: I:a"},
        {.source = "a -> b => c", .tokens = "I:a J:- P:> I:b J:= P:> I:c"},
        {.source = "a+ +b", .tokens = "I:a P:+ P:+ I:b"},
        {.source = "#[x] #![y]", .tokens = "P:# [I:x] J:# P:! [I:y]"},
        {.source = "$x ?", .tokens = "P:$ I:x P:?"},
        {.source = "(+)", .tokens = "(P:+)"},
        // A comment is whitespace to spacing.
        {.source = "+/* c */+ +// c\n+", .tokens = "P:+ P:+ P:+ P:+"},
        {.source = "~@%^|;,", .tokens = "J:~ J:@ J:% J:^ J:| J:; P:,"},
    });
}

TEST(Lex, CommentsAndDocComments) {
    expect_cases({
        {.source = "a // c\nb /* x /* nested */ y */ c", .tokens = "I:a I:b I:c"},
        {.source = "/// Outer doc\nstruct", .tokens = R"(P:# [I:doc P:= L:" Outer doc"] I:struct)"},
        {.source = "//! inner", .tokens = R"(P:# P:! [I:doc P:= L:" inner"])"},
        {.source = "/** block */", .tokens = R"(P:# [I:doc P:= L:" block "])"},
        {.source = "/*! x */", .tokens = R"(P:# P:! [I:doc P:= L:" x "])"},
        {.source = "///", .tokens = R"(P:# [I:doc P:= L:""])"},
        {.source = "/// \"q\" \\ 'a'\t\x01\x7f",
         .tokens = R"(P:# [I:doc P:= L:" \"q\" \\ \'a\'\t\u{1}\u{7f}"])"},
        {.source = "/// é\r\n", .tokens = R"(P:# [I:doc P:= L:" é"])"},
        {.source = "/** a\r\n b /* c */ */", .tokens = R"(P:# [I:doc P:= L:" a\n b /* c */ "])"},
        {.source = "//// not doc\n/***/ /**/ /*** x */ x", .tokens = "I:x"},
        {.source = "\xef\xbb\xbf#!/usr/bin/env run\nx", .tokens = "I:x"},
        {.source = "#![allow(x)]", .tokens = "J:# P:! [I:allow (I:x)]"},
    });
}

TEST(Lex, Groups) {
    expect_cases({
        {.source = "a(b[c{d}])e", .tokens = "I:a (I:b [I:c {I:d}]) I:e"},
        {.source = "() [] {}", .tokens = "() [] {}"},
    });
}

// Line and column count from 1, and the column counts characters, not bytes. In `é \x07` the bad
// character is at byte offset 3, because `é` takes two bytes, yet its column is 3 and not 4.
struct ErrorCase {
    std::string_view source;
    std::string_view message;
    std::size_t line;
    std::size_t column;
};

// The place depends on the kind of fault. Unterminated tokens are reported at their first
// character, while a bad digit or escape character is reported where it stands: in `0b102` the `2`
// is column 5. An unclosed delimiter is reported at the innermost open one, so `{` followed by `
// (` on the next line names the parenthesis.
TEST(Lex, MalformedSourceGivesPositionedErrors) {
    const std::vector<ErrorCase> cases = {
        {.source = "a \"open",
         .message = "unterminated double quote string",
         .line = 1,
         .column = 3},
        {.source = "b\"open",
         .message = "unterminated double quote byte string",
         .line = 1,
         .column = 1},
        {.source = "r#\"open\"", .message = "unterminated raw string", .line = 1, .column = 1},
        {.source = "r##x\"\"",
         .message = "found invalid character; only `#` is allowed in raw string delimitation",
         .line = 1,
         .column = 4},
        {.source = "r# \"\"",
         .message = "found invalid character; only `#` is allowed in raw string delimitation",
         .line = 1,
         .column = 3},
        {.source = "x\n  '(", .message = "unterminated character literal", .line = 2, .column = 3},
        {.source = "'", .message = "unterminated character literal", .line = 1, .column = 1},
        {.source = "'ab'",
         .message = "character literal may only contain one codepoint",
         .line = 1,
         .column = 1},
        {.source = "''", .message = "empty character literal", .line = 1, .column = 1},
        {.source = "'''",
         .message = "character constant must be escaped: `\\'`",
         .line = 1,
         .column = 2},
        {.source = "'1x",
         .message = "lifetimes cannot start with a number",
         .line = 1,
         .column = 1},
        {.source = "b'ab'",
         .message = "byte literal may only contain one byte",
         .line = 1,
         .column = 3},
        {.source = "b'é'",
         .message = "non-ASCII character in byte literal",
         .line = 1,
         .column = 3},
        {.source = "/* a /* b */", .message = "unterminated block comment", .line = 1, .column = 1},
        {.source = "x\n/** a", .message = "unterminated block doc-comment", .line = 2, .column = 1},
        {.source = "a \\ b", .message = "unknown start of token: \\", .line = 1, .column = 3},
        {.source = "é \x07", .message = "unknown start of token: \\u{7}", .line = 1, .column = 3},
        {.source = "(a]", .message = "mismatched closing delimiter: `]`", .line = 1, .column = 3},
        {.source = "a)", .message = "unexpected closing delimiter: `)`", .line = 1, .column = 2},
        {.source = "{\n (", .message = "unclosed delimiter `(`", .line = 2, .column = 2},
        {.source = "\"\\q\"", .message = "unknown character escape: `q`", .line = 1, .column = 3},
        {.source = "\"\\x80\"", .message = "out of range hex escape", .line = 1, .column = 2},
        {.source = "\"\\x4\"",
         .message = "numeric character escape is too short",
         .line = 1,
         .column = 2},
        {.source = "\"\\x4g\"",
         .message = "invalid character in numeric character escape: `g`",
         .line = 1,
         .column = 5},
        {.source = "\"\\u{110000}\"",
         .message = "invalid unicode character escape",
         .line = 1,
         .column = 2},
        {.source = "\"\\u{D800}\"",
         .message = "invalid unicode character escape",
         .line = 1,
         .column = 2},
        {.source = "\"\\u{1234567}\"",
         .message = "overlong unicode escape",
         .line = 1,
         .column = 2},
        {.source = "\"\\u{}\"", .message = "empty unicode escape", .line = 1, .column = 2},
        {.source = "\"\\u{_1}\"",
         .message = "invalid start of unicode escape: `_`",
         .line = 1,
         .column = 5},
        {.source = "\"\\u12\"",
         .message = "incorrect unicode escape sequence",
         .line = 1,
         .column = 2},
        {.source = "\"\\u{12\"", .message = "unterminated unicode escape", .line = 1, .column = 2},
        {.source = "b\"\\u{1}\"",
         .message = "unicode escape in byte string",
         .line = 1,
         .column = 3},
        {.source = "b\"é\"",
         .message = "non-ASCII character in byte string literal",
         .line = 1,
         .column = 3},
        {.source = "br\"é\"",
         .message = "non-ASCII character in raw byte string literal",
         .line = 1,
         .column = 4},
        {.source = "c\"\\0\"",
         .message = "null characters in C string literals are not supported",
         .line = 1,
         .column = 3},
        {.source = "\"a\rb\"",
         .message = "bare CR not allowed in string, use `\\r` instead",
         .line = 1,
         .column = 3},
        {.source = "0x", .message = "no valid digits found for number", .line = 1, .column = 1},
        {.source = "0b102",
         .message = "invalid digit for a base 2 literal",
         .line = 1,
         .column = 5},
        {.source = "0o8", .message = "invalid digit for a base 8 literal", .line = 1, .column = 3},
        {.source = "1e",
         .message = "expected at least one digit in exponent",
         .line = 1,
         .column = 1},
        {.source = "1.5e+x",
         .message = "expected at least one digit in exponent",
         .line = 1,
         .column = 1},
        {.source = "0x1.5",
         .message = "hexadecimal float literal is not supported",
         .line = 1,
         .column = 1},
        {.source = "r#_ r#self",
         .message = "`_` cannot be a raw identifier",
         .line = 1,
         .column = 1},
        {.source = "a\xff",
         .message = "stream did not contain valid UTF-8",
         .line = 1,
         .column = 2},
        {.source = "\xed\xa0\x80",
         .message = "stream did not contain valid UTF-8",
         .line = 1,
         .column = 1},
    };
    for (const ErrorCase& c : cases) {
        const auto tokens = lex(c.source, nullptr);
        // Ends the test at the first source that lexes after all, since the lines below read
        // error(), which is meaningful only for a failure.
        ASSERT_FALSE(tokens.ok()) << "source: " << c.source;
        EXPECT_EQ(tokens.error().message, c.message) << "source: " << c.source;
        // The map is a temporary built from the same text that was lexed, as the offset means
        // nothing against another text. The result is kept by value, so it outlives the map.
        // Sources that are not valid UTF-8 pass through here as well, so line_column has to cope
        // with them.
        const SourceMap::LineColumn where = SourceMap(c.source).line_column(tokens.error().offset);
        EXPECT_EQ(where.line, c.line) << "source: " << c.source;
        EXPECT_EQ(where.column, c.column) << "source: " << c.source;
    }
}

// The literal is closed by as many `#` as opened it, so the count is its only fault: 256 is one
// more than the 255 allowed.
TEST(Lex, TooManyRawHashes) {
    const std::string source = "r" + std::string(256, '#') + "\"\"" + std::string(256, '#');
    const auto tokens = lex(source, nullptr);
    ASSERT_FALSE(tokens.ok());
    EXPECT_EQ(tokens.error().message,
              "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but "
              "found 256");
}

// A source rich in every token form.
constexpr std::string_view kEveryForm =
    "/// doc \"q\"\n//! in\n/** b /* n */ */ #[derive(Error)] pub(crate) enum E<'a, T: 'a> {\n"
    "  A { x: &'a T } = 0x1F_u8, B(r#type, \"s\\n\\u{e9}\\\n  x\", r##\"r\"#\"##, b'\\'', "
    "br#\"b\"#, c\"c\", cr\"c\") ,\n  C('x', '\\u{1F600}', 1.5e-3f64, 1..2, x.0.1, 1.foo()),"
    " 'label: loop {} é\r\n}";

// Every prefix of the source either lexes or fails cleanly; none reads out
// of bounds or loops.
TEST(Lex, EveryPrefixLexesOrFails) {
    // The owning string is declared outside the loop because the prefixes below are views into it.
    const std::string source(kEveryForm);
    // The bounds include both the empty source and the complete one. Cuts are made at bytes, so
    // some land inside a multi-byte character and must come back as an ordinary error.
    for (std::size_t size = 0; size <= source.size(); ++size) {
        SourceMap map(std::string_view(source).substr(0, size));
        const auto tokens = lex(std::string_view(source).substr(0, size), &map);
        if (!tokens.ok()) {
            // An offset equal to size is accepted, as a fault may be found just at the end of the
            // input.
            EXPECT_LE(tokens.error().offset, size);
        }
    }
    // Shows that the complete source lexes, so that a mistake made while extending it cannot turn
    // the loop above into a test of one early error.
    EXPECT_TRUE(lex(source, nullptr).ok());
}

// The limit itself must be accepted and one more refused, so both sides of kMaxNesting are tried.
TEST(Lex, DeepNestingIsBounded) {
    const std::size_t depth = kMaxNesting;
    const std::string nested = std::string(depth, '(') + std::string(depth, ')');
    const auto tokens = lex(nested, nullptr);
    ASSERT_TRUE(tokens.ok());
    const TokenStream* level = &tokens.value();
    std::size_t seen = 0;
    // Follows the single group in each stream inwards. The innermost group is empty, so its size
    // of 0 ends the loop: `(())` would count 2. The pointer refers into tokens, which has to stay
    // alive for the walk.
    while (level->size() == 1 && (*level)[0].is_group()) {
        level = &(*level)[0].group().contents();
        ++seen;
    }
    EXPECT_EQ(seen, depth);
    // One level more, or a million, is an error at the first delimiter too
    // deep, not a crash.
    for (const std::size_t too_deep : {depth + 1, std::size_t{1000000}}) {
        // The brackets are never closed, so this also requires the depth error to come before the
        // one for an unclosed delimiter.
        const auto refused = lex("x\n" + std::string(too_deep, '['), nullptr);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message, nesting_too_deep_message());
        // Repeats the message as fixed text, which ties this test to a limit of 4096; whoever
        // changes kMaxNesting must change the number here too.
        EXPECT_EQ(refused.error().message, "delimiters nested too deeply (more than 4096 levels)");
        // `x\n` and then `depth` brackets that fit.
        EXPECT_EQ(refused.error().offset, 2 + depth);
    }
}

// The source text a span covers.
auto spanned(const SourceMap& map, Span span) -> std::string {
    // The map must be the one that was given to the lexer for this span. A span with no range in
    // the source, such as the plain call site, takes the branch below and gets a marker text that
    // the tests can compare.
    const auto range = map.range(span);
    if (!range) {
        return "<call site>";
    }
    return std::string(map.source().substr(range->begin, range->end - range->begin));
}

TEST(LexSpans, EveryTokenGetsItsSourceRange) {
    const std::string_view source = "x 'a (y+ 1.5)\n/// d\n";
    SourceMap map(source);
    const auto lexed = lex(source, &map);
    ASSERT_TRUE(lexed.ok());
    const TokenStream& tokens = lexed.value();
    // The six are `x`, the quote, `a`, the parenthesised group, and the `#` and bracket group made
    // from the doc comment. This has to be an ASSERT because the lines below index the stream by
    // position.
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(spanned(map, tokens[0].span()), "x");
    // The quote and the name of a lifetime each carry the span of the whole lifetime, so an error
    // at either one marks `'a` in full.
    EXPECT_EQ(spanned(map, tokens[1].span()), "'a");
    EXPECT_EQ(spanned(map, tokens[2].span()), "'a");
    const Group& group = tokens[3].group();
    EXPECT_EQ(spanned(map, group.span), "(y+ 1.5)");
    EXPECT_EQ(spanned(map, group.span_open), "(");
    EXPECT_EQ(spanned(map, group.span_close), ")");
    EXPECT_EQ(spanned(map, group.contents()[1].span()), "+");
    EXPECT_EQ(spanned(map, group.contents()[2].span()), "1.5");
    // Every token of a doc comment carries the comment's span.
    EXPECT_EQ(spanned(map, tokens[4].span()), "/// d");
    const Group& doc = tokens[5].group();
    // The bracket of a doc attribute does not occur in the source, so even its opening delimiter
    // points at the comment.
    EXPECT_EQ(spanned(map, doc.span_open), "/// d");
    for (const TokenTree& tree : doc.contents()) {
        EXPECT_EQ(spanned(map, tree.span()), "/// d");
    }
    EXPECT_EQ(spanned(map, Span::call_site()), "<call site>");
    // The call site located at a token is reported at the token.
    EXPECT_EQ(spanned(map, Span::call_site_at(tokens[0].span())), "x");
    // A call site has no token to be located at, so the result compares equal to the plain call
    // site.
    EXPECT_EQ(Span::call_site_at(Span::call_site()), Span::call_site());
}

// Passing null for the map is allowed, and lexing then succeeds without recording any ranges. The
// source has a group, a lifetime and a doc comment, whose spans are set in different ways when
// there is a map.
TEST(LexSpans, WithoutMapEverySpanIsCallSite) {
    const auto lexed = lex("a (b) 'c /// d\n", nullptr);
    ASSERT_TRUE(lexed.ok());
    for (const TokenTree& tree : lexed.value()) {
        EXPECT_EQ(tree.span(), Span::call_site());
        if (tree.is_group()) {
            EXPECT_EQ(tree.group().span_open, Span::call_site());
            EXPECT_EQ(tree.group().span_close, Span::call_site());
        }
    }
}

// Lexing step by step gives the trees of lexing at once, spans included,
// and a step may start again where its first tree begins.
TEST(LexNext, StepsGiveTheTreesOfLex) {
    // The sources cover doc comments and lifetimes next to each other, a byte order mark with a
    // `#!` line before the first token, an attribute at the very start, and a text with no tokens
    // at all. In the last one the first step must already report the end.
    const std::string sources[] = {
        std::string(kEveryForm) + " /// after\n x 'a /// a\n/// b\n y // end",
        "\xef\xbb\xbf#!/usr/bin/env run\nfn f() {}",
        "#![doc = \"x\"] 'a",
        " \n// nothing\n",
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        SourceMap whole_map(source);
        const auto whole = lex(source, &whole_map);
        ASSERT_TRUE(whole.ok());
        // Each way of lexing gets its own map, since the ranges are recorded in the map that was
        // passed in.
        SourceMap step_map(source);
        TokenStream stepped;
        std::size_t offset = 0;
        while (true) {
            // Only the offset and the map pass from one step to the next; the lexer is handed the
            // full source each time, not the remainder, so offsets stay relative to its beginning.
            auto step = lex_next(source, offset, &step_map);
            ASSERT_TRUE(step.ok()) << step.error().message;
            // A step without trees means the end was reached, and its end must then cover trailing
            // blanks and comments as well.
            if (step.value().trees.empty()) {
                EXPECT_EQ(step.value().end, source.size());
                break;
            }
            // Every step that yields trees has to move forward, otherwise this loop would not
            // finish.
            EXPECT_GT(step.value().end, offset);
            offset = step.value().end;
            // From where its first tree begins, the step is the same again.
            const std::size_t begin = step_map.range(step.value().trees[0].span())->begin;
            // Null keeps this repeated step out of step_map. Its trees therefore have call site
            // spans, and only the dump and the end are compared.
            const auto resumed = lex_next(source, begin, nullptr);
            ASSERT_TRUE(resumed.ok());
            std::string trees;
            std::string again;
            dump(step.value().trees, trees);
            dump(resumed.value().trees, again);
            EXPECT_EQ(again, trees);
            EXPECT_EQ(resumed.value().end, step.value().end);
            stepped.extend(step.value().trees);
        }
        std::string expected;
        std::string actual;
        dump(whole.value(), expected);
        dump(stepped, actual);
        EXPECT_EQ(actual, expected);
        // Equal sizes are required before the loop indexes both streams with one counter.
        ASSERT_EQ(stepped.size(), whole.value().size());
        for (std::size_t i = 0; i < stepped.size(); ++i) {
            // The two streams have spans from different maps, so the comparison is on the text
            // they cover and not on the span values.
            const std::string covered = spanned(whole_map, whole.value()[i].span());
            EXPECT_EQ(spanned(step_map, stepped[i].span()), covered);
        }
    }
}

// A step fails as lexing at once fails, at the same place: a fault in the
// UTF-8 of the source at the first step, wherever it is.
TEST(LexNext, StepsFailAsLexFails) {
    // The faults are a stray closing delimiter, a group that is never closed, a byte that is not
    // UTF-8 and a number without digits after a lifetime. The first and last come after tokens
    // that lex well, so stepping has to get past those.
    for (const std::string_view source : {"a b ) c", "a (b [c] d", "a b \xff", "a 'b 0x"}) {
        SCOPED_TRACE(source);
        const auto whole = lex(source, nullptr);
        ASSERT_FALSE(whole.ok());
        std::size_t offset = 0;
        std::size_t steps = 0;
        // Left either by the expected error or by the ASSERT below, which stops the test if the
        // steps reach the end of the source without one.
        while (true) {
            const auto step = lex_next(source, offset, nullptr);
            ++steps;
            if (!step.ok()) {
                EXPECT_EQ(step.error().message, whole.error().message);
                EXPECT_EQ(step.error().offset, whole.error().offset);
                break;
            }
            ASSERT_FALSE(step.value().trees.empty()) << "ended without the error";
            offset = step.value().end;
        }
        // Picks out the source with the invalid byte. The `a` before it would lex on its own, so a
        // count of 1 shows that the encoding of the whole source is checked before the first token
        // is given out.
        if (source.ends_with('\xff')) {
            EXPECT_EQ(steps, 1u);
        }
    }
}

TEST(SourceMap, LineColumnAndLineText) {
    const SourceMap map("ab\r\néx\n\nlast");
    struct Case {
        std::size_t offset;
        std::size_t line;
        std::size_t column;
        std::string_view text;
    };
    const std::vector<Case> cases = {
        {.offset = 0, .line = 1, .column = 1, .text = "ab"},
        {.offset = 3, .line = 1, .column = 4, .text = "ab"},
        {.offset = 4, .line = 2, .column = 1, .text = "éx"},
        {.offset = 6, .line = 2, .column = 2, .text = "éx"},
        {.offset = 8, .line = 3, .column = 1, .text = ""},
        {.offset = 12, .line = 4, .column = 4, .text = "last"},
        {.offset = 13, .line = 4, .column = 5, .text = "last"},
    };
    for (const Case& c : cases) {
        const auto where = map.line_column(c.offset);
        EXPECT_EQ(where.line, c.line) << c.offset;
        EXPECT_EQ(where.column, c.column) << c.offset;
        EXPECT_EQ(map.line_text(c.offset), c.text) << c.offset;
    }
}

TEST(Literal, StringValue) {
    struct Case {
        std::string_view text;
        // An empty optional means that string_value must refuse the text, which differs from the
        // empty string expected for `""`.
        std::optional<std::string_view> value;
    };
    // Values that contain a null character are built with an explicit length, 8 and 7 bytes, since
    // a view made from a plain literal would stop at the null. Refused texts include other literal
    // kinds, any suffix, bad escapes and anything after the closing quote. In `r##"a"#"##` the
    // inner `"#` is content, because two `#` are needed to close.
    const std::vector<Case> cases = {
        {.text = R"("plain")", .value = "plain"},
        {.text = R"("\n\r\t\\\0\'\"\x7F")", .value = std::string_view("\n\r\t\\\0'\"\x7f", 8)},
        {.text = R"("\u{e9}\u{1F_600}\u{0}")", .value = std::string_view("é\xf0\x9f\x98\x80\0", 7)},
        {.text = "\"a\\\n   \t b\"", .value = "ab"},
        {.text = "\"a\\\r\n  b\"", .value = "ab"},
        {.text = "\"a\r\nb\"", .value = "a\nb"},
        {.text = R"(r"a\n")", .value = "a\\n"},
        {.text = R"(r##"a"#"##)", .value = "a\"#"},
        {.text = "r\"a\r\nb\"", .value = "a\nb"},
        {.text = R"("")", .value = ""},
        {.text = R"("a"suffix)", .value = std::nullopt},
        {.text = R"(r"a"x)", .value = std::nullopt},
        {.text = R"(b"a")", .value = std::nullopt},
        {.text = R"(c"a")", .value = std::nullopt},
        {.text = "'a'", .value = std::nullopt},
        {.text = "1", .value = std::nullopt},
        {.text = R"("\x80")", .value = std::nullopt},
        {.text = R"("\q")", .value = std::nullopt},
        {.text = R"("\u{D800}")", .value = std::nullopt},
        {.text = "\"a\rb\"", .value = std::nullopt},
        {.text = R"("open)", .value = std::nullopt},
        {.text = R"("a"b")", .value = std::nullopt},
        {.text = R"("\")", .value = std::nullopt},
        {.text = R"(r#"a")", .value = std::nullopt},
        {.text = R"(r#"a"#"#)", .value = std::nullopt},
        {.text = "", .value = std::nullopt},
    };
    for (const Case& c : cases) {
        const auto value = string_value(c.text);
        // Must be an ASSERT: the check on value below then vouches for both optionals before they
        // are read.
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) {
            EXPECT_EQ(*value, *c.value) << c.text;
        }
    }
}

// The digits come back in decimal, without underscores or leading zeros, whatever base was
// written. In `0x1f32` the `f32` is part of the number, giving 4096 + 3840 + 48 + 2 = 7986,
// whereas `i` is no hex digit and so `0xffi32` splits into 255 and `i32`. Decimal `1f32` is a
// float and is refused.
TEST(Literal, IntegerParts) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> digits;
        // Rows that leave the suffix out expect none; for refused texts it is not compared.
        std::string_view suffix = "";
    };
    // Kept in a named string because the table holds only views, and a temporary would be gone
    // before the loop reads it. Seventy ones are 2 to the power 70, minus 1, which does not fit in
    // 64 bits, so the conversion cannot go through a built-in integer of that size.
    const std::string seventy_ones = "0b" + std::string(70, '1');
    const std::vector<Case> cases = {
        {.text = "0", .digits = "0"},
        {.text = "007", .digits = "7"},
        {.text = "1_000", .digits = "1000"},
        {.text = "1usize", .digits = "1", .suffix = "usize"},
        {.text = "0x1F_u8", .digits = "31", .suffix = "u8"},
        {.text = "0xffi32", .digits = "255", .suffix = "i32"},
        {.text = "0x1f32", .digits = "7986"},
        {.text = "0o777", .digits = "511"},
        {.text = "0b1010_1010u8", .digits = "170", .suffix = "u8"},
        {.text = "0x_0", .digits = "0"},
        {.text = "0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
         .digits = "340282366920938463463374607431768211455"},
        {.text = seventy_ones, .digits = "1180591620717411303423"},
        {.text = "123456789012345678901234567890", .digits = "123456789012345678901234567890"},
        {.text = "1.0", .digits = std::nullopt},
        {.text = "1e3", .digits = std::nullopt},
        {.text = "1f32", .digits = std::nullopt},
        {.text = "0x", .digits = std::nullopt},
        {.text = "0b12", .digits = std::nullopt},
        {.text = "0o8", .digits = std::nullopt},
        {.text = "\"1\"", .digits = std::nullopt},
        {.text = "x", .digits = std::nullopt},
        {.text = "1u8!", .digits = std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parts = integer_parts(c.text);
        ASSERT_EQ(parts.has_value(), c.digits.has_value()) << c.text;
        if (parts) {
            EXPECT_EQ(parts->digits, *c.digits) << c.text;
            EXPECT_EQ(parts->suffix, c.suffix) << c.text;
        }
    }
}

// The largest accepted value is 4294967295, and one more gives no value instead of wrapping to 0.
// Leading zeros do not count towards the size. Underscores are refused here, while integer_parts
// has already removed them from its digits.
TEST(Literal, ParseU32) {
    struct Case {
        std::string_view digits;
        std::optional<std::uint32_t> value;
    };
    const std::vector<Case> cases = {
        {.digits = "0", .value = 0},
        {.digits = "0004294967295", .value = 4294967295u},
        {.digits = "4294967296", .value = std::nullopt},
        {.digits = "99999999999999999999999", .value = std::nullopt},
        {.digits = "", .value = std::nullopt},
        {.digits = "1_0", .value = std::nullopt},
        {.digits = "-1", .value = std::nullopt},
    };
    for (const Case& c : cases) {
        // Comparing the optionals directly covers both the value and its absence, so no separate
        // check is needed.
        EXPECT_EQ(parse_u32(c.digits), c.value) << c.digits;
    }
}

// The prefix decides before the ending does: `0x1f32` is an integer because its `f32` are hex
// digits, while the same ending on a decimal makes a float. Raw forms share the kind of their
// plain forms.
TEST(Literal, KindsOfLexedLiterals) {
    struct Case {
        std::string_view text;
        LiteralKind kind;
    };
    const std::vector<Case> cases = {
        {.text = "r#\"a\"#", .kind = LiteralKind::Str},
        {.text = "br\"a\"", .kind = LiteralKind::ByteStr},
        {.text = "cr#\"a\"#", .kind = LiteralKind::CStr},
        {.text = "b'a'", .kind = LiteralKind::Byte},
        {.text = "'a'", .kind = LiteralKind::Char},
        {.text = "0x1f32", .kind = LiteralKind::Int},
        {.text = "1f32", .kind = LiteralKind::Float},
        {.text = "1.", .kind = LiteralKind::Float},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(literal_kind(c.text), c.kind) << c.text;
    }
}

TEST(Unescape, EscapeDebugMatchesCompilerDocText) {
    using namespace std::string_view_literals;
    // The sv suffix carries the length, so the null character in the middle does not cut the input
    // short. The printable `é` stays as it is, while the soft hyphen, the combining accent and the
    // zero-width space are written as escapes, as they would be invisible or merge with their
    // neighbour. Single quotes are escaped too, as the doc comment rows of the lexer tests expect.
    EXPECT_EQ(escape_debug("a\"b\\c'\n\r\t\0\x1b\x7f é\u00ad\u0301\u200b"sv),
              "a\\\"b\\\\c\\'\\n\\r\\t\\0\\u{1b}\\u{7f} é\\u{ad}\\u{301}\\u{200b}");
}

}  // namespace
}  // namespace causeway
