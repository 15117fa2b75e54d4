/*
 * Checks how a format string with shorthand placeholders such as {path} or {0} becomes a literal
 * plus explicit named arguments, together with the argument-name finder and the text scanners
 * declared beside that expansion. The expansion tests build a Display from literal text and lexed
 * arguments, let expand_shorthand edit it in place, and then compare literal, argument tokens,
 * flags and field traits. Expected argument text passes through the same lexer and printer as the
 * actual tokens, so the comparison is between tokens and not hand-written spacing. Fields and
 * literals get different spans, which lets a test see where an emitted token took its span from.
 * Each test builds its own records, so the tests do not depend on one another's order.
 */
#include "derive/fmt.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "item_fixture.h"
#include "lex/literal.h"

namespace causeway::derive {
namespace {

using fixture::canonical;
using fixture::lexed;

// A set of the engine's, as the standard set the cases spell.
auto std_set(const SortedSet<String>& names) -> std::set<std::string> {
    // The result is ordered and free of duplicates, so comparisons against it ignore the order in
    // which the names were found.
    std::set<std::string> out;
    for (const String& name : names) {
        out.insert(std_string(name));
    }
    return out;
}

// ----- Named arguments -----

struct NamedCase {
    // The text that follows the format literal, so it normally starts with the comma that
    // separates the two.
    std::string_view args;
    // Being a set, it says which names occur and not how often: ", a = 1, a = 2" expects just a.
    // Raw names keep their prefix, so r#type and type are different entries.
    std::set<std::string> named;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of NamedCase. Without it a failure would show the raw bytes of the struct. The backquotes make
// an empty argument list visible.
void PrintTo(const NamedCase& c, std::ostream* out) {
    *out << '`' << c.args << '`';
}

// The plain TEST further down can use the same suite name because the parameterized tests register
// under the instantiation prefix, as Arguments/ExplicitNamedArgs.
class ExplicitNamedArgs : public testing::TestWithParam<NamedCase> {};

// Runs the public entry point, which may answer through the exact path or the token path. A case
// therefore fixes the result and not the path taken, and both paths have to use up the input.
TEST_P(ExplicitNamedArgs, FindsTopLevelNamesAndConsumesEverything) {
    const NamedCase& c = GetParam();
    const TokenStream tokens = lexed(c.args);
    const TokenBuffer buffer(tokens);
    ParseStream input(buffer.begin());
    // This call advances the stream, so the emptiness check must follow it and look at the same
    // stream object.
    EXPECT_EQ(std_set(explicit_named_args(input).named), c.named);
    EXPECT_TRUE(input.is_empty());
}

// Names count at the top level alone: in "b = f(x, y = 2)" the y sits inside a parenthesis group
// and is not reported, and the braces of if and match hide their contents in the same way. The "a
// == b" case guards against taking the first half of a comparison for the sign that follows an
// argument name.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ExplicitNamedArgs,
    testing::Values(NamedCase{.args = "", .named = {}},
                    NamedCase{.args = ", a = 1, b = f(x, y = 2)", .named = {"a", "b"}},
                    NamedCase{.args = ", a == b", .named = {}},
                    NamedCase{.args = ", x, y = 2,", .named = {"y"}},
                    NamedCase{.args = ", type = 1", .named = {"type"}},
                    NamedCase{.args = ", r#type = 1", .named = {"r#type"}},
                    NamedCase{.args = ", a = x + 1, b = y", .named = {"a", "b"}},
                    NamedCase{.args = ", a = 1, a = 2", .named = {"a"}},
                    NamedCase{.args = ", a = if c { 1 } else { 2 }, b = 3", .named = {"a", "b"}},
                    NamedCase{.args = ", a = match x { A => 1, B => 2 }, b = 3",
                              .named = {"a", "b"}},
                    // The exact path steps over the closure's parameters, so the `b =`
                    // among them is no argument name.
                    NamedCase{.args = ", a = |x, b = 1| x", .named = {"a"}},
                    // A value the exact path cannot step over: the token path still finds
                    // the later name.
                    NamedCase{.args = ", a b, name = v", .named = {"name"}},
                    NamedCase{.args = ", if c, name = v", .named = {"name"}},
                    // Without the leading comma neither path sees a name.
                    NamedCase{.args = "a = 1", .named = {}}));

// Calls the two paths one at a time to show where they differ. The exact path fails outright when
// the first token is no comma. The token path still succeeds, but a has no comma before it, so b
// is the one name found.
TEST(ExplicitNamedArgs, ExactPathNeedsTheLeadingComma) {
    const TokenStream tokens = lexed("a = 1, b = 2");
    const TokenBuffer buffer(tokens);
    ParseStream exact(buffer.begin());
    EXPECT_FALSE(try_explicit_named_args(exact).ok());
    // A fresh stream from the start of the buffer keeps this half independent of how far the
    // failed attempt above had advanced.
    ParseStream fallback(buffer.begin());
    const auto found = fallback_explicit_named_args(fallback);
    // Must be fatal, since the next line reads the value of the result.
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(std_set(found.value().named), (std::set<std::string>{"b"}));
    EXPECT_TRUE(fallback.is_empty());
}

// ----- Scanners -----

TEST(TakeInt, TakesTheLeadingDigits) {
    // take_int returns the digits it took and moves its argument past them, so each call is
    // followed by a check of both halves. The result is text and not a number, which is why the
    // leading zero of "0123" survives.
    Str rest = "0123:x}";
    EXPECT_EQ(take_int(rest), "0123");
    EXPECT_EQ(rest, ":x}");
    // No closing character follows here, so the scan has to stop at the end of the text and leave
    // it empty.
    rest = "42";
    EXPECT_EQ(take_int(rest), "42");
    EXPECT_EQ(rest, "");
}

// The scanner does not validate what follows a raw prefix: "r#}" yields a bare "r#" and "r#1}"
// yields "r#1". Rejecting such names is left to the expansion, whose
// UnusableRawNamesAreLeftForTheMacro case relies on seeing them.
TEST(TakeIdent, TakesIdentifierTextWithARawPrefix) {
    struct Case {
        std::string_view text;
        std::string_view ident;
        std::string_view rest;
    };
    // The scanner has to judge whole characters and not bytes: c3 a9 is a letter and is taken,
    // while c2 85 is whitespace and ends the name, though both start with a byte above 7f. When
    // adding cases, note that a C++ hex escape swallows every hex digit after it, so a letter from
    // a to f must not directly follow one.
    for (const Case& c : {
             Case{.text = "path}", .ident = "path", .rest = "}"},
             Case{.text = "a_1:?}", .ident = "a_1", .rest = ":?}"},
             Case{.text = "r#type}", .ident = "r#type", .rest = "}"},
             Case{.text = "r#}", .ident = "r#", .rest = "}"},
             Case{.text = "r#1}", .ident = "r#1", .rest = "}"},
             // Non-ASCII letters are identifier text; non-ASCII whitespace
             // (U+0085) is not.
             Case{.text = "h\xc3\xa9}", .ident = "h\xc3\xa9", .rest = "}"},
             Case{.text = "\xc3\xa9t\xc3\xa9:?}", .ident = "\xc3\xa9t\xc3\xa9", .rest = ":?}"},
             Case{.text = "x\xc2\x85}", .ident = "x", .rest = "\xc2\x85}"},
             Case{.text = "_", .ident = "_", .rest = ""},
         }) {
        // Copied for each case because take_ident moves its argument forward, while c.text is
        // still needed for the failure message.
        Str rest = c.text;
        EXPECT_EQ(take_ident(rest), c.ident) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

// ----- Shorthand expansion -----

constexpr Span kLiteralSpan{7};
// Differs from kLiteralSpan on purpose of the span checks: a token that copied its span from the
// field would carry 3 instead of 7.
constexpr Span kFieldSpan{3};

// The place in the returned list is the position that expected traits refer to: for {"path",
// "code"}, a trait on code is recorded under 1. The index stays 0 throughout because a named
// member is found by its name. The parsed and ty pointers are null, so these fields suit only code
// that does not read through them.
auto named_fields(std::initializer_list<std::string_view> names) -> Vec<Field> {
    Vec<Field> fields;
    for (const std::string_view name : names) {
        fields.push_back(Field{
            .parsed = nullptr,
            .attrs = Attrs{},
            .member = Member{.named = make_ident(name, kFieldSpan), .index = 0, .span = kFieldSpan},
            .ty = nullptr,
            .mentions_type_param = false,
        });
    }
    return fields;
}

// Members have no name, and index equals the place in the list, so a count of 2 gives the fields
// that {0} and {1} refer to and leaves {2} without a field.
auto tuple_fields(std::uint32_t count) -> Vec<Field> {
    Vec<Field> fields;
    for (std::uint32_t i = 0; i < count; ++i) {
        fields.push_back(Field{
            .parsed = nullptr,
            .attrs = Attrs{},
            .member = Member{.named = None, .index = i, .span = kFieldSpan},
            .ty = nullptr,
            .mentions_type_param = false,
        });
    }
    return fields;
}

// `literal` is the format string as written in source; `args` the argument
// tokens after it.
auto display_of(std::string_view literal, std::string_view args, bool uses_format_macro = false)
    -> Display {
    // The literal text includes its quotes, which is why callers wrap it twice, as in R"("{x}")".
    // Both flags start false and the traits start empty, so a later true or a recorded trait must
    // come from the expansion.
    return Display{
        .attribute = nullptr,
        .fmt = Literal{.text = Text(Str(literal)), .span = kLiteralSpan},
        .args = lexed(args),
        .uses_format_macro = uses_format_macro,
        .calls_as_display = false,
        .field_traits = {},
    };
}

using Traits = std::set<std::pair<std::size_t, Trait>>;
using fixture::trait_pairs;

// The defaults describe a format string that contains a brace but needs no new argument. A case
// spells out just what differs from that.
struct ShorthandCase {
    std::string_view name;
    Vec<Field> fields;
    std::string_view literal;
    std::string_view args = "";
    // The rewritten literal's value.
    std::string_view text;
    // The whole argument list after expansion, the user's own arguments included, and not merely
    // the part that was added.
    std::string_view expanded_args = "";
    bool calls_as_display = false;
    // Pairs of a position in fields and the trait that field must implement. Names that match no
    // field leave no entry.
    Traits traits = {};
    // True by default although display_of starts the flag at false, so a case that omits it still
    // demands that the expansion set it. Any brace is enough, even the escaped pair in "{{";
    // "100%" has none and keeps false.
    bool uses_format_macro = true;
};

void PrintTo(const ShorthandCase& c, std::ostream* out) {
    *out << c.name;
}

class ExpandShorthand : public testing::TestWithParam<ShorthandCase> {};

// Compares the decoded value of the rewritten literal and not its source spelling, so a case need
// not know how the expansion escapes characters.
TEST_P(ExpandShorthand, RewritesPlaceholders) {
    const ShorthandCase& c = GetParam();
    Display display = display_of(c.literal, c.args);
    expand_shorthand(display, c.fields);
    const Option<String> value = string_value(display.fmt.text);
    // Fatal, because the next line dereferences the value.
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, c.text);
    // The output is an ordinary quoted literal even when the source was a raw one such as
    // r#"..."#.
    EXPECT_TRUE(display.fmt.text.view().starts_with('"')) << display.fmt.text.view();
    EXPECT_EQ(display.fmt.span, kLiteralSpan);
    EXPECT_EQ(to_string(display.args), canonical(c.expanded_args));
    EXPECT_EQ(display.calls_as_display, c.calls_as_display);
    EXPECT_EQ(trait_pairs(display.field_traits), c.traits);
    EXPECT_EQ(display.uses_format_macro, c.uses_format_macro);
}

// A field without a spec is passed through as_display() and recorded as Display; with a spec it is
// passed as it is. So {path} adds "path = path.as_display()" while {code:#x} adds "code = code"
// with LowerHex. In {v:w$} the spec alone suppresses the call, though the trait is still Display,
// and w gets neither argument nor trait. A repeated placeholder adds one argument, a name the user
// already bound adds none but still records its trait, and {01} becomes {_1}, the same field as
// {1}.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, ExpandShorthand,
    testing::Values(
        ShorthandCase{
            .name = "NamedFieldsWithAndWithoutSpec",
            .fields = named_fields({"path", "code"}),
            .literal = R"("failed to open {path}: code {code:#x}")",
            .text = "failed to open {path}: code {code:#x}",
            .expanded_args = ", path = path.as_display(), code = code",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}, {1, Trait::LowerHex}},
        },
        ShorthandCase{
            .name = "TupleFieldsBecomeLocals",
            .fields = tuple_fields(2),
            .literal = R"("{0} at {1:?}, again {0}")",
            .text = "{_0} at {_1:?}, again {_0}",
            .expanded_args = ", _0 = _0.as_display(), _1 = _1",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}, {1, Trait::Debug}},
        },
        ShorthandCase{
            .name = "LeadingZerosNameTheSameField",
            .fields = tuple_fields(2),
            .literal = R"("{01}")",
            .text = "{_1}",
            .expanded_args = ", _1 = _1.as_display()",
            .calls_as_display = true,
            .traits = {{1, Trait::Display}},
        },
        ShorthandCase{
            .name = "RawFieldName",
            .fields = named_fields({"r#type"}),
            .literal = R"("bad {r#type}")",
            .text = "bad {r_type}",
            .expanded_args = ", r_type = r#type.as_display()",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}},
        },
        ShorthandCase{
            .name = "UserNamedArgumentWins",
            .fields = named_fields({"code"}),
            .literal = R"("{code} {detail}")",
            .args = ", detail = lookup(code)",
            .text = "{code} {detail}",
            .expanded_args = ", detail = lookup(code), code = code.as_display()",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}},
        },
        ShorthandCase{
            .name = "FieldBoundByTheUserStillRecordsItsTrait",
            .fields = named_fields({"code"}),
            .literal = R"("{code}")",
            .args = ", code = 7",
            .text = "{code}",
            .expanded_args = ", code = 7",
            .traits = {{0, Trait::Display}},
        },
        ShorthandCase{
            .name = "PositionThatIsNoField",
            .fields = named_fields({"code"}),
            .literal = R"("{0} and {code}")",
            .args = ", x",
            .text = "{0} and {code}",
            .expanded_args = ", x, code = code.as_display()",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}},
        },
        ShorthandCase{
            .name = "PositionBeyondTheTupleFields",
            .fields = tuple_fields(2),
            .literal = R"("{2}")",
            .args = ", x",
            .text = "{2}",
            .expanded_args = ", x",
        },
        ShorthandCase{
            .name = "TrailingCommaIsNotDoubled",
            .fields = named_fields({"a", "b"}),
            .literal = R"("{a} {} {b}")",
            .args = ", y,",
            .text = "{a} {} {b}",
            .expanded_args = ", y, a = a.as_display(), b = b.as_display()",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}, {1, Trait::Display}},
        },
        ShorthandCase{
            .name = "NameThatIsNoField",
            .fields = named_fields({"code"}),
            .literal = R"("{LIMIT} {LIMIT:?}")",
            .text = "{LIMIT} {LIMIT:?}",
            .expanded_args = ", LIMIT = LIMIT",
        },
        ShorthandCase{
            .name = "WidthArgumentIsNotRewritten",
            .fields = named_fields({"v", "w"}),
            .literal = R"("{v:w$}")",
            .text = "{v:w$}",
            .expanded_args = ", v = v",
            .traits = {{0, Trait::Display}},
        },
        ShorthandCase{
            .name = "EscapedBraces",
            .fields = named_fields({"x", "raw"}),
            .literal = R"("{{raw}} {x}")",
            .text = "{{raw}} {x}",
            .expanded_args = ", x = x.as_display()",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}},
        },
        ShorthandCase{
            .name = "EscapedOpenBraceAlone",
            .fields = {},
            .literal = R"("{{")",
            .text = "{{",
        },
        ShorthandCase{
            .name = "PlaceholdersWithoutAName",
            .fields = named_fields({"x"}),
            .literal = R"("{} {:?} {:>5} { x}")",
            .text = "{} {:?} {:>5} { x}",
        },
        ShorthandCase{
            .name = "NoBraceLeavesTheMacroFlag",
            .fields = named_fields({"x"}),
            .literal = R"("100%")",
            .text = "100%",
            .uses_format_macro = false,
        },
        ShorthandCase{
            .name = "EscapedBraceInTheSource",
            .fields = named_fields({"x"}),
            .literal = R"("\u{7b}x}")",
            .text = "{x}",
            .expanded_args = ", x = x.as_display()",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}},
        },
        ShorthandCase{
            .name = "RawSourceLiteralBecomesPlain",
            .fields = named_fields({"x"}),
            .literal = R"(r#"{x} "q""#)",
            .text = R"({x} "q")",
            .expanded_args = ", x = x.as_display()",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}},
        },
        ShorthandCase{
            .name = "UnusableRawNamesAreLeftForTheMacro",
            .fields = named_fields({"x"}),
            .literal = R"("{r#self} {r#} {r#1} {r#_} {x}")",
            .text = "{r#self} {r#} {r#1} {r#_} {x}",
            .expanded_args = ", x = x.as_display()",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}},
        },
        ShorthandCase{
            // A non-ASCII name is rewritten when it names a field and left for
            // the macro, which checks it, when it does not.
            .name = "NonAsciiNames",
            .fields = named_fields({"größe", "été"}),
            .literal = R"("{größe} {été:?} {x😀} {gr}")",
            .text = "{größe} {été:?} {x😀} {gr}",
            .expanded_args = ", größe = größe.as_display(), été = été, gr = gr",
            .calls_as_display = true,
            .traits = {{0, Trait::Display}, {1, Trait::Debug}},
        },
        ShorthandCase{
            .name = "KeywordNames",
            .fields = {},
            .literal = R"("{self} {r#type}")",
            .text = "{self} {r_type}",
            .expanded_args = ", self = self, r_type = r#type",
        }),
    [](const testing::TestParamInfo<ShorthandCase>& info) { return std::string(info.param.name); });

