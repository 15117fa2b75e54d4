// The helper-attribute reader, the dot shorthand in format arguments and the
// item model, checked on Rust text run through the lexer and the parser.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "derive/ast.h"
#include "derive/attr.h"
#include "derive/type_key.h"
#include "item_fixture.h"
#include "syntax/attr.h"

namespace causeway::derive {
namespace {

using fixture::canonical;
using fixture::Item;
using fixture::lexed;
using fixture::parse_input;
using fixture::Source;

// The tokens that do not stand at their own text, in pre-order, as
// `TEXT@COVERED`; groups are looked into, not listed.
void collect_moved(const Source& source, const TokenStream& tokens, std::string& out) {
    // Groups are skipped as tokens because a group prints with its whole contents; only the leaves
    // inside are compared. The recursion goes down before the next sibling is read, so entries
    // come out in the order the tokens are written, which the expected strings rely on. `out` is
    // shared by every level.
    for (const TokenTree& tree : tokens) {
        if (tree.is_group()) {
            collect_moved(source, tree.group().contents(), out);
            continue;
        }
        const std::string text = std_string(to_string(tree));
        const std::string covered = source.covered(tree.span());
        // A token is in place when its printed form equals the source text under its span.
        // Rewriting `.code` to `code` keeps the name on its own text and lists nothing, while `.0`
        // becomes `_0` over the source text `0` and is listed as `_0@0`.
        if (text == covered) {
            continue;
        }
        // The separator is decided by whether anything has been written so far, not by the
        // position in this stream, so entries from nested groups join the same space-separated
        // line with no leading blank.
        out += out.empty() ? "" : " ";
        out += text + "@" + covered;
    }
}

// An empty result says that each token outside or inside groups, the groups themselves aside, sits
// on its own text. Tables that leave their `moved` column out therefore assert exactly that.
auto moved(const Source& source, const TokenStream& tokens) -> std::string {
    std::string out;
    collect_moved(source, tokens, out);
    return out;
}

// Every group in pre-order.
void collect_groups(const TokenStream& tokens, std::vector<Group>& out) {
    // A group is pushed before its contents are visited, so two streams with the same group
    // structure give lists whose equal indices name corresponding groups. `GroupsKeepTheirSpans`
    // depends on this when it compares the lists index by index.
    for (const TokenTree& tree : tokens) {
        if (tree.is_group()) {
            out.push_back(tree.group());
            collect_groups(tree.group().contents(), out);
        }
    }
}

// The source text of a whole attribute, or "" for none.
auto attribute_text(const Source& source, const syntax::Attribute* attribute) -> std::string {
    // The pointers in `Attrs` are null when no such attribute was recorded. Mapping that to ""
    // lets the tables state absence with an omitted column.
    if (attribute == nullptr) {
        return "";
    }
    // The text runs from the first token of the attribute to its last, so it includes the `#` and
    // the brackets: a recorded marker reads `#[source]`, not `source`.
    return source.covered(first_span(attribute->tokens), last_span(attribute->tokens));
}

// A refused input: the message, the source text the error covers, and
// where the error starts when that text occurs more than once.
struct ErrorCase {
    // `text` is the whole input and `covered` the exact text under the error's span. `at` is a
    // longer stretch of the input that begins where the error begins. In `#[source] #[source]
    // #[allow(x)]`, searching for `#[source]` finds offset 0, while `#[source] #[allow` first
    // matches at offset 10, the second copy.
    std::string_view text;
    std::string_view message;
    std::string_view covered;
    std::string_view at = "";
};

// `refuse` reads a Source and gives its error, or nothing when it accepts it.
template <class Refuse>
void expect_errors(const std::vector<ErrorCase>& cases, Refuse refuse) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Source source(c.text);
        const std::optional<Error> error = refuse(source);
        // An accepted input is recorded as a failure and skipped, since the checks below
        // dereference the error. Going on with `continue` rather than an assertion that returns
        // lets the remaining cases still run.
        if (!error) {
            ADD_FAILURE() << "accepted";
            continue;
        }
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(source.covered(*error), c.covered);
        // `find` yields the first occurrence, so the start is checked against the right copy only
        // if `covered`, or `at` when given, does not occur earlier in the text. A new case whose
        // covered text repeats needs an `at`.
        EXPECT_EQ(source.offset(error->start), source.text.find(c.at.empty() ? c.covered : c.at));
    }
}

// ----- The dot shorthand -----

auto rewrite(const Source& source) -> Result<TokenStream> {
    // The texts passed in begin with a comma, as arguments do after a format literal. That comma
    // is what opens the first expression: `, .code` is rewritten, while a dot directly after a
    // literal is left alone.
    ParseStream input = source.stream();
    auto out = rewrite_dot_shorthand(input, false);
    // A successful rewrite must have consumed the whole stream, otherwise a result cut short could
    // pass for a complete one. After an error the position of the input is left unchecked.
    EXPECT_TRUE(!out.ok() || input.is_empty());
    return out;
}

