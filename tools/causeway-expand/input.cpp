#include "input.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <system_error>

namespace causeway::tool {

namespace {

// The system's words for the error of the last failed library call, which
// the streams leave in errno.
auto last_error_reason(std::string_view fallback) -> ReadError {
    if (errno == 0) {
        return ReadError{.reason = std::string(fallback)};
    }
    return ReadError{.reason = std::generic_category().message(errno)};
}

// Reads through `istream::read`, whose sentry turns a failing read of the
// stream buffer into badbit instead of letting its exception escape.
// `expected_size` is reserved first: the text of a big file then takes its
// size once, not the twice as much that growing it step by step may take.
auto read_all(std::istream& in, std::size_t expected_size) -> Expected<std::string, ReadError> {
    std::string text;
    text.reserve(expected_size);
    std::array<char, 1 << 16> buffer{};
    errno = 0;
    while (in) {
        in.read(buffer.data(), buffer.size());
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return last_error_reason("read error");
    }
    return text;
}

}  // namespace

auto read_file(const std::filesystem::path& path) -> Expected<std::string, ReadError> {
    std::error_code status_error;
    const std::filesystem::file_status status = std::filesystem::status(path, status_error);
    if (status_error) {
        return ReadError{.reason = status_error.message()};
    }
    // Opening a directory succeeds on some systems and only its reads fail,
    // so it is refused here with the reason the system would give.
    if (std::filesystem::is_directory(status)) {
        return ReadError{.reason = std::make_error_code(std::errc::is_a_directory).message()};
    }
    std::error_code size_error;
    const std::uintmax_t size =
        std::filesystem::is_regular_file(status) ? std::filesystem::file_size(path, size_error) : 0;
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return last_error_reason("cannot open the file");
    }
    return read_all(in, size_error ? 0 : static_cast<std::size_t>(size));
}

auto read_stdin() -> Expected<std::string, ReadError> {
    return read_all(std::cin, 0);
}

auto SourceFile::locate(std::size_t offset) const -> Location {
    offset = std::min(offset, text_.size());
    if (offset < located_) {
        // Back to the start of the line, or of the text.
        const bool same_line = offset >= location_.line_begin;
        located_ = same_line ? location_.line_begin : 0;
        location_ =
            same_line
                ? Location{.line = location_.line, .column = 1, .line_begin = location_.line_begin}
                : Location{};
    }
    for (; located_ < offset; ++located_) {
        const auto byte = static_cast<unsigned char>(text_[located_]);
        if (byte == '\n') {
            ++location_.line;
            location_.column = 1;
            location_.line_begin = located_ + 1;
        } else if ((byte & 0xc0) != 0x80) {
            // Continuation bytes of UTF-8 do not start a new character.
            ++location_.column;
        }
    }
    return location_;
}

}  // namespace causeway::tool
