/*
 * Runs scan_expr over Rust expressions given as text, and checks where it stops and what it
 * refuses. The helper scan puts lexed tokens in a buffer, steps over one expression and returns
 * the status together with the text of what is left. Two parameterised suites read tables of
 * cases: one expects success and a given rest, the other expects an error. The last test builds
 * its tokens by hand, to place an invisible group in the stream.
 */
#include "derive/scan_expr.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "item_fixture.h"

namespace causeway::derive {
namespace {

using fixture::lexed;

// What one scan gave, held in strings of its own so that it outlives the buffer the scan read
// from. The message is empty after a success.
struct Outcome {
    bool ok;
    std::string message;
    // The canonical text of what the scan left in the stream.
    std::string rest;
};

auto scan(const TokenStream& tokens) -> Outcome {
    // The buffer is a local next to the stream that reads from it, and both live until the rest
    // has been turned into a string.
    const TokenBuffer buffer(tokens);
    ParseStream input(buffer.begin());
    // The scan moves `input` itself, so the parse_rest further down returns exactly what the scan
    // did not step over.
    const Status status = scan_expr(input);
    const std::string message = status.ok() ? "" : std_string(status.error().message);
    return Outcome{
        .ok = status.ok(), .message = message, .rest = std_string(to_string(input.parse_rest()))};
}

// One accepted expression. A row that leaves `rest` out demands that the scan reach the end of the
// input.
struct ScanCase {
    std::string_view input;
    // What is left after a successful scan: the comma that ends the
    // expression and everything after it.
    std::string_view rest = "";
};

// GoogleTest finds this by argument-dependent lookup and shows the source text in a failure, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* out) {
    *out << '`' << c.input << '`';
}

// Shared by the six tables below, from Operands to Jumps; each adds its rows to the same test
// under its own prefix.
class ScanExprSteps : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanExprSteps, StopsInFrontOfTheEndingComma) {
    const ScanCase& c = GetParam();
    const Outcome outcome = scan(lexed(c.input));
    EXPECT_TRUE(outcome.ok) << outcome.message;
    // The expected rest is lexed and printed again too, so both sides are in canonical spacing and
    // a row may be written as is natural. This also runs after a failed scan, so that the report
    // shows how far it came.
    EXPECT_EQ(outcome.rest, to_string(lexed(c.rest)));
}

// Commas inside a delimited group lie within one tree and cannot end the scan, as in `f(x, y)`.
// Those of `::<u8, u16>` lie at the same level as the expression, and have to be stepped over as
// generic arguments.
INSTANTIATE_TEST_SUITE_P(
    Operands, ScanExprSteps,
    testing::Values(ScanCase{.input = "a + b, c", .rest = ", c"},
                    ScanCase{.input = "a, b, c", .rest = ", b, c"}, ScanCase{.input = "f(x, y)"},
                    ScanCase{.input = "v[i, j], z", .rest = ", z"},
                    ScanCase{.input = "1, 2", .rest = ", 2"}, ScanCase{.input = "-1"},
                    ScanCase{.input = "true && !false"}, ScanCase{.input = "_"},
                    ScanCase{.input = "(a, b).0"}, ScanCase{.input = "[1, 2][0]"},
                    ScanCase{.input = "*x + -y * &z"}, ScanCase{.input = "&mut x"},
                    ScanCase{.input = "&raw const x"},
                    ScanCase{.input = "&raw mut x, y", .rest = ", y"},
                    // A variable named `raw`.
                    ScanCase{.input = "&raw"}, ScanCase{.input = "&raw.len(), y", .rest = ", y"},
                    ScanCase{.input = "#[attr] x"}, ScanCase{.input = "m!(x, y), z", .rest = ", z"},
                    ScanCase{.input = "std::format!(\"{}\", x)"}, ScanCase{.input = "a != b"},
                    ScanCase{.input = "<T as Trait>::f(x), y", .rest = ", y"},
                    ScanCase{.input = "::std::f::<u8, u16>(1)"}, ScanCase{.input = "r#type + 1"},
                    // A raw `match` is a path, not the keyword: the braces are a struct literal.
                    ScanCase{.input = "r#match {}"}, ScanCase{.input = "Foo { a: 1, b: 2 }"},
                    ScanCase{.input = "Foo { a: 1 }, x", .rest = ", x"}));