// Each case is checked twice: by the tokens that come out and by the source text they point at.
// The second check matters for `.0.1`, where one float token becomes three tokens, `_0`, `.` and
// `1`, and all of them keep the span of `0.1`. The largest index accepted is 4294967295, the
// maximum of an unsigned 32-bit integer.
TEST(DotShorthand, RewritesAtExpressionStartsOnly) {
    const struct {
        std::string_view args;
        // Compared token by token, spacing free (a dropped dot leaves the
        // punctuation before it joint).
        std::string_view expected;
        // Tokens not at their own text (see `moved`).
        std::string_view moved = "";
    } cases[] = {
        {.args = ", .code", .expected = ", code"},
        {.args = ", .0, .1.len()", .expected = ", _0, _1.len()", .moved = "_0@0 _1@1"},
        // `.0.1` arrives as `.` and the float `0.1`.
        {.args = ", .0.1", .expected = ", _0.1", .moved = "_0@0.1 .@0.1 1@0.1"},
        {.args = ", .1.0.len()", .expected = ", _1.0.len()", .moved = "_1@1.0 .@1.0 0@1.0"},
        {.args = ", .4294967295", .expected = ", _4294967295", .moved = "_4294967295@4294967295"},
        {.args = ", x.y", .expected = ", x.y"},
        {.args = ", f().z", .expected = ", f().z"},
        {.args = ", foo(.bar, &.baz)", .expected = ", foo(bar, &baz)"},
        {.args = ", [.a, .b]", .expected = ", [a, b]"},
        {.args = ", {.a}", .expected = ", {a}"},
        {.args = ", n = .count + 1", .expected = ", n = count + 1"},
        {.args = ", .a - .b", .expected = ", a - b"},
        {.args = ", if .ok { \"yes\" } else { \"no\" }",
         .expected = ", if ok { \"yes\" } else { \"no\" }"},
        {.args = ", match .v { _ => .w }", .expected = ", match v { _ => w }"},
        // Multi-character operators are tested a character at a time.
        {.args = ", a && .b", .expected = ", a && b"},
        {.args = ", a != .b", .expected = ", a != b"},
        // Colons, `?`, `let` and literals do not start an expression.
        {.args = ", S { a: .b }", .expected = ", S { a: .b }"},
        {.args = ", x?.y", .expected = ", x?.y"},
        {.args = ", let .x", .expected = ", let .x"},
        {.args = ", 1 .x", .expected = ", 1 .x"},
        // Only plain identifiers are field names; raw ones count.
        {.args = ", .self", .expected = ", .self"},
        {.args = ", ._", .expected = ", ._"},
        {.args = ", .r#type", .expected = ", r#type"},
        // A float that is not two field indices passes through.
        {.args = ", .1e3", .expected = ", .1e3"},
        {.args = ", .0.1f32", .expected = ", .0.1f32"},
        {.args = ", .0.4294967296", .expected = ", .0.4294967296"},
        // An invisible group is one token: not looked into, and no
        // expression starts after it.
        {.args = ", $[.a]", .expected = ", .a"},
        {.args = ", $[x] .y", .expected = ", x .y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Source source(c.args);
        const auto out = rewrite(source);
        ASSERT_TRUE(out.ok()) << out.error().message;
        // `type_key` reads an invisible group as its contents, so the expected text for `$[.a]`
        // can be written as plain `.a`. The dot surviving there shows that the group was not
        // looked into.
        EXPECT_EQ(type_key(out.value()), type_key(lexed(c.expected)));
        EXPECT_EQ(moved(source, out.value()), c.moved);
    }
    // The dot between two indices stands alone.
    const Source source(", .0.1");
    const auto out = rewrite(source);
    // The four tokens are `,`, `_0`, `.` and `1`, which puts the dot at index 2. Its spacing needs
    // a check of its own because the key comparison in the loop above ignores spacing. The size is
    // asserted first so that the index is in range.
    ASSERT_TRUE(out.ok() && out.value().size() == 4);
    EXPECT_TRUE(out.value()[2].is_punct('.'));
    EXPECT_EQ(out.value()[2].punct().spacing, Spacing::Alone);
}

// The bound is exact: 4294967296 is one more than an unsigned 32-bit integer holds and is the
// first index refused. The `f(x, [.1u32])` case shows that a fault two groups down ends the whole
// rewrite and still covers only the literal, without the dot or the enclosing groups.
TEST(DotShorthand, RefusesBadFieldIndices) {
    expect_errors(
        {
            {.text = ", .0u8", .message = "expected unsuffixed integer", .covered = "0u8"},
            {.text = ", .99999999999",
             .message = "number too large to fit in target type",
             .covered = "99999999999"},
            {.text = ", .4294967296",
             .message = "number too large to fit in target type",
             .covered = "4294967296"},
            {.text = ", f(x, [.1u32])",
             .message = "expected unsuffixed integer",
             .covered = "1u32"},
        },
        [](const Source& source) -> std::optional<Error> {
            const auto out = rewrite(source);
            // The explicit `std::optional<Error>` gives both arms of the conditional a common
            // type. The error is copied into it, so it outlives the local result it came from.
            return out.ok() ? std::nullopt : std::optional<Error>(out.error());
        });
}

// Rebuilt groups keep the delimiter and all three spans of the group they
// replace; an invisible group passes through as the very group.
TEST(DotShorthand, GroupsKeepTheirSpans) {
    // In pre-order the groups are the call's parentheses, the square brackets, the parentheses
    // around `.c`, the braces and the invisible group. That makes five, with the invisible one
    // last at index 4.
    const Source source(", f(.a, [.b, (.c)], {.d}, $[.e])");
    const auto out = rewrite(source);
    ASSERT_TRUE(out.ok()) << out.error().message;
    std::vector<Group> before;
    std::vector<Group> after;
    collect_groups(source.tokens, before);
    collect_groups(out.value(), after);
    // The first assertion fixes the number of groups and the second ties it to the source, so
    // neither the paired indexing in the loop nor the direct use of `after[4]` can run past the
    // end of a list.
    ASSERT_EQ(after.size(), 5u);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].delimiter, before[i].delimiter);
        EXPECT_EQ(after[i].span, before[i].span);
        EXPECT_EQ(after[i].span_open, before[i].span_open);
        EXPECT_EQ(after[i].span_close, before[i].span_close);
    }
    EXPECT_EQ(after[4].delimiter, Delimiter::None);
    // The contents must still hold the dot: had the invisible group been rebuilt like the other
    // four, `.e` would have turned into `e`.
    EXPECT_EQ(to_string(after[4].contents()), canonical(".e"));
}

