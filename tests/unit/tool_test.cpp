// The command line of causeway-expand: its arguments and its colour choice.
// The tool's behaviour on real inputs is in tests/golden/cli.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour.h"
#include "options.h"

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
    const auto command = parse({"--crate", "--item", "A", "--item=b::B", "--color", "never",
                                "root.rs", "-", "--", "--odd.rs"});
    ASSERT_TRUE(command.ok()) << command.error().message;
    const Options& options = command.value().options;
    EXPECT_EQ(command.value().action, Action::Run);
    EXPECT_TRUE(options.crate);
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

}  // namespace
}  // namespace causeway::tool
