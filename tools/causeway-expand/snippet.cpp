#include "snippet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "lex/unescape.h"

namespace causeway::tool {

namespace {

// The control pictures U+2400 to U+241F, three bytes each, for C0 controls.
constexpr auto kControlPictures = [] {
    std::array<char, 32 * 3> bytes{};
    for (std::size_t c = 0; c < 32; ++c) {
        bytes[3 * c] = '\xe2';
        bytes[3 * c + 1] = '\x90';
        bytes[3 * c + 2] = static_cast<char>(0x80 + c);
    }
    return bytes;
}();
constexpr std::string_view kDeletePicture = "\xe2\x90\xa1";
constexpr std::string_view kReplacement = "\xef\xbf\xbd";
constexpr std::string_view kSpace = " ";

// No limit to how far or how many characters a reader reads.
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
// A line's length when it runs on past everything read of it.
constexpr std::size_t kLongLine = kNoLimit;

// Reads one line of a text forward, character by character, into the cells
// that show it.
class LineReader {
public:
    LineReader(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}

    auto pos() const -> std::size_t { return pos_; }
    // At a newline, at a CR that ends the line, or at the end of the text.
    auto at_end() const -> bool {
        if (pos_ >= text_.size() || text_[pos_] == '\n') {
            return true;
        }
        return text_[pos_] == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] == '\n');
    }
    // Reads characters while before `limit` and the line's end, until
    // `cells` holds `most`.
    void read(std::size_t limit, std::size_t most, std::vector<std::string_view>& cells) {
        while (pos_ < limit && !at_end() && cells.size() < most) {
            read_one(cells);
        }
    }

private:
    void read_one(std::vector<std::string_view>& cells);

    std::string_view text_;
    std::size_t pos_;
};

void LineReader::read_one(std::vector<std::string_view>& cells) {
    const auto byte = static_cast<unsigned char>(text_[pos_]);
    if (byte == '\t') {
        cells.insert(cells.end(), 4, kSpace);
        ++pos_;
        return;
    }
    if (byte < 0x20 || byte == 0x7f) {
        cells.push_back(byte == 0x7f ? kDeletePicture
                                     : std::string_view(&kControlPictures[3 * byte], 3));
        ++pos_;
        return;
    }
    const Utf8Char ch = decode_utf8(text_, pos_);
    if (find_invalid_utf8(text_.substr(pos_, ch.length))) {
        cells.push_back(kReplacement);
        ++pos_;
        return;
    }
    const std::string_view shown = text_.substr(pos_, ch.length);
    pos_ += ch.length;
    const std::uint32_t cp = ch.code_point;
    if (cp == 0x200d) {
        return;
    }
    const bool direction_control = (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
    cells.push_back(direction_control ? kReplacement : shown);
}

// The first character boundary at or after `pos`, stepping over the
// continuation bytes of UTF-8.
auto boundary_after(std::string_view text, std::size_t pos) -> std::size_t {
    for (int i = 0; i < 3 && pos < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[pos]) & 0xc0) != 0x80) {
            break;
        }
        ++pos;
    }
    return pos;
}

// The cells of the last `count` characters' worth before `end`, reading
// forward from a few bytes before it (a character is four bytes at most).
auto cells_before(std::string_view text, std::size_t floor, std::size_t end, std::size_t count)
    -> std::vector<std::string_view> {
    const std::size_t back = std::min(end - floor, 4 * count);
    LineReader reader(text, boundary_after(text, end - back));
    std::vector<std::string_view> cells;
    reader.read(end, kNoLimit, cells);
    if (cells.size() > count) {
        cells.erase(cells.begin(), cells.end() - static_cast<std::ptrdiff_t>(count));
    }
    return cells;
}

// The cells of a line around a span, in display columns: `near` from cell
// `first` on through the span's start, the span (its head when too long to
// read whole) and, when the span was read whole, what follows it; `far` from
// cell `far_first` on, the span's last cells and what follows it, for a span
// too long. Cells before `first` are the indentation's spaces when `first`
// lies within it, and are never shown otherwise.
struct LineCells {
    std::size_t first = 0;
    std::vector<std::string_view> near;
    std::size_t far_first = 0;
    std::vector<std::string_view> far;

    auto at(std::size_t cell) const -> std::string_view {
        if (cell >= far_first && cell - far_first < far.size()) {
            return far[cell - far_first];
        }
        if (cell >= first && cell - first < near.size()) {
            return near[cell - first];
        }
        return kSpace;
    }
};

// The line read around a span, with the columns the window is placed by.
struct ReadLine {
    LineCells cells;
    std::size_t indent = 0;
    // The span's first and end columns, and the line's length (kLongLine
    // when it runs on past what was read).
    std::size_t span_begin = 0;
    std::size_t span_end = 0;
    std::size_t length = kLongLine;
    // The span's start is too far past the indentation for the window to
    // reach the indentation: its columns are relative to a column of its own.
    bool far_from_indent = false;
    // The span is too long to read whole: its middle is not shown.
    bool long_span = false;
};

// The columns of the spaces and tabs in bytes [from, to) of a text, and
// where they stop.
struct Blank {
    std::size_t columns = 0;
    std::size_t end = 0;
};

auto blank_columns(std::string_view text, std::size_t from, std::size_t to) -> Blank {
    Blank blank{.columns = 0, .end = from};
    while (blank.end < to && (text[blank.end] == ' ' || text[blank.end] == '\t')) {
        blank.columns += text[blank.end] == '\t' ? 4 : 1;
        ++blank.end;
    }
    return blank;
}