// ----- Helper attributes -----

// The attributes of a source made only of outer attributes.
auto parse_attributes(const Source& source) -> Vec<syntax::Attribute> {
    ParseStream input = source.stream();
    auto attributes = syntax::parse_outer_attributes(input);
    // Leftover input counts as a failure too. Without that check, a case with a typing mistake
    // after its first attribute would be tested on a shorter list than its text shows.
    if (!attributes.ok() || !input.is_empty()) {
        ADD_FAILURE() << "attributes do not parse: " << source.text;
        return {};
    }
    return std::move(attributes).value();
}

// What `attr::get` records: each marker as the text of its attribute ("" for
// none); for a display, its arguments and its body, both as Rust text.
struct AttrCase {
    // Every column but the input defaults to "", and "" is compared like any other value. A case
    // that names only `attrs` thus asserts that nothing was recorded, which is how the foreign
    // attributes are tested.
    std::string_view attrs;
    std::string_view display = "";
    std::string_view args = "";
    std::string_view body = "";
    std::string_view transparent = "";
    std::string_view source = "";
    std::string_view from = "";
    std::string_view backtrace = "";
    // What `Attrs::span` covers, "" for none.
    std::string_view span = "";
};

// The columns show which facts go together. Arguments after the literal turn the body from
// `write_str` into `::core::write!`, and a lone trailing comma is not an argument, so `"x",` still
// gives `write_str`. After a real argument the comma stays: `"{}", .0,` yields the arguments `,
// _0,`.
TEST(AttrGet, RecordsHelperAttributes) {
    const AttrCase cases[] = {
        {.attrs = "#[error(\"x\")]",
         .display = "#[error(\"x\")]",
         .body = "__formatter.write_str(\"x\")",
         .span = "\"x\""},
        // A lone trailing comma is dropped.
        {.attrs = "#[error(\"x\",)]",
         .display = "#[error(\"x\",)]",
         .body = "__formatter.write_str(\"x\")",
         .span = "\"x\""},
        {.attrs = "#[error(\"code {}\", code)]",
         .display = "#[error(\"code {}\", code)]",
         .args = ", code",
         .body = "::core::write!(__formatter, \"code {}\", code)",
         .span = "\"code {}\""},
        {.attrs = "#[error(\"{}\", .0,)]",
         .display = "#[error(\"{}\", .0,)]",
         .args = ", _0,",
         .body = "::core::write!(__formatter, \"{}\", _0,)",
         .span = "\"{}\""},
        // Right after the literal no expression starts.
        {.attrs = "#[error(\"x\" .y)]",
         .display = "#[error(\"x\" .y)]",
         .args = ".y",
         .body = "::core::write!(__formatter, \"x\" .y)",
         .span = "\"x\""},
        {.attrs = "#[error(r\"raw\")]",
         .display = "#[error(r\"raw\")]",
         .body = "__formatter.write_str(r\"raw\")",
         .span = "r\"raw\""},
        // Brackets and braces read like parentheses.
        {.attrs = "#[error[\"x\"]]",
         .display = "#[error[\"x\"]]",
         .body = "__formatter.write_str(\"x\")",
         .span = "\"x\""},
        {.attrs = "#[error{\"x\"}]",
         .display = "#[error{\"x\"}]",
         .body = "__formatter.write_str(\"x\")",
         .span = "\"x\""},
        // Macro fragments: a `$m:meta` body and a `$l:literal` format string.
        {.attrs = "#[$[error(\"x\")]]",
         .display = "#[$[error(\"x\")]]",
         .body = "__formatter.write_str(\"x\")",
         .span = "\"x\""},
        {.attrs = "#[error($[\"read {}\"], n)]",
         .display = "#[error($[\"read {}\"], n)]",
         .args = ", n",
         .body = "::core::write!(__formatter, \"read {}\", n)",
         .span = "\"read {}\""},
        {.attrs = "#[error(transparent)]",
         .transparent = "#[error(transparent)]",
         .span = "transparent"},
        // Both are recorded; validation refuses the pair. The display
        // stands for the attributes.
        {.attrs = "#[error(transparent)] #[error(\"x\")]",
         .display = "#[error(\"x\")]",
         .body = "__formatter.write_str(\"x\")",
         .transparent = "#[error(transparent)]",
         .span = "\"x\""},
        {.attrs = "#[backtrace] #[source] #[from]",
         .source = "#[source]",
         .from = "#[from]",
         .backtrace = "#[backtrace]"},
        // Only the bare `#[from]` counts; the other forms are foreign.
        {.attrs = "#[from(other)] #[from = \"x\"] #[from[x]] #[from {x}]"},
        {.attrs = "#[from(other)] #[from]", .from = "#[from]"},
        {.attrs = "#[from] #[from(other)]", .from = "#[from]"},
        // Foreign attributes, some of which a misreading would refuse.
        {.attrs = "#[doc = \"x\"] #[allow(dead_code)] #[other(key = \"x\")]"},
        {.attrs = "#[::error] #[my::error] #[r#error] #[error::x(42)]"},
        {.attrs = "#[::source(x)] #[r#from] #[r#from] #[backtrace::x = 1]"},
        {.attrs = "#[doc = \"d\"] #[source] #[allow(x)]", .source = "#[source]"},
    };
    for (const AttrCase& c : cases) {
        SCOPED_TRACE(c.attrs);
        const Source source(c.attrs);
        const Vec<syntax::Attribute> attributes = parse_attributes(source);
        // `attr::get` fills its second argument in place and returns only a status, so each case
        // starts with a fresh `Attrs`; markers left from an earlier case would otherwise show up
        // here. The parsed attributes stay in a local for as long as `attrs`, which refers to
        // attributes by pointer, is read.
        Attrs attrs;
        const Status got = attr::get(attributes, attrs);
        ASSERT_TRUE(got.ok()) << got.error().message;
        EXPECT_EQ(attribute_text(source, attrs.source), c.source);
        EXPECT_EQ(attribute_text(source, attrs.from), c.from);
        EXPECT_EQ(attribute_text(source, attrs.backtrace), c.backtrace);
        EXPECT_EQ(
            attribute_text(source, attrs.transparent ? attrs.transparent->attribute : nullptr),
            c.transparent);
        if (attrs.transparent) {
            // The marker carries two positions: the pointer checked above leads to the whole
            // attribute, while its own span covers just the word `transparent` inside the
            // parentheses.
            EXPECT_EQ(source.covered(attrs.transparent->span), "transparent");
        }
        // The span prefers the display's literal over the `transparent` word, whichever was
        // written first. The `#[source]`, `#[from]` and `#[backtrace]` markers give no span at
        // all, so a list with only those yields "".
        const auto span = attrs.span();
        EXPECT_EQ(span ? source.covered(*span) : "", c.span);
        EXPECT_EQ(attribute_text(source, attrs.display ? attrs.display->attribute : nullptr),
                  c.display);
        if (!attrs.display) {
            continue;
        }
        const Display& display = *attrs.display;
        // The literal's text is kept as written, quotes and raw prefix included: for `r"raw"` it
        // is those six characters, not the value of the string.
        EXPECT_EQ(source.covered(display.fmt.span), display.fmt.text);
        EXPECT_EQ(to_string(display.args), canonical(c.args));
        // Straight after reading, the format macro is called for by arguments alone, and no field
        // traits have been collected. The placeholders inside the literal are not looked at yet;
        // that comes with the expansion against the fields, which the item model tests cover.
        EXPECT_EQ(display.uses_format_macro, !c.args.empty());
        EXPECT_FALSE(display.calls_as_display);
        EXPECT_TRUE(display.field_traits.empty());
        const TokenStream body = value_of(display_tokens(display));
        EXPECT_EQ(to_string(body), canonical(c.body));
    }
}

