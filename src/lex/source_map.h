// Spans of lexed source: every span id the lexer hands out names a byte range
// of one source text.
#pragma once

#include <cstdint>

#include "base/option.h"
#include "base/str.h"
#include "base/vec.h"
#include "token/token.h"

namespace causeway {

class SourceMap {
public:
    explicit SourceMap(Str source) : source_(source) {}

    // A new span id for bytes [begin, end) of the source.
    auto add(std::size_t begin, std::size_t end) -> Span;

    struct Range {
        std::size_t begin;
        std::size_t end;
    };
    // The byte range of a span id, or of the span it is located at; the call
    // site (id 0) has none.
    auto range(Span span) const -> Option<Range>;

    struct LineColumn {
        std::size_t line;    // 1-based
        std::size_t column;  // 1-based, in characters
    };
    auto line_column(std::size_t offset) const -> LineColumn;
    // The text of the line holding `offset`, without its newline.
    auto line_text(std::size_t offset) const -> Str;

    auto source() const -> Str { return source_; }

private:
    Str source_;
    Vec<Range> ranges_;
};

}  // namespace causeway