// Reads what the window may show of the line: the cells a window's width
// before the span's start, the span (its two ends when longer than two
// windows), and a window's width after it.
auto read_line(std::string_view text, std::size_t line_begin, std::size_t begin, std::size_t end,
               std::size_t width) -> ReadLine {
    // The margins rustc keeps around the span and the indentation, and more.
    const std::size_t reach = width + 28;
    ReadLine line;
    const Blank indentation = blank_columns(text, line_begin, text.size());
    line.indent = indentation.columns;
    LineCells& cells = line.cells;
    std::size_t start = indentation.end;
    cells.first = line.indent;
    if (begin < indentation.end) {
        start = begin;
        cells.first = blank_columns(text, line_begin, begin).columns;
    } else if (begin - indentation.end > 4 * reach) {
        line.far_from_indent = true;
        start = boundary_after(text, begin - 4 * reach);
        // A column past anything the window could reach from the indentation.
        cells.first = line.indent + 2 * reach;
    }
    LineReader reader(text, start);
    reader.read(begin, kNoLimit, cells.near);
    line.span_begin = cells.first + cells.near.size();
    // The span stops at the end of its first line.
    const std::size_t newline = text.substr(begin, end - begin).find('\n');
    const std::size_t span_stop = newline == std::string_view::npos ? end : begin + newline;
    reader.read(span_stop, cells.near.size() + 2 * width + 1, cells.near);
    std::vector<std::string_view>* after = &cells.near;
    std::size_t after_first = cells.first;
    if (reader.pos() < span_stop && !reader.at_end()) {
        line.long_span = true;
        cells.far = cells_before(text, reader.pos(), span_stop, width / 6);
        // Far past the span's start: its middle is not shown.
        cells.far_first = line.span_begin + 4 * width;
        reader = LineReader(text, span_stop);
        after = &cells.far;
        after_first = cells.far_first;
    }
    line.span_end = after_first + after->size();
    reader.read(kNoLimit, after->size() + reach, *after);
    if (reader.at_end()) {
        line.length = after_first + after->size();
    }
    return line;
}

// The columns a window shows: [left, right), and whether the line goes on
// past either side.
struct Window {
    std::size_t left = 0;
    std::size_t right = 0;
    bool cut_left = false;
    bool cut_right = false;
};

// Where rustc places the window: the whole line when it fits once long
// indentation is trimmed; else from the indentation when the span's end fits
// in it; else centred on the span; else from the span's start through its
// end. Six columns of margin go on either side of the span.
auto place_window(const ReadLine& line, std::size_t width) -> Window {
    const std::size_t length = line.length;
    const std::size_t indent_left = line.indent > 6 ? line.indent - 6 : 0;
    const std::size_t span_left = line.span_begin > 6 ? line.span_begin - 6 : 0;
    const std::size_t span_right = line.span_end + 6;
    std::size_t left = indent_left > 20 ? indent_left - 16 : 0;
    std::size_t right = std::max(length, left);
    if (line.far_from_indent || right - left > width) {
        if (!line.far_from_indent && span_right >= indent_left &&
            span_right - indent_left <= width) {
            left = indent_left;
            right = left + width;
        } else if (span_right - span_left <= width) {
            const std::size_t padding = (width - (span_right - span_left)) / 2;
            left = span_left - std::min(padding, span_left);
            right = left + width;
        } else {
            left = span_left;
            right = span_right;
        }
    }
    const std::size_t shown_right = length - left <= width ? length : std::min(length, right);
    const std::size_t cut_at = right == span_right ? right - 6 : right;
    return Window{
        .left = left,
        .right = shown_right,
        .cut_left = left > 0,
        .cut_right = cut_at < length && left + width < length,
    };
}

// The text of cells [from, to).
void append_cells(const LineCells& cells, std::size_t from, std::size_t to, std::string& out) {
    for (std::size_t cell = from; cell < to; ++cell) {
        out += cells.at(cell);
    }
}

}  // namespace

auto make_snippet(std::string_view text, std::size_t line_begin, std::size_t begin, std::size_t end,
                  std::size_t width) -> Snippet {
    const ReadLine line = read_line(text, line_begin, begin, end, width);
    const Window window = place_window(line, width);
    std::vector<std::pair<std::size_t, std::size_t>> shown = {{window.left, window.right}};
    std::vector<std::size_t> carets = {std::max<std::size_t>(line.span_end - line.span_begin, 1)};
    if (line.long_span) {
        // A span longer than two windows shows half a window of its start
        // and up to a sixth of a window of its end.
        const std::size_t head = width / 2;
        const std::size_t tail = line.span_end - line.cells.far_first;
        shown = {{window.left, line.span_begin + head}, {line.span_end - tail, window.right}};
        carets = {head, tail};
    }
    // `...` takes the place of the first and the last three columns of a
    // cut line.
    if (window.cut_left) {
        shown.front().first = std::min(shown.front().first + 3, shown.front().second);
    }
    if (window.cut_right) {
        shown.back().second = std::max(shown.back().second, shown.back().first + 3) - 3;
    }
    Snippet snippet;
    if (window.cut_left) {
        snippet.code.emplace_back();
    }
    for (const auto& [from, to] : shown) {
        append_cells(line.cells, from, to, snippet.code.emplace_back());
    }
    if (window.cut_right) {
        snippet.code.emplace_back();
    }
    snippet.indent = line.span_begin - window.left;
    snippet.carets = std::move(carets);
    return snippet;
}

}  // namespace causeway::tool