// The body's own tokens are the call site's; the literal and the arguments
// keep theirs.
TEST(AttrGet, DisplayBodyKeepsTheUsersSpans) {
    const Source source("#[error(\"code {}\", .code)]");
    const Vec<syntax::Attribute> attributes = parse_attributes(source);
    Attrs attrs;
    ASSERT_TRUE(attr::get(attributes, attrs).ok() && attrs.display);
    const TokenStream body = value_of(display_tokens(*attrs.display));
    // The list holds the nine generated tokens of `::core::write!(__formatter,`. The literal, the
    // user's comma and `code` are missing from it because they sit on their own text, and the
    // argument parentheses because groups are not listed.
    EXPECT_EQ(moved(source, body),
              ":@<call site> :@<call site> core@<call site> :@<call site> :@<call site> "
              "write@<call site> !@<call site> __formatter@<call site> ,@<call site>");
}

// The same message answers a number, a byte string, another word, a raw identifier and a nested
// group. An empty argument list gets it behind `unexpected end of input, ` and is spelled out in
// its own case.
constexpr std::string_view kExpectedFormat = "expected string literal or `transparent`";

// The trailing `#[allow(x)]` in the duplicate cases gives the second copy a context the first one
// lacks, so `at` can show that the repeat is blamed. Faults at a delimiter cover that delimiter
// alone: in `#[source[x]]` it is the inner `[` at offset 8, found through `[x` because the
// attribute's own bracket comes first.
TEST(AttrGet, RefusesMalformedAndRepeatedHelpers) {
    expect_errors(
        {
            {.text = "#[source] #[source] #[allow(x)]",
             .message = "duplicate #[source] attribute",
             .covered = "#[source]",
             .at = "#[source] #[allow"},
            {.text = "#[backtrace] #[doc = \"x\"] #[backtrace] #[allow(x)]",
             .message = "duplicate #[backtrace] attribute",
             .covered = "#[backtrace]",
             .at = "#[backtrace] #[allow"},
            {.text = "#[from] #[from] #[allow(x)]",
             .message = "duplicate #[from] attribute",
             .covered = "#[from]",
             .at = "#[from] #[allow"},
            {.text = "#[error(\"a\")] #[error(\"b\")]",
             .message = "only one #[error(...)] attribute is allowed",
             .covered = "#[error(\"b\")]"},
            {.text = "#[error(transparent)] #[error(transparent)] #[allow(x)]",
             .message = "duplicate #[error(transparent)] attribute",
             .covered = "#[error(transparent)]",
             .at = "#[error(transparent)] #[allow"},
            // A second display's arguments are read before it is refused.
            {.text = "#[error(\"a\")] #[error(\"b\", .0u8)]",
             .message = "expected unsuffixed integer",
             .covered = "0u8"},
            {.text = "#[error(\"x\", .99999999999)]",
             .message = "number too large to fit in target type",
             .covered = "99999999999"},
            // Only the first fault is reported.
            {.text = "#[source] #[source] #[from] #[from]",
             .message = "duplicate #[source] attribute",
             .covered = "#[source]",
             .at = "#[source] #[from]"},
            {.text = "#[source(x)]", .message = "unexpected token in attribute", .covered = "("},
            {.text = "#[source[x]]",
             .message = "unexpected token in attribute",
             .covered = "[",
             .at = "[x"},
            {.text = "#[backtrace = x]",
             .message = "unexpected token in attribute",
             .covered = "="},
            {.text = "#[error]",
             .message = "expected attribute arguments in parentheses: #[error(...)]",
             .covered = "error"},
            {.text = "#[error = \"x\"]",
             .message = "expected parentheses: #[error(...)]",
             .covered = "="},
            {.text = "#[error(42)]", .message = kExpectedFormat, .covered = "42"},
            {.text = "#[error(b\"x\")]", .message = kExpectedFormat, .covered = "b\"x\""},
            {.text = "#[error(other)]", .message = kExpectedFormat, .covered = "other"},
            {.text = "#[error(r#transparent)]",
             .message = kExpectedFormat,
             .covered = "r#transparent"},
            {.text = "#[error((\"x\"))]",
             .message = kExpectedFormat,
             .covered = "(",
             .at = "(\"x\")"},
            {.text = "#[error()]",
             .message = "unexpected end of input, expected string literal or `transparent`",
             .covered = ")"},
            {.text = "#[error(transparent, x)]", .message = "unexpected token", .covered = ","},
            {.text = "#[error(transparent x)]", .message = "unexpected token", .covered = "x"},
        },
        [](const Source& source) -> std::optional<Error> {
            const Vec<syntax::Attribute> attributes = parse_attributes(source);
            Attrs attrs;
            const Status got = attr::get(attributes, attrs);
            return got.ok() ? std::nullopt : std::optional<Error>(got.error());
        });
}

