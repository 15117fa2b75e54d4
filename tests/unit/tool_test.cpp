// The command line of causeway-expand: its arguments and its colour choice;
// the printer fed a few trees at a time. The tool's behaviour on real inputs
// is in tests/golden/cli.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour.h"
#include "lex/lexer.h"
#include "options.h"
#include "print.h"

namespace causeway::tool {
namespace {

struct ColourCase {
    ColourChoice choice;
    std::optional<std::string_view> no_color;
    bool terminal;
    bool coloured;
};

TEST(Tool, TheFlagDecidesColourThenNoColorThenTheTerminal) {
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
    EXPECT_EQ(Palette(true).paint(Style::Error, "error"), "\x1b[1m\x1b[91merror\x1b[0m");
}

auto parse(std::vector<std::string_view> args) -> Expected<Command, UsageError> {
    return parse_args(args);
}

TEST(Tool, ArgumentsGiveOptions) {
    const auto command = parse({"--crate", "--item", "A", "--item=b::B", "--no-provide", "--color",
                                "never", "root.rs", "-", "--", "--odd.rs"});
    ASSERT_TRUE(command.ok()) << command.error().message;
    const Options& options = command.value().options;
    EXPECT_EQ(command.value().action, Action::Run);
    EXPECT_TRUE(options.crate);
    EXPECT_FALSE(options.provide);
    EXPECT_EQ(options.colour, ColourChoice::Never);
    EXPECT_EQ(options.items, (std::vector<std::string>{"A", "b::B"}));
    EXPECT_EQ(options.inputs, (std::vector<std::string>{"root.rs", "-", "--odd.rs"}));

    EXPECT_EQ(parse({"x.rs", "--help", "--frob"}).value().action, Action::Help);
    EXPECT_EQ(parse({"-V"}).value().action, Action::Version);
}

struct RefusalCase {
    std::vector<std::string_view> args;
    std::string_view message;
};

TEST(Tool, BadArgumentsAreRefused) {
    const std::vector<RefusalCase> cases = {
        {.args = {"--frob", "x.rs"}, .message = "unknown option `--frob`"},
        {.args = {"-x", "x.rs"}, .message = "unknown option `-x`"},
        {.args = {"--no-provide"}, .message = "no input given"},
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
    for (const std::size_t step : {1, 2}) {
        StreamPrinter printer;
        std::string text;
        for (std::size_t i = 0; i < tokens.value().size(); i += step) {
            TokenStream some;
            for (std::size_t j = i; j < i + step && j < tokens.value().size(); ++j) {
                some.push_back(tokens.value()[j]);
            }
            printer.push(some);
            text += printer.take();
        }
        text += printer.finish();
        EXPECT_EQ(text, whole) << "trees pushed " << step << " at a time";
    }
}

}  // namespace
}  // namespace causeway::tool