// After an operand the scan goes on through fields, calls, casts and operators. In `a < b, c > d`
// the `<` is a comparison, so the comma ends the expression; in `x as u8 + 1` the `+` belongs to
// the expression, not to the type.
INSTANTIATE_TEST_SUITE_P(Postfix, ScanExprSteps,
                         testing::Values(ScanCase{.input = "x.await?"}, ScanCase{.input = "x.0"},
                                         ScanCase{.input = "x.0.1"}, ScanCase{.input = "x.r#type"},
                                         ScanCase{.input = "x.method::<u8>(1), y", .rest = ", y"},
                                         ScanCase{.input = "x.method(1).other()"},
                                         ScanCase{.input = "x as u8"},
                                         ScanCase{.input = "x as u8 + 1, y", .rest = ", y"},
                                         ScanCase{.input = "x as &dyn Trait, y", .rest = ", y"},
                                         ScanCase{.input = "a == b"}, ScanCase{.input = "a = b"},
                                         ScanCase{.input = "a <<= b"},
                                         ScanCase{.input = "a || b && c"},
                                         ScanCase{.input = "a < b, c > d", .rest = ", c > d"},
                                         ScanCase{.input = "x?.y?"}));

// Either end of a range may be missing. In `x.., z` the comma must be seen as the end, not as the
// start of an upper bound.
INSTANTIATE_TEST_SUITE_P(Ranges, ScanExprSteps,
                         testing::Values(ScanCase{.input = ".."}, ScanCase{.input = "x.."},
                                         ScanCase{.input = "..=y"},
                                         ScanCase{.input = "x..y, z", .rest = ", z"},
                                         ScanCase{.input = "x.., z", .rest = ", z"},
                                         ScanCase{.input = "..y.len()"},
                                         ScanCase{.input = "x..=y"}));

// Commas between the bars separate parameters, and those in `for<'a, 'b>` separate lifetimes, so
// neither ends the expression. `||` is an empty parameter list here, not an operator. `async move
// { x }` opens like a closure but is a block.
INSTANTIATE_TEST_SUITE_P(
    Closures, ScanExprSteps,
    testing::Values(ScanCase{.input = "|a, b| a + b"},
                    ScanCase{.input = "|a, b| a + b, c", .rest = ", c"}, ScanCase{.input = "|| 1"},
                    ScanCase{.input = "move |x| x"}, ScanCase{.input = "async move { x }"},
                    ScanCase{.input = "async || x"}, ScanCase{.input = "|x| -> u8 { x }"},
                    ScanCase{.input = "|x: &u8| -> u8 { *x }, y", .rest = ", y"},
                    ScanCase{.input = "static move || x"}, ScanCase{.input = "const || x"},
                    ScanCase{.input = "for<'a, 'b> |x: &'a u8| *x"}));

// A block form can be an operand like others: `if c { 1 } + 2` goes on after the brace. In `match
// x { ... }` the brace behind `x` opens the arms, whereas in `Foo { a: 1 }` of the first table it
// opens a struct literal.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ScanExprSteps,
    testing::Values(ScanCase{.input = "if c { 1 } else if d { 2 } else { 3 }, z", .rest = ", z"},
                    ScanCase{.input = "if c { 1 }"}, ScanCase{.input = "if c { 1 } + 2"},
                    ScanCase{.input = "if a { 1 } else if b { 2 }, c", .rest = ", c"},
                    ScanCase{.input = "x + if c { 1 } else { 2 } * 3"},
                    ScanCase{.input = "if let Some(x) = y { x } else { 0 }"},
                    ScanCase{.input = "match x { A => 1, B => 2 }, y", .rest = ", y"},
                    ScanCase{.input = "match x.f() { _ => {} }.g()"},
                    ScanCase{.input = "while i < n { i += 1 }"},
                    ScanCase{.input = "for x in xs { f(x) }, y", .rest = ", y"},
                    ScanCase{.input = "for (a, ref mut b) in xs.iter() {}"},
                    ScanCase{.input = "loop {}"}, ScanCase{.input = "'outer: loop { }"},
                    ScanCase{.input = "unsafe { f() }"}, ScanCase{.input = "const { 1 }"},
                    ScanCase{.input = "{ a; b }.len()"}, ScanCase{.input = "let Some(x) = y"}));