// ----- Formatting traits -----

TEST(Trait, OrdersAndPrintsAsTheCorePath) {
    // The rows stand in the order the comparison operator must give. Moving a row breaks the
    // neighbour check below even though the printed paths would still match.
    const std::pair<Trait, std::string_view> traits[] = {
        {Trait::Debug, "Debug"},       {Trait::Display, "Display"},   {Trait::Octal, "Octal"},
        {Trait::LowerHex, "LowerHex"}, {Trait::UpperHex, "UpperHex"}, {Trait::Pointer, "Pointer"},
        {Trait::Binary, "Binary"},     {Trait::LowerExp, "LowerExp"}, {Trait::UpperExp, "UpperExp"},
    };
    for (std::size_t i = 0; i < std::size(traits); ++i) {
        const auto& [trait, name] = traits[i];
        SCOPED_TRACE(name);
        TokenStream tokens;
        to_tokens(trait, tokens);
        EXPECT_EQ(to_string(tokens), canonical("::core::fmt::" + std::string(name)));
        for (const TokenTree& tree : tokens) {
            // The path is generated rather than taken from the user's text, so each of its tokens
            // must carry the call site span.
            EXPECT_EQ(tree.span(), Span::call_site());
        }
        // Each trait is compared with the one before it, from the second row on. Since less-than
        // is transitive, these neighbouring pairs settle the order of the whole table.
        if (i > 0) {
            EXPECT_LT(traits[i - 1].first, trait);
        }
    }
    // Field traits iterate by position, then by trait, and hold each once.
    FieldTraits set;
    // The four insertions come out of order and the first and last are equal, so the expected
    // three entries test the sorting and the removal of duplicates together.
    for (const FieldTrait trait : {FieldTrait{.position = 1, .trait = Trait::Display},
                                   FieldTrait{.position = 0, .trait = Trait::Display},
                                   FieldTrait{.position = 0, .trait = Trait::Debug},
                                   FieldTrait{.position = 1, .trait = Trait::Display}}) {
        set.insert(trait);
    }
    std::vector<std::pair<std::size_t, Trait>> order;
    for (const FieldTrait& trait : set) {
        order.emplace_back(trait.position, trait.trait);
    }
    EXPECT_EQ(order, (std::vector<std::pair<std::size_t, Trait>>{
                         {0, Trait::Debug}, {0, Trait::Display}, {1, Trait::Display}}));
}

