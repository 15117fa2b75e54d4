#include "lex/source_map.h"

#include "base/core.h"
#include "base/option.h"
#include "base/str.h"

namespace causeway {

auto SourceMap::add(std::size_t begin, std::size_t end) -> Span {
    // Ids stay clear of the bit that marks a span located at another. The
    // ids run out only after tens of gigabytes of ranges: that is room
    // running out, as when an allocation fails.
    if (ranges_.size() >= Span::kCallSiteAt - 1) {
        out_of_memory();
    }
    ranges_.push_back(Range{.begin = begin, .end = end});
    // Ids start at 1: id 0 is the call site.
    return Span{.id = static_cast<std::uint32_t>(ranges_.size())};
}

auto SourceMap::range(Span span) const -> Option<Range> {
    // A span located at another is reported there.
    const Span location = span.location();
    if (location.id == 0 || location.id > ranges_.size()) {
        return None;
    }
    return ranges_[location.id - 1];
}

auto SourceMap::line_column(std::size_t offset) const -> LineColumn {
    if (offset > source_.size()) {
        offset = source_.size();
    }
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto byte = static_cast<unsigned char>(source_[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xc0) != 0x80) {
            // Continuation bytes of UTF-8 do not start a new character.
            ++column;
        }
    }
    return LineColumn{.line = line, .column = column};
}

auto SourceMap::line_text(std::size_t offset) const -> Str {
    if (offset > source_.size()) {
        offset = source_.size();
    }
    // The line starts after the last newline strictly before `offset`, so an
    // offset on a newline belongs to the line that newline ends.
    const std::size_t newline_before = offset == 0 ? Str::npos : source_.rfind('\n', offset - 1);
    const std::size_t begin = newline_before == Str::npos ? 0 : newline_before + 1;
    std::size_t end = source_.find('\n', offset);
    if (end == Str::npos) {
        end = source_.size();
    }
    Str line = source_.substr(begin, end - begin);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace causeway