// A jump may stand alone, so the scan must decide whether a value follows. `break 'a x` has a
// label and then a value, while the `'a:` in `return 'a: loop {}` labels the loop that is the
// value.
INSTANTIATE_TEST_SUITE_P(
    Jumps, ScanExprSteps,
    testing::Values(ScanCase{.input = "return"}, ScanCase{.input = "return, x", .rest = ", x"},
                    ScanCase{.input = "return x + 1"}, ScanCase{.input = "break"},
                    ScanCase{.input = "break, x", .rest = ", x"}, ScanCase{.input = "break 'a"},
                    ScanCase{.input = "break 'a x"}, ScanCase{.input = "break {}"},
                    ScanCase{.input = "continue"},
                    ScanCase{.input = "continue 'a, x", .rest = ", x"},
                    ScanCase{.input = "yield x"},
                    // What follows `return` decides whether a value starts
                    // there: `as`, `<=`, `!=`, `*=`, `|=` and `&=` continue
                    // the empty `return` as an operand instead.
                    ScanCase{.input = "return as u8"}, ScanCase{.input = "return <= 1"},
                    ScanCase{.input = "return != 1"}, ScanCase{.input = "return *= 1"},
                    ScanCase{.input = "return |= 1"}, ScanCase{.input = "return &= 1"},
                    ScanCase{.input = "return 'a: loop {}"}, ScanCase{.input = "return <T>::f()"},
                    ScanCase{.input = "return ::f()"}, ScanCase{.input = "return #[a] x"},
                    ScanCase{.input = "return (1)"}));

// One refused expression. A row without a message expects the error of the scanner itself.
struct FailCase {
    std::string_view input;
    // Empty: the syntax parser's own error.
    std::string_view message = "unsupported expression";
};

void PrintTo(const FailCase& c, std::ostream* out) {
    *out << '`' << c.input << '`';
}

class ScanExprRefuses : public testing::TestWithParam<FailCase> {};

TEST_P(ScanExprRefuses, WithAnError) {
    const FailCase& c = GetParam();
    const Outcome outcome = scan(lexed(c.input));
    // An assertion, not an expectation: after a success the message would be empty and the checks
    // below would say nothing of use.
    ASSERT_FALSE(outcome.ok);
    if (c.message.empty()) {
        // The wording of the parser's error is left open here; it only has to exist and to differ
        // from the scanner's own.
        EXPECT_NE(outcome.message, "unsupported expression");
        EXPECT_FALSE(outcome.message.empty());
        return;
    }
    EXPECT_EQ(outcome.message, c.message);
}

// A second operand with no operator between, as in `a b`, is refused and not left as the rest:
// only a comma or the end may stop a scan. `x.match` fails on the keyword, while the raw
// `x.r#type` is accepted further up.
INSTANTIATE_TEST_SUITE_P(
    Unsupported, ScanExprRefuses,
    testing::Values(
        // The comma is reached inside the `if`.
        FailCase{.input = "if c, d"}, FailCase{.input = "match {}"}, FailCase{.input = "while x"},
        FailCase{.input = "for x in xs"}, FailCase{.input = "a b"}, FailCase{.input = "x."},
        FailCase{.input = "x.match"},
        // Spaced dots are no range.
        FailCase{.input = "x. .y"}, FailCase{.input = "loop x"}, FailCase{.input = "async x"},
        FailCase{.input = "'a x"}, FailCase{.input = "if c { 1 } else x"},
        FailCase{.input = "if c {} else {} else {}"},
        // An unclosed closure parameter list runs to the end.
        FailCase{.input = "|a, b"},
        // The parser's own errors: no path, no type, no generic arguments.
        FailCase{.input = "", .message = ""}, FailCase{.input = "x as", .message = ""},
        FailCase{.input = "x.f::y", .message = ""}, FailCase{.input = ", x", .message = ""}));

TEST(ScanExpr, StepsOverAnInvisibleGroupAsOneOperand) {
    // `$e + 1` where `$e` arrived as an invisible group holding `a, b`.
    const TokenStream inner = lexed("a, b");
    TokenStream tokens;
    // The stream is one None-delimited group, then `+`, `1`, `,` and `c`. The comma inside the
    // group must not count, so the scan ends at the outer one and leaves `, c`.
    tokens.push_back(make_group(Delimiter::None, inner, Span{}));
    tokens.extend(lexed("+ 1, c"));
    const Outcome outcome = scan(tokens);
    EXPECT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.rest, ", c");
}

}  // namespace
}  // namespace causeway::derive
