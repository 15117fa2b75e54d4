// Reading the tool's inputs: files, and stdin for `-`.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/expected.h"
#include "lex/source_map.h"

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

// One input's name as diagnostics and headers show it, its text and the
// spans the lexer hands out for it. Not copyable or movable: the map views
// the text in place.
class SourceFile {
public:
    SourceFile(std::string name, std::string text)
        : name_(std::move(name)), text_(std::move(text)), map_(text_) {}
    SourceFile(const SourceFile&) = delete;
    auto operator=(const SourceFile&) -> SourceFile& = delete;

    auto name() const -> const std::string& { return name_; }
    auto text() const -> std::string_view { return text_; }
    auto map() -> SourceMap& { return map_; }
    auto map() const -> const SourceMap& { return map_; }

private:
    std::string name_;
    std::string text_;
    SourceMap map_;
};

}  // namespace causeway::tool
