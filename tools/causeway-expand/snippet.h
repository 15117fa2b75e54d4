// The source line of a diagnostic as rustc shows it: a tab as four spaces,
// a control character as its control picture (U+2400 on), a byte that is not
// UTF-8 and a text direction control as U+FFFD, a zero-width joiner as
// nothing; and a line wider than the window cut to the part around the span,
// with `...` where it is cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace causeway::tool {

// The columns rustc gives a source line and its gutter when it cannot ask a
// terminal.
inline constexpr std::size_t kTerminalWidth = 140;

struct Snippet {
    // The line's text in parts, shown with `...` between each two: an empty
    // first part when the line is cut before the window, two parts around
    // the middle of a span too long to show whole, an empty last part when
    // the line is cut after the window.
    std::vector<std::string> code;
    // The underline: `indent` spaces, then runs of carets, with `...`
    // between the two runs of a span whose middle is cut.
    std::size_t indent = 0;
    std::vector<std::size_t> carets;
};

// The snippet of the line that starts at byte `line_begin` of `text`, with
// bytes [begin, end) underlined up to the line's end (one caret at least),
// in a window of `width` columns. The work is bounded by the window, the
// span and the line's indentation, however long the line: a diagnostic in
// the middle of a megabyte line reads little more than the part it shows.
auto make_snippet(std::string_view text, std::size_t line_begin, std::size_t begin, std::size_t end,
                  std::size_t width) -> Snippet;

}  // namespace causeway::tool