// ----- The item model -----

// `name@covered` for each member of a field list.
auto members(const Source& source, const Vec<Field>& fields) -> std::string {
    // A named field is shown by its name and a tuple field by its index, each with the text its
    // member span covers. For a named field that is the name itself; a tuple field has no name to
    // point at and borrows the span of an attribute, or the call site if there is none.
    std::string out;
    for (const Field& field : fields) {
        out += out.empty() ? "" : " ";
        out += field.member.named ? std_string(field.member.named->text)
                                  : std::to_string(field.member.index);
        out += "@" + source.covered(field.member.span);
    }
    return out;
}

// A struct's members, or each variant's as `Name: members`, joined by "; ".
auto members(const Item& item) -> std::string {
    // The struct check decides which accessor may be used, and everything that is not a struct is
    // read as an enum. Callers must have checked `item.model` already, because it is dereferenced
    // here.
    if (item.model->item.as_struct() != nullptr) {
        return members(item, item.as_struct().fields);
    }
    std::string out;
    for (const Variant& variant : item.as_enum().variants) {
        const std::string list = members(item, variant.fields);
        out += out.empty() ? "" : "; ";
        // The colon is written even for a variant without fields, so such a variant stays visible
        // as `D:` in the joined text instead of vanishing.
        out += std_string(variant.ident.text) + ":" + (list.empty() ? "" : " " + list);
    }
    return out;
}

