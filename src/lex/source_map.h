// Spans of lexed source: every span id the lexer hands out names a byte range
// of one source text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "token/token.h"

namespace causeway {

class SourceMap {
public:
    explicit SourceMap(std::string_view source) : source_(source) {}

    // A new span id for bytes [begin, end) of the source.
    auto add(std::size_t begin, std::size_t end) -> Span;

    struct Range {
        std::size_t begin;
        std::size_t end;
    };
    // The byte range of a span id, or of the span it is located at; the call
    // site (id 0) has none.
    auto range(Span span) const -> std::optional<Range>;

    struct LineColumn {
        std::size_t line;    // 1-based
        std::size_t column;  // 1-based, in characters
    };
    auto line_column(std::size_t offset) const -> LineColumn;
    // The text of the line holding `offset`, without its newline.
    auto line_text(std::size_t offset) const -> std::string_view;

    auto source() const -> std::string_view { return source_; }

private:
    std::string_view source_;
    std::vector<Range> ranges_;
};

}  // namespace causeway
