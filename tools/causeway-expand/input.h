// Reading the tool's inputs: files, and stdin for `-`.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/expected.h"

namespace causeway::tool {

// Why an input could not be read, in the words of the system
// ("No such file or directory", "Is a directory").
struct ReadError {
    std::string reason;
};

// The whole content of the file at `path`. A directory, a missing or
// unreadable file and a failing read are errors, never exceptions; a FIFO or
// another stream is read to its end.
auto read_file(const std::filesystem::path& path) -> Expected<std::string, ReadError>;

// The whole of standard input.
auto read_stdin() -> Expected<std::string, ReadError>;

// Where a byte offset of a text lies: its line and column, 1-based, the
// column counted in characters; and the offset where its line begins.
struct Location {
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t line_begin = 0;
};

// One input's name as diagnostics and headers show it, and its text. Not
// copyable or movable: span maps and tokens view the text in place.
class SourceFile {
public:
    SourceFile(std::string name, std::string text)
        : name_(std::move(name)), text_(std::move(text)) {}
    SourceFile(const SourceFile&) = delete;
    auto operator=(const SourceFile&) -> SourceFile& = delete;

    auto name() const -> const std::string& { return name_; }
    auto text() const -> std::string_view { return text_; }

    // The location of `offset` (of the text's end, past it). Diagnostics
    // come in file order, mostly, so the scan goes on from the offset asked
    // for last: the locations of a file cost one pass over it, not one each.
    auto locate(std::size_t offset) const -> Location;

private:
    std::string name_;
    std::string text_;
    // The offset asked for last and its location.
    mutable std::size_t located_ = 0;
    mutable Location location_;
};

}  // namespace causeway::tool