// The variant cases show the order of choice for a tuple field's span: the variant's own
// attribute, then the enum's, then the call site. Under `#[error("e")]`, `A(u8)` gives `0@"e"`,
// while `B` with its own `#[error("b")]` gives `0@"b"` for both of its fields.
TEST(ItemModel, MembersAndTheirSpans) {
    const struct {
        std::string_view item;
        std::string_view members;
    } cases[] = {
        {.item = "struct E;", .members = ""},
        {.item = "struct E {}", .members = ""},
        {.item = "#[error(\"{0}\")] struct E(u8);", .members = "0@\"{0}\""},
        {.item = "#[error(transparent)] struct E(u8);", .members = "0@transparent"},
        {.item = "struct E(u8, u16);", .members = "0@<call site> 1@<call site>"},
        {.item = "#[error(transparent)] #[error(\"x\")] struct E(u8);", .members = "0@\"x\""},
        {.item = "#[error(\"{0}\")] struct E { a: u8, r#type: u8 }",
         .members = "a@a r#type@r#type"},
        {.item = "enum E {}", .members = ""},
        {.item = "#[error(\"e\")] enum E { A(u8), #[error(\"b\")] B(u8, u8), C { x: u8 }, D }",
         .members = "A: 0@\"e\"; B: 0@\"b\" 1@\"b\"; C: x@x; D:"},
        {.item = "#[error(transparent)] enum E { A(u8), #[error(\"b\")] B(u8) }",
         .members = "A: 0@transparent; B: 0@\"b\""},
        {.item = "enum E { A(u8), #[error(transparent)] B(u8) }",
         .members = "A: 0@<call site>; B: 0@transparent"},
        // A variant's own attribute, before inheritance, stands for its fields.
        {.item = "#[error(\"e\")] enum E { #[error(transparent)] A(u8) }",
         .members = "A: 0@transparent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const Item item(c.item);
        ASSERT_TRUE(item.model);
        EXPECT_EQ(members(item), c.members);
    }
}

// What one variant ends up with: where its display and transparent
// attributes start (as context text, "" for none) and the positions its
// display formats.
struct VariantAttrs {
    std::string_view display = "";
    std::string_view transparent = "";
    std::vector<std::size_t> formatted = {};
};

auto attribute_at(const Source& source, const syntax::Attribute* attribute,
                  std::string_view context) -> bool {
    // If either side is absent, the two agree only when both are. An attribute that turns up where
    // the case expects none therefore fails instead of being passed over.
    if (attribute == nullptr || context.empty()) {
        return attribute == nullptr && context.empty();
    }
    // Only the start is compared, and the context tells equal-looking attributes apart:
    // `#[error(transparent)] enum` means the one on the enum and `#[error(transparent)] C` the one
    // on the variant.
    return source.span_is(first_span(attribute->tokens), context);
}

// In the second case the enum's `{x} {1}` is matched anew for each variant. `A` has a field `x` at
// position 0 and no field 1, giving {0}; `B` has a field 1 but no `x`, giving {1}; `C` has no
// fields and gives an empty list. `D` uses its own `{0}` instead of the inherited text.
TEST(ItemModel, VariantsInheritTheEnumsAttributes) {
    const struct {
        std::string_view item;
        std::vector<VariantAttrs> variants;
    } cases[] = {
        {.item = "#[error(\"{0}\")] enum E { A(u8), B(String) }",
         .variants = {{.display = "#[error", .formatted = {0}},
                      {.display = "#[error", .formatted = {0}}}},
        // Each copy is expanded against its own variant's fields.
        {.item = "#[error(\"{x} {1}\")] enum E { A { x: u8 }, B(u8, u8), C, "
                 "#[error(\"{0}\")] D(u8) }",
         .variants = {{.display = "#[error(\"{x}", .formatted = {0}},
                      {.display = "#[error(\"{x}", .formatted = {1}},
                      {.display = "#[error(\"{x}"},
                      {.display = "#[error(\"{0}\")] D", .formatted = {0}}}},
        {.item = "#[error(transparent)] enum E { A(u8), #[error(\"b\")] B(u8), "
                 "#[error(transparent)] C(u8) }",
         .variants = {{.transparent = "#[error(transparent)] enum"},
                      {.display = "#[error(\"b\")]"},
                      {.transparent = "#[error(transparent)] C"}}},
        // The enum's display reaches a variant with its own transparent marker.
        {.item = "#[error(\"e\")] enum E { #[error(transparent)] A(u8) }",
         .variants = {{.display = "#[error(\"e\")]", .transparent = "#[error(transparent)] A"}}},
        // With both on the enum, a variant inherits only the display.
        {.item = "#[error(transparent)] #[error(\"e\")] enum E { A(u8) }",
         .variants = {{.display = "#[error(\"e\")]"}}},
        {.item = "enum E { A, #[error(\"b\")] B }",
         .variants = {{}, {.display = "#[error(\"b\")]"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const Item item(c.item);
        ASSERT_TRUE(item.model);
        const Enum& data = item.as_enum();
        // The enum's own display stays as written.
        if (data.attrs.display) {
            EXPECT_EQ(data.attrs.display->fmt.text, item.covered(data.attrs.display->fmt.span));
            EXPECT_TRUE(data.attrs.display->field_traits.empty());
            EXPECT_FALSE(data.attrs.display->uses_format_macro);
        }
        // Both lists are indexed together below, so a variant too many or too few has to stop the
        // test here.
        ASSERT_EQ(data.variants.size(), c.variants.size());
        for (std::size_t i = 0; i < c.variants.size(); ++i) {
            SCOPED_TRACE(data.variants[i].ident.text.view());
            const Attrs& attrs = data.variants[i].attrs;
            const VariantAttrs& expected = c.variants[i];
            EXPECT_TRUE(attribute_at(item, attrs.display ? attrs.display->attribute : nullptr,
                                     expected.display));
            EXPECT_TRUE(attribute_at(item,
                                     attrs.transparent ? attrs.transparent->attribute : nullptr,
                                     expected.transparent));
            if (attrs.display) {
                std::vector<std::size_t> formatted;
                // The set iterates by position and then by trait, so positions arrive in ascending
                // order, and a field formatted through two traits would be listed twice. The
                // expected lists have to be written the same way.
                for (const auto& [position, trait] : attrs.display->field_traits) {
                    formatted.push_back(position);
                }
                EXPECT_EQ(formatted, expected.formatted);
            }
        }
    }
}

TEST(ItemModel, StructDisplayIsExpandedAgainstItsFields) {
    // The field `b` is at position 1 and `:?` asks for `Debug`, which gives the single pair {1,
    // Debug}. `{0}` adds no pair because the fields here are named. The format macro is now needed
    // although the attribute has no arguments: the placeholders in the literal are enough once it
    // is expanded.
    const Item item("#[error(\"{b:?} {0}\")] struct E { a: u8, b: u8 }");
    ASSERT_TRUE(item.model);
    const Display& display = *item.as_struct().attrs.display;
    EXPECT_EQ(fixture::trait_pairs(display.field_traits),
              (std::set<std::pair<std::size_t, Trait>>{{1, Trait::Debug}}));
    EXPECT_TRUE(display.uses_format_macro);
}

// The first fault met ends the build: item attributes, then each field in
// order; for an enum each variant's attributes before its fields'.
TEST(ItemModel, ReportsTheFirstFaultInReadingOrder) {
    // Most inputs hold two faults, and only the expected one may be reported. In `enum E {
    // A(#[source(x)] u8), #[error] B }` the field of `A` is reached before the attributes of `B`,
    // so variants are finished one at a time rather than all variant attributes being read first.
    expect_errors(
        {
            {.text = "#[error] struct E { #[source(x)] a: u8 }",
             .message = "expected attribute arguments in parentheses: #[error(...)]",
             .covered = "error"},
            {.text = "struct E(#[from] #[from] u8, #[error] u8);",
             .message = "duplicate #[from] attribute",
             .covered = "#[from]",
             .at = "#[from] u8"},
            {.text = "#[error()] enum E { #[error] A }",
             .message = "unexpected end of input, expected string literal or `transparent`",
             .covered = ")"},
            {.text = "enum E { #[error] A(#[source(x)] u8) }",
             .message = "expected attribute arguments in parentheses: #[error(...)]",
             .covered = "error"},
            {.text = "enum E { A(#[source(x)] u8), #[error] B }",
             .message = "unexpected token in attribute",
             .covered = "(",
             .at = "(x)"},
            {.text = "enum E { A { #[backtrace = 1] a: u8 }, B(#[source(x)] u8) }",
             .message = "unexpected token in attribute",
             .covered = "="},
            // A union is refused whole; its attributes are never read.
            {.text = "#[error] union U { #[source(x)] a: u8 }",
             .message = "union as errors are not supported",
             .covered = "#[error] union U { #[source(x)] a: u8 }"},
            {.text = "union U { a: u8 }",
             .message = "union as errors are not supported",
             .covered = "union U { a: u8 }"},
            {.text = "pub union U<T> where T: Copy { a: T }",
             .message = "union as errors are not supported",
             .covered = "pub union U<T> where T: Copy { a: T }"},
        },
        [](const Source& source) -> std::optional<Error> {
            const auto input = parse_input(source);
            // Text that fails to parse yields no error here, which `expect_errors` reports as a
            // failed case. A mistake in a table entry thus cannot pass for the refusal under test.
            if (!input) {
                return std::nullopt;
            }
            const auto built = Input::from_syn(*input);
            return built.ok() ? std::nullopt : std::optional<Error>(built.error());
        });
}

}  // namespace
}  // namespace causeway::derive
