// Whether diagnostics are coloured, and the colours rustc gives them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace causeway::tool {

// The `--color` flag: `auto` (or no flag) decides by NO_COLOR and the terminal.
enum class ColourChoice { Auto, Always, Never };

// `always`, `never` or `auto`; anything else is none.
auto parse_colour_choice(std::string_view text) -> std::optional<ColourChoice>;

// The flag decides when given; otherwise colour goes to a terminal unless
// NO_COLOR is set to a non-empty value (`no_color` is its value, when set).
auto use_colour(ColourChoice choice, std::optional<std::string_view> no_color,
                bool stderr_is_terminal) -> bool;

// The parts of a diagnostic that rustc styles.
enum class Style {
    Error,    // `error` and its carets: bold bright red
    Warning,  // `warning` and its carets: bold yellow
    Message,  // the headline message and `help`: bold
    Gutter,   // ` --> `, ` | `, `=` and line numbers: bold bright blue
};

// Paints text in a style, or leaves it plain when colour is off.
class Palette {
public:
    explicit Palette(bool enabled) : enabled_(enabled) {}

    auto paint(Style style, std::string_view text) const -> std::string;

private:
    bool enabled_;
};

}  // namespace causeway::tool
