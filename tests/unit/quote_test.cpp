/*
 * Checks how quote and quote_spanned turn a template and its named bindings into a token stream.
 * The helpers at the top build tokens whose spans are small numbers picked by the test, so an
 * interpolated token, which keeps its number, can be told from a template token, which carries the
 * call site or the span passed in. Successful results go through value_of, which reports an error
 * as a test failure, and are then compared as canonical text or token by token. The later tests
 * bind wrongly or use malformed templates, and check the internal error that comes back.
 */
#include "quote/quote.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace causeway {
namespace {

auto ident(std::string_view text, std::uint32_t span) -> Ident {
    return make_ident(text, Span{span});
}

// Builds a stream from trees written inline; a Punct or an Ident converts to a TokenTree in the
// braces. The elements of an initializer_list are const, so each tree is copied into the stream,
// not moved.
auto stream_of(std::initializer_list<TokenTree> trees) -> TokenStream {
    TokenStream out;
    for (const TokenTree& tree : trees) {
        out.push_back(tree);
    }
    return out;
}

// Makes the value bound to a placeholder that a `$( )*` repeats over: one single-token stream for
// each name. Spans count up from first_span, so sequence({"a", "b", "c"}, 1) gives the tokens
// spans 1, 2 and 3.
auto sequence(std::initializer_list<std::string_view> names, std::uint32_t first_span)
    -> Vec<TokenStream> {
    Vec<TokenStream> out;
    std::uint32_t span = first_span;
    for (const std::string_view name : names) {
        out.push_back(stream_of({ident(name, span++)}));
    }
    return out;
}

// Every span in `tokens`, groups' own, open and close spans included, in
// pre-order.
void collect_spans(const TokenStream& tokens, std::vector<std::uint32_t>& out) {
    for (const TokenTree& tree : tokens) {
        out.push_back(tree.span().id);
        // A group adds three spans ahead of those of its contents: the span of the whole and those
        // of the two delimiters. So `(a)` gives four entries and an empty group gives three.
        if (tree.is_group()) {
            out.push_back(tree.group().span_open.id);
            out.push_back(tree.group().span_close.id);
            collect_spans(tree.group().contents(), out);
        }
    }
}

TEST(Quote, InterpolatesTokensStreamsAndOptionals) {
    static const Template kImpl(R"rust(
        impl $GENERICS std::error::Error for $NAME $WHERE {}
    )rust");
    const TokenStream generics = stream_of({
        Punct{.ch = '<', .spacing = Spacing::Alone, .span = Span{3}},
        ident("T", 4),
        Punct{.ch = '>', .spacing = Spacing::Alone, .span = Span{5}},
    });
    // Left without a value: the placeholder must then vanish, so the expected text has nothing
    // between `E` and `{}`.
    const Option<TokenStream> where;
    const TokenStream out =
        value_of(quote(kImpl, {{"GENERICS", generics}, {"NAME", ident("E", 7)}, {"WHERE", where}}));
    EXPECT_EQ(to_string(out), "impl < T > std :: error :: Error for E {}");
    // The template's `::` stays joint, and the interpolated tokens are copied
    // with their own spans.
    ASSERT_TRUE(out[5].is_punct(':'));
    // The indexes used here count `impl` as 0, `< T >` as 1 to 3, `std` as 4, the two colons of
    // the first `::` as 5 and 6, `error` as 7, the second `::` as 8 and 9, `Error` as 10, `for` as
    // 11 and `E` as 12.
    EXPECT_EQ(out[5].punct().spacing, Spacing::Joint);
    EXPECT_EQ(out[1].span(), Span{3});
    EXPECT_EQ(out[12].span(), Span{7});
    EXPECT_EQ(out[0].span(), Span::call_site());
}

TEST(Quote, PunctuationBeforePlaceholderDoesNotGlue) {
    // `&$X` lexes `&` joint to `$`; with `$X` gone the `&` must stand alone,
    // or it would join an interpolated `&` into `&&`.
    static const Template kRef("&$X");
    const TokenStream amp =
        stream_of({Punct{.ch = '&', .spacing = Spacing::Alone, .span = Span{}}});
    const TokenStream out = value_of(quote(kRef, {{"X", amp}}));
    ASSERT_EQ(out.size(), 2u);
    // out[0] is the `&` of the template, the one that was written right against `$`; out[1] is the
    // bound one, which was Alone from the start.
    EXPECT_EQ(out[0].punct().spacing, Spacing::Alone);
}

TEST(Quote, Repetition) {
    struct Case {
        const char* name;
        const char* text;
        // Bound to `$A`. Its length sets how many times the repetition is expanded.
        Vec<TokenStream> first;
        // Bound to `$B` where the row has one; it must be as long as `first`, since the two are
        // walked in step.
        Option<Vec<TokenStream>> second{};
        const char* expected;
    };
    const Case cases[] = {
        {.name = "comma separated",
         .text = "f($($A),*)",
         .first = sequence({"a", "b", "c"}, 1),
         .expected = "f ( a , b , c )"},
        {.name = "no separator",
         .text = "$(let $A;)*",
         .first = sequence({"a", "b"}, 1),
         .expected = "let a ; let b ;"},
        {.name = "semicolon separator",
         .text = "$($A);*",
         .first = sequence({"a", "b"}, 1),
         .expected = "a ; b"},
        {.name = "empty sequence", .text = "[$($A),*]", .first = {}, .expected = "[]"},
        {.name = "two sequences in step",
         .text = "$($A => $B,)*",
         .first = sequence({"a", "b"}, 1),
         .second = sequence({"x", "y"}, 10),
         .expected = "a => x , b => y ,"},
        {.name = "inside nested groups",
         .text = "{ $( ($A [$B]) )* }",
         .first = sequence({"a", "b"}, 1),
         .second = sequence({"x", "y"}, 10),
         .expected = "{ ( a [ x ] ) ( b [ y ] ) }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Template tmpl(c.text);
        // `B` is bound only when the row gives a second sequence, because a binding that the
        // template does not use is itself an error.
        const TokenStream out = value_of(c.second ? quote(tmpl, {{"A", c.first}, {"B", *c.second}})
                                                  : quote(tmpl, {{"A", c.first}}));
        EXPECT_EQ(to_string(out), c.expected);
    }
}

TEST(Quote, PlaceholdersExpandWhereverTheyStand) {
    // After repetitions that expand no element, and more of them than a
    // template usually holds.
    const TokenStream name = stream_of({ident("n", 1)});
    // An empty sequence, for which both repetitions below expand to nothing while the `$NAME`
    // after each must still be replaced.
    const Vec<TokenStream> none;
    const TokenStream after_empty =
        value_of(quote(Template("[$($A),*] $NAME [$($A),*] $NAME"), {{"A", none}, {"NAME", name}}));
    EXPECT_EQ(to_string(after_empty), "[] n [] n");
    std::string many;
    std::string expected;
    // Forty placeholders in a row. The template text may end in a space, as whitespace yields no
    // token, but `expected` is compared character by character, so its space goes in front of each
    // name but the first.
    for (int i = 0; i < 40; ++i) {
        many += "$NAME ";
        expected += i == 0 ? "n" : " n";
    }
    EXPECT_EQ(to_string(value_of(quote(Template(Str(many)), {{"NAME", name}}))), expected);
}

// Only `VARIANT` is a sequence, so it alone sets the count of two; the single stream bound to
// `BODY` is written out again in both rounds. The comma stands inside the parentheses of the
// repetition, so it follows the last element too.
TEST(Quote, SingleBindingInsideRepetitionRepeatsAsIs) {
    static const Template kArms("$($VARIANT => $BODY,)*");
    const TokenStream body = stream_of({ident("unreachable", 9)});
    const TokenStream out =
        value_of(quote(kArms, {{"VARIANT", sequence({"A", "B"}, 1)}, {"BODY", body}}));
    EXPECT_EQ(to_string(out), "A => unreachable , B => unreachable ,");
}

// In the template the comma stands right against `*`, as `&` stood against `$` above, yet the
// comma written between elements has to be Alone. Two elements give three tokens, with no
// separator after the last.
TEST(Quote, SeparatorIsAlonePunctuation) {
    static const Template kList("$($A),*");
    const TokenStream out = value_of(quote(kList, {{"A", sequence({"a", "b"}, 1)}}));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_TRUE(out[1].is_punct(','));
    EXPECT_EQ(out[1].punct().spacing, Spacing::Alone);
}

TEST(Quote, GroupsWithPlaceholdersKeepDelimiters) {
    static const Template kFn("fn f(&self) -> X { $BODY }");
    const TokenStream out = value_of(quote(kFn, {{"BODY", ident("x", 1)}}));
    EXPECT_EQ(to_string(out), "fn f ( & self ) -> X { x }");
    // The brace group is tree 6: `fn`, `f`, the parentheses, `-`, `>` and `X` come before it, as a
    // group counts as one tree and `->` as two.
    ASSERT_TRUE(out[6].is_group());
    EXPECT_EQ(out[6].group().delimiter, Delimiter::Brace);
    EXPECT_EQ(out[6].group().contents()[0].span(), Span{1});
}

TEST(Quote, SpannedRespansTemplateTokensOnly) {
    // The parentheses hold a placeholder and the brackets do not, so both kinds of group are
    // checked for their own, open and close spans.
    static const Template kCall("::core::write!(f, $ARGS) [x]");
    const TokenStream args = stream_of({ident("a", 2)});
    const TokenStream out = value_of(quote_spanned(Span{42}, kCall, {{"ARGS", args}}));
    std::vector<std::uint32_t> spans;
    collect_spans(out, spans);
    // `::core::write!` (7 tokens), the parenthesis group (span, open, close),
    // `f`, `,`, then the interpolated `a`, then the constant bracket group
    // (span, open, close) and its `x`.
    const std::vector<std::uint32_t> expected = {42, 42, 42, 42, 42, 42, 42, 42, 42,
                                                 42, 42, 42, 2,  42, 42, 42, 42};
    // Seventeen spans in all; the single 2, at index 12, is the interpolated `a`, which keeps the
    // span it was bound with.
    EXPECT_EQ(spans, expected);
}

// A template used against its contract is a bug in the engine: the call
// fails with an internal error, which names the template and the fault.
TEST(Quote, ProgrammingErrorsAreInternalErrors) {
    static const Template kOne("$A");
    static const Template kList("$($A),*");
    static const Template kPair("$($A $B)*");
    struct Case {
        const char* name;
        // Filled while the table is built, so all the quotes have already run when the loop
        // starts.
        Result<TokenStream> quoted;
        // A part of the message. It is searched for and not compared whole, because the message
        // also names the template.
        const char* fault;
    };
    Case cases[] = {
        {.name = "missing binding", .quoted = quote(kOne, {}), .fault = "no binding for `$A`"},
        {.name = "unused binding",
         .quoted = quote(kOne, {{"A", ident("a", 1)}, {"B", ident("b", 1)}}),
         .fault = "binding `B` is not used by the template"},
        {.name = "binding given twice",
         .quoted = quote(kOne, {{"A", ident("a", 1)}, {"A", ident("b", 1)}}),
         .fault = "binding `A` is given twice"},
        {.name = "sequence outside a repetition",
         .quoted = quote(kOne, {{"A", sequence({"a"}, 1)}}),
         .fault = "sequence `$A` used outside a repetition"},
        {.name = "repetition without a sequence",
         .quoted = quote(kList, {{"A", ident("a", 1)}}),
         .fault = "repetition names no sequence binding"},
        {.name = "sequences of two lengths",
         .quoted = quote(kPair, {{"A", sequence({"a", "b"}, 1)}, {"B", sequence({"x"}, 1)}}),
         .fault = "sequences of one repetition differ in length at `$B`"},
        {.name = "ends with a dollar",
         .quoted = quote(Template("$"), {}),
         .fault = "ends with `$`"},
        {.name = "lowercase name",
         .quoted = quote(Template("$lower"), {}),
         .fault = "`$` must be followed by an UPPER_CASE name or `(`: lower"},
        {.name = "repetition naming nothing",
         .quoted = quote(Template("$(A)*"), {}),
         .fault = "repetition names no binding"},
        {.name = "repetition without a star",
         .quoted = quote(Template("$($A)+,"), {{"A", sequence({"a"}, 1)}}),
         .fault = "must end with `*` or a separator and `*`"},
        {.name = "repetition at the end",
         .quoted = quote(Template("$($A)"), {{"A", sequence({"a"}, 1)}}),
         .fault = "must end with `*` or a separator and `*`"},
        {.name = "brackets after a dollar",
         .quoted = quote(Template("$[X]*"), {}),
         .fault = "`$` must be followed by an UPPER_CASE name or `(`"},
        {.name = "unterminated string",
         .quoted = quote(Template("\"open"), {}),
         .fault = "does not lex"},
        {.name = "unclosed group", .quoted = quote(Template("f(x"), {}), .fault = "does not lex"},
        {.name = "stray closing delimiter",
         .quoted = quote(Template("x]"), {}),
         .fault = "does not lex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.quoted.ok());
        EXPECT_TRUE(c.quoted.error().internal);
        EXPECT_NE(std_string(c.quoted.error().message).find(c.fault), std::string::npos)
            << c.quoted.error().message;
    }
}

// A failed result bound into a quote fails the quote with the same error.
TEST(Quote, FailedBindingFailsTheQuote) {
    static const Template kOuter("f($INNER)");
    // The inner quote fails because `$X` has no binding. The outer call itself is in order, with
    // `INNER` both used and bound, so the error seen below can only be the inner one.
    const Result<TokenStream> quoted = quote(kOuter, {{"INNER", quote(Template("$X"), {})}});
    ASSERT_FALSE(quoted.ok());
    EXPECT_TRUE(quoted.error().internal);
    // The message names the inner template `$X`, not `f($INNER)`: the error is passed on without a
    // second prefix.
    EXPECT_EQ(quoted.error().message, "template `$X`: no binding for `$X`");
}

// A failure names the template by its first line, however long the template.
TEST(Quote, FailuresNameTheTemplate) {
    static const Template kLong(R"rust(
        impl $NAME for SomeTypeWithAVeryLongName<WithArguments, AndMoreArguments> {}
        fn second_line() {}
    )rust");
    // No binding is given, so the call fails and the message has to name the template. The raw
    // string opens with a line break and indentation, but the name starts at `impl`; it is cut
    // after 60 characters, at `AndM`, and `...` marks the cut.
    const Result<TokenStream> quoted = quote(kLong, {});
    ASSERT_FALSE(quoted.ok());
    EXPECT_EQ(quoted.error().message,
              "template `impl $NAME for SomeTypeWithAVeryLongName<WithArguments, AndM...`:"
              " no binding for `$NAME`");
}

}  // namespace
}  // namespace causeway
