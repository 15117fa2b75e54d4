/*
 * Builds the text of a report as one string and leaves the writing to the caller. A report with a
 * place in a source file starts with the plain message line, then adds location, source and marker
 * lines beneath it. The byte range is forced into the text first, since the location, snippet and
 * markers all derive from it.
 */
#include "diagnostic.h"

#include <algorithm>

#include "snippet.h"

namespace causeway::tool {

auto render_message(Level level, std::string_view message, const Palette& palette) -> std::string {
    const bool error = level == Level::Error;
    std::string out =
        palette.paint(error ? Style::Error : Style::Warning, error ? "error" : "warning");
    out += palette.paint(Style::Message, std::string(": ") + std::string(message));
    out += '\n';
    return out;
}

auto render_diagnostic(const Diagnostic& diagnostic, const Palette& palette) -> std::string {
    const std::string_view text = diagnostic.file.text();
    const std::size_t begin = std::min(diagnostic.range.begin, text.size());
    // Needs `begin` already capped, as clamp requires its low bound not to exceed its high one. A
    // reversed range becomes empty, and one running past the text stops at its end.
    const std::size_t end = std::clamp(diagnostic.range.end, begin, text.size());
    const Location where = diagnostic.file.locate(begin);
    const std::string line_number = std::to_string(where.line);
    const std::string pad(line_number.size(), ' ');
    std::string out = render_message(diagnostic.level, diagnostic.message, palette);
    out += pad + palette.paint(Style::Gutter, "--> ") + diagnostic.file.name() + ":" + line_number +
           ":" + std::to_string(where.column) + "\n";

    // The source line, cut to the window that the gutter leaves, and `^`
    // under the range up to the end of that line.
    const std::string gutter = line_number + " |";
    // The extra 1 is the space printed after the gutter: "120 |" takes 5 columns, so 6 are
    // subtracted.
    const Snippet snippet =
        make_snippet(text, where.line_begin, begin, end, kTerminalWidth - (gutter.size() + 1));
    const std::string ellipsis = palette.paint(Style::Gutter, "...");
    const Style level_style = diagnostic.level == Level::Error ? Style::Error : Style::Warning;
    const std::string empty_gutter = pad + palette.paint(Style::Gutter, " |");
    out += empty_gutter + "\n";
    out += palette.paint(Style::Gutter, gutter) + " ";
    for (std::size_t i = 0; i < snippet.code.size(); ++i) {
        out += (i > 0 ? ellipsis : "") + snippet.code[i];
    }
    out += "\n" + empty_gutter + " " + std::string(snippet.indent, ' ');
    for (std::size_t i = 0; i < snippet.carets.size(); ++i) {
        // Each run of carets is painted separately, so the dots between runs keep the gutter's
        // style.
        out += (i > 0 ? ellipsis : "") +
               palette.paint(level_style, std::string(snippet.carets[i], '^'));
    }
    out += "\n";
    if (!diagnostic.help.empty()) {
        out += empty_gutter + "\n";
        out += pad + palette.paint(Style::Gutter, " =") + " " +
               palette.paint(Style::Message, "help") + ": " + diagnostic.help + "\n";
    }
    out += "\n";
    return out;
}

}  // namespace causeway::tool