// Format strings this expansion cannot follow keep the record as it was,
// apart from the macro flag, so that the formatting macro reports them.
TEST(ExpandShorthand, EarlyStopLeavesTheRecordUnchanged) {
    struct Case {
        std::string_view literal;
        bool uses_format_macro;
    };
    // Each literal starts with a valid {x}, so the failure comes after work has already been done
    // and any half-finished result would show. The number 99999999999 is larger than 4294967295,
    // the highest 32-bit value, and \q is no Rust escape.
    for (const Case& c : {
             Case{.literal = R"("{x} {")", .uses_format_macro = true},
             Case{.literal = R"("{x} {99999999999}")", .uses_format_macro = true},
             Case{.literal = R"("{x} {x:?")", .uses_format_macro = true},
             // A literal whose value cannot be decoded is not touched at all.
             Case{.literal = R"("{x} \q")", .uses_format_macro = false},
         }) {
        Display display = display_of(c.literal, ", y");
        // No case could produce this entry, since the one field has position 0 and no spec asks
        // for octal. Its survival shows that an early stop neither clears nor replaces the traits.
        display.field_traits = {{5, Trait::Octal}};
        expand_shorthand(display, named_fields({"x"}));
        // Compares source text, quotes included, so even re-encoding the literal to an equal value
        // would fail.
        EXPECT_EQ(display.fmt.text, c.literal);
        EXPECT_EQ(to_string(display.args), canonical(", y")) << c.literal;
        EXPECT_FALSE(display.calls_as_display) << c.literal;
        EXPECT_EQ(trait_pairs(display.field_traits), (Traits{{5, Trait::Octal}})) << c.literal;
        EXPECT_EQ(display.uses_format_macro, c.uses_format_macro) << c.literal;
    }
}

// The last character of the spec decides: "x?" is Debug in spite of its x, "08X" is UpperHex, and
// ">8" or an empty spec falls back to Display. The names value and code end in e, so a scan that
// looked past the missing spec into the name would wrongly report LowerExp.
TEST(ExpandShorthand, FormatSpecChoosesTheTrait) {
    struct Case {
        std::string_view placeholder;
        Trait trait;
    };
    for (const Case& c : {
             Case{.placeholder = "{v:x?}", .trait = Trait::Debug},
             Case{.placeholder = "{v:#x}", .trait = Trait::LowerHex},
             Case{.placeholder = "{v:08X}", .trait = Trait::UpperHex},
             Case{.placeholder = "{v:o}", .trait = Trait::Octal},
             Case{.placeholder = "{v:p}", .trait = Trait::Pointer},
             Case{.placeholder = "{v:#b}", .trait = Trait::Binary},
             Case{.placeholder = "{v:.2e}", .trait = Trait::LowerExp},
             Case{.placeholder = "{v:E}", .trait = Trait::UpperExp},
             Case{.placeholder = "{v:>8}", .trait = Trait::Display},
             Case{.placeholder = "{v:.3}", .trait = Trait::Display},
             Case{.placeholder = "{v:}", .trait = Trait::Display},
             // Without a spec the member's own last letter plays no part.
             Case{.placeholder = "{value}", .trait = Trait::Display},
             Case{.placeholder = "{code}", .trait = Trait::Display},
         }) {
        Display display = display_of("\"" + std::string(c.placeholder) + "\"", "");
        expand_shorthand(display, named_fields({"v", "value", "code"}));
        // Three fields are offered and one is used, so exactly one entry is expected. The check is
        // fatal because the next line reads the first element.
        ASSERT_EQ(display.field_traits.size(), 1u) << c.placeholder;
        EXPECT_EQ(display.field_traits.begin()->trait, c.trait) << c.placeholder;
    }
}

TEST(ExpandShorthand, EmittedTokensCarryTheLiteralSpan) {
    Display display = display_of(R"("{a} {b:?}")", ", x");
    expand_shorthand(display, named_fields({"a", "b"}));
    // Fatal, because the checks below index tokens by position and rely on this exact sequence.
    ASSERT_EQ(to_string(display.args), canonical(", x, a = a.as_display(), b = b"));
    // The user's own tokens keep the call site; every emitted token, the
    // parenthesis group's delimiters included, carries the literal's span.
    std::vector<Span> spans;
    // The user's ", x" lexes to two tokens, so the emitted ones start at index 2.
    for (std::size_t i = 2; i < display.args.size(); ++i) {
        const TokenTree& tree = display.args[i];
        spans.push_back(tree.span());
        // A group carries separate spans for itself and its two delimiters, and each could be
        // wrong alone. The parentheses of as_display() are empty, so there are no inner tokens to
        // visit.
        if (tree.is_group()) {
            spans.push_back(tree.group().span_open);
            spans.push_back(tree.group().span_close);
        }
    }
    EXPECT_EQ(display.args[0].span(), Span::call_site());
    EXPECT_EQ(display.args[1].span(), Span::call_site());
    // Building the expected list to the same length reports all mismatches at once. An empty list
    // would pass as well, but the text comparison above has already shown that tokens were
    // emitted.
    EXPECT_EQ(spans, std::vector<Span>(spans.size(), kLiteralSpan));
}

}  // namespace
}  // namespace causeway::derive
