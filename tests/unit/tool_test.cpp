// The command line of causeway-expand: its arguments and its colour choice;
// the printer fed a few trees at a time; where offsets are and how their
// lines show. The tool's behaviour on real inputs is in tests/golden/cli.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour.h"
#include "input.h"
#include "lex/lexer.h"
#include "options.h"
#include "print.h"
#include "snippet.h"

namespace causeway::tool {
namespace {

// One row of the decision table. `no_color` keeps unset (`nullopt`) apart from set but empty
// (`""`), since the two reach `use_colour` as different values.
struct ColourCase {
    ColourChoice choice;
    std::optional<std::string_view> no_color;
    bool terminal;
    bool coloured;
};

TEST(Tool, TheFlagDecidesColourThenNoColorThenTheTerminal) {
    // The `Always` row has both NO_COLOR and the missing terminal against it, and the `Never` row
    // has a terminal and no NO_COLOR, so each shows the flag overruling everything else.
    const std::vector<ColourCase> cases = {
        {.choice = ColourChoice::Auto,
         .no_color = std::nullopt,
         .terminal = true,
         .coloured = true},
        {.choice = ColourChoice::Auto,
         .no_color = std::nullopt,
         .terminal = false,
         .coloured = false},
        {.choice = ColourChoice::Auto, .no_color = "1", .terminal = true, .coloured = false},
        // An empty NO_COLOR counts as unset.
        {.choice = ColourChoice::Auto, .no_color = "", .terminal = true, .coloured = true},
        {.choice = ColourChoice::Always, .no_color = "1", .terminal = false, .coloured = true},
        {.choice = ColourChoice::Never,
         .no_color = std::nullopt,
         .terminal = true,
         .coloured = false},
    };
    for (const ColourCase& c : cases) {
        EXPECT_EQ(use_colour(c.choice, c.no_color, c.terminal), c.coloured)
            << "choice " << static_cast<int>(c.choice) << ", NO_COLOR "
            << (c.no_color ? std::string(*c.no_color) : "unset") << ", terminal " << c.terminal;
    }
}

TEST(Tool, PaletteLeavesTextPlainWhenColourIsOff) {
    EXPECT_EQ(Palette(false).paint(Style::Error, "error"), "error");
    // The style opens with two sequences, bold and then bright red, and a single reset closes
    // both.
    EXPECT_EQ(Palette(true).paint(Style::Error, "error"), "\x1b[1m\x1b[91merror\x1b[0m");
}

// Taking a vector lets a test write its arguments as a braced list. The views point at string
// literals, so they stay valid after the vector is gone.
auto parse(std::vector<std::string_view> args) -> Expected<Command, UsageError> {
    return parse_args(args);
}

TEST(Tool, ArgumentsGiveOptions) {
    // Covers both spellings of a value, `--item A` and `--item=b::B`, which add up in order. A
    // lone `-` is an input, and `--` ends the options without being kept, so `--odd.rs` after it
    // is an input despite its dashes.
    const auto command = parse({"--crate", "--item", "A", "--item=b::B", "--color", "never",
                                "root.rs", "-", "--", "--odd.rs"});
    // Stops the test on a refusal, before `value()` is read from a result that holds an error.
    ASSERT_TRUE(command.ok()) << command.error().message;
    const Options& options = command.value().options;
    EXPECT_EQ(command.value().action, Action::Run);
    EXPECT_TRUE(options.crate);
    EXPECT_EQ(options.colour, ColourChoice::Never);
    EXPECT_EQ(options.items, (std::vector<std::string>{"A", "b::B"}));
    EXPECT_EQ(options.inputs, (std::vector<std::string>{"root.rs", "-", "--odd.rs"}));

    // `--help` settles the action although an input precedes it and the unknown `--frob` follows
    // it; neither `--help` nor `-V` is refused over the other arguments.
    EXPECT_EQ(parse({"x.rs", "--help", "--frob"}).value().action, Action::Help);
    EXPECT_EQ(parse({"-V"}).value().action, Action::Version);
}

// `message` is compared whole, so rewording a refusal in the parser means changing its row here.
struct RefusalCase {
    std::vector<std::string_view> args;
    std::string_view message;
};

TEST(Tool, BadArgumentsAreRefused) {
    const std::vector<RefusalCase> cases = {
        {.args = {"--frob", "x.rs"}, .message = "unknown option `--frob`"},
        {.args = {"-x", "x.rs"}, .message = "unknown option `-x`"},
        {.args = {"--tokens"}, .message = "no input given"},
        {.args = {"x.rs", "--item"}, .message = "`--item` needs a value"},
        {.args = {"--color=sometimes", "x.rs"},
         .message = "`--color` takes `auto`, `always` or `never`, not `sometimes`"},
        {.args = {"--tokens", "--item", "A", "x.rs"},
         .message = "`--item` chooses items to expand, which `--tokens` does not"},
    };
    for (const RefusalCase& c : cases) {
        const auto command = parse(c.args);
        ASSERT_FALSE(command.ok()) << c.message;
        EXPECT_EQ(command.error().message, c.message);
    }
}

// The layout looks around each top-level tree (attributes, `::`, `->`,
// bodies followed by `else` or an item, commas inside `<...>`), so trees
// pushed one by one, or two at a time, print as the whole stream prints.
TEST(Tool, StreamPrinterPrintsAsPrettyPrint) {
    const std::string_view source = R"rust(
        #![allow(x)] #[derive(Debug)] pub struct S<T: Fn() -> u8, U> where T: Clone, { t: T }
        impl<T> ::core::fmt::Display for S<T> { fn f(&self) -> u8 { if a { 1 } else { 2 } } }
        fn g() -> Vec<u8> { vec![] } 'a: loop {} x.0 . y; a != b, c => d
        if c { 1 } else { 2 } match m {}.len();
    )rust";
    const auto tokens = lex(source, nullptr);
    ASSERT_TRUE(tokens.ok());
    const std::string whole = pretty_print(tokens.value());
    // Steps of one and two put the boundaries between pushes in different places, so a construct
    // that is whole in one push at one step may be split at the other.
    for (const std::size_t step : {1, 2}) {
        StreamPrinter printer;
        std::string text;
        for (std::size_t i = 0; i < tokens.value().size(); i += step) {
            TokenStream some;
            // The second bound matters when the number of trees is odd: the last push at step 2
            // then holds one tree.
            for (std::size_t j = i; j < i + step && j < tokens.value().size(); ++j) {
                some.push_back(tokens.value()[j]);
            }
            printer.push(some);
            // Text is taken after every push and joined, then `finish()` adds what was still held
            // back. Anything lost, repeated or laid out before its follower was known makes the
            // joined text differ from `whole`.
            text += printer.take();
        }
        text += printer.finish();
        EXPECT_EQ(text, whole) << "trees pushed " << step << " at a time";
    }
}

// Locations asked for out of order are those asked for in order.
TEST(Tool, LocateGoesOnOrBack) {
    // Line starts are at 0, 3, 7 and 8. The two bytes at 3 and 4 are one character, so `x` at
    // offset 5 is in column 2, not 3.
    const SourceFile file("f.rs", "ab\n\xc3\xa9x\n\nlast");
    struct Case {
        std::size_t offset;
        Location expected;
    };
    // The offsets fall from 5 to 1, jump on to 11 and 99, then return to 0, all on one `file`, so
    // an answer that depended on the previous call would show. Offset 4 is inside the two-byte
    // character and gives the column after it; 99 is past the 12 bytes and gives the end of the
    // text, column 5 of `last`.
    const Case cases[] = {
        {.offset = 5, .expected = {.line = 2, .column = 2, .line_begin = 3}},
        {.offset = 4, .expected = {.line = 2, .column = 2, .line_begin = 3}},
        {.offset = 3, .expected = {.line = 2, .column = 1, .line_begin = 3}},
        {.offset = 1, .expected = {.line = 1, .column = 2, .line_begin = 0}},
        {.offset = 11, .expected = {.line = 4, .column = 4, .line_begin = 8}},
        {.offset = 99, .expected = {.line = 4, .column = 5, .line_begin = 8}},
        {.offset = 0, .expected = {.line = 1, .column = 1, .line_begin = 0}},
    };
    for (const Case& c : cases) {
        const Location where = file.locate(c.offset);
        EXPECT_EQ(where.line, c.expected.line) << c.offset;
        EXPECT_EQ(where.column, c.expected.column) << c.offset;
        EXPECT_EQ(where.line_begin, c.expected.line_begin) << c.offset;
    }
}

// A snippet as one text: its parts with `...` between them, then its
// underline.
auto shown(const Snippet& snippet) -> std::string {
    std::string out;
    for (std::size_t i = 0; i < snippet.code.size(); ++i) {
        // Only gaps between parts get dots here. Dots at the outer ends of an expected text belong
        // to the snippet's own code and count towards its indent.
        out += (i > 0 ? "..." : "") + snippet.code[i];
    }
    out += "\n" + std::string(snippet.indent, ' ');
    for (std::size_t i = 0; i < snippet.carets.size(); ++i) {
        out += (i > 0 ? "..." : "") + std::string(snippet.carets[i], '^');
    }
    return out;
}

TEST(Tool, SnippetsShowTheirLineAsRustcDoes) {
    struct Case {
        std::string name;
        std::string text;
        std::size_t begin;
        std::size_t end;
        std::string expected;
    };
    // Long enough on both sides that the span at 2000 has text to cut before and after it.
    const std::string x(2000, 'x');
    // In the control character case the tab becomes four spaces, which puts the caret for `A` at
    // indent 4, and the literal is split before `B` because `B` would otherwise be read as another
    // hex digit. The centred case fills the width exactly: 3 + 63 + 4 + 63 + 3 = 136, with its
    // indent at 3 + 63 = 66. The last case gives its first part half the width, 68 characters, and
    // underlines only the 22 `z` of its second part, not the text after the span.
    const Case cases[] = {
        {.name = "a span within a short line",
         .text = "let x = 1;",
         .begin = 4,
         .end = 5,
         .expected = "let x = 1;\n    ^"},
        {.name = "an empty span at the end of the line",
         .text = "ab\ncd",
         .begin = 2,
         .end = 2,
         .expected = "ab\n  ^"},
        {.name = "a span over lines, underlined to the end of its first",
         .text = "ab\r\ncd",
         .begin = 0,
         .end = 6,
         .expected = "ab\n^^"},
        {.name = "tabs, control characters, a lone CR and a byte that is not UTF-8",
         .text = "\tA\x01\x7f\rB\xff",
         .begin = 1,
         .end = 2,
         .expected = "    A\xe2\x90\x81\xe2\x90\xa1\xe2\x90\x8d"
                     "B\xef\xbf\xbd\n    ^"},
        {.name = "a span far into a long line, centred in the window",
         .text = x + "SPAN" + x,
         .begin = 2000,
         .end = 2004,
         .expected = "..." + std::string(63, 'x') + "SPAN" + std::string(63, 'x') + "...\n" +
                     std::string(66, ' ') + "^^^^"},
        {.name = "long indentation trimmed",
         .text = std::string(40, ' ') + "end",
         .begin = 40,
         .end = 43,
         .expected = "..." + std::string(19, ' ') + "end\n" + std::string(22, ' ') + "^^^"},
        {.name = "a span longer than two windows, shown by its two ends",
         .text = "a" + std::string(400, 'z') + "; more text",
         .begin = 0,
         .end = 401,
         .expected = "a" + std::string(67, 'z') + "..." + std::string(22, 'z') + "; m...\n" +
                     std::string(68, '^') + "..." + std::string(22, '^')},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below, as the compared strings alone hardly tell the long
        // ones apart.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(make_snippet(c.text, 0, c.begin, c.end, 136)), c.expected);
    }
}

}  // namespace
}  // namespace causeway::tool
