/*
 * Decides whether diagnostics are coloured and wraps their text in ANSI sequences. The flag's text
 * becomes a choice, which is weighed with NO_COLOR and the terminal into one bool. A `Palette`
 * built on such a bool then paints text or passes it through.
 */
#include "colour.h"

namespace causeway::tool {

namespace {

// The ANSI sequences of rustc's styles on Unix terminals.
auto escape_of(Style style) -> std::string_view {
    switch (style) {
        case Style::Error:
            return "\x1b[1m\x1b[91m";
        case Style::Warning:
            return "\x1b[1m\x1b[33m";
        case Style::Message:
            return "\x1b[1m";
        case Style::Gutter:
            return "\x1b[1m\x1b[94m";
    }
    return "";
}

constexpr std::string_view kReset = "\x1b[0m";

}  // namespace

auto parse_colour_choice(std::string_view text) -> std::optional<ColourChoice> {
    if (text == "auto") {
        return ColourChoice::Auto;
    }
    if (text == "always") {
        return ColourChoice::Always;
    }
    if (text == "never") {
        return ColourChoice::Never;
    }
    return std::nullopt;
}

auto use_colour(ColourChoice choice, std::optional<std::string_view> no_color,
                bool stderr_is_terminal) -> bool {
    switch (choice) {
        case ColourChoice::Always:
            return true;
        case ColourChoice::Never:
            return false;
        case ColourChoice::Auto:
            break;
    }
    // NO_COLOR set but empty does not count (no-color.org).
    const bool no_color_set = no_color && !no_color->empty();
    return stderr_is_terminal && !no_color_set;
}

auto Palette::paint(Style style, std::string_view text) const -> std::string {
    // Empty text comes back empty even with colour on, so no bare pair of style and reset is
    // written.
    if (!enabled_ || text.empty()) {
        return std::string(text);
    }
    std::string out(escape_of(style));
    out += text;
    // The reset drops every attribute at once, so painting text that already holds painted parts
    // would lose the outer style after the first of them.
    out += kReset;
    return out;
}

}  // namespace causeway::tool
