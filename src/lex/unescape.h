// Escapes of quoted literals, and the UTF-8 and identifier helpers shared by
// the lexer, the literal readers and the format strings' placeholders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/expected.h"
#include "base/option.h"
#include "base/string.h"

namespace causeway {

// What a literal body may hold: plain strings and chars take Unicode escapes,
// byte forms only ASCII and `\xNN`, C strings anything but a nul.
enum class EscapeMode : std::uint8_t { Str, ByteStr, CStr, Char, Byte };

// A fault inside a literal body; `offset` is a byte offset into the body.
struct EscapeFault {
    String message;
    std::size_t offset = 0;
};

// Decodes the body of a quoted literal (the text between its quotes). CRLF
// counts as LF. Char and byte bodies must give exactly one character.
auto unescape(Str body, EscapeMode mode) -> Expected<String, EscapeFault>;

// Checks the body of a raw literal and returns it with CRLF turned into LF.
auto raw_body_value(Str body, EscapeMode mode) -> Expected<String, EscapeFault>;

// Writes `text` as the compiler's `char::escape_debug` does, character by
// character: `\"`, `\'`, `\\`, `\n`, `\r`, `\t`, `\0`, other control and
// invisible characters as `\u{..}`.
auto escape_debug(Str text) -> String;

// The code point at `pos` of valid UTF-8 text and its length in bytes.
struct Utf8Char {
    std::uint32_t code_point = 0;
    std::size_t length = 1;
};
auto decode_utf8(Str text, std::size_t pos) -> Utf8Char;

// The offset of the first byte that is not part of valid UTF-8, if any.
auto find_invalid_utf8(Str text) -> Option<std::size_t>;

// Whether a non-ASCII code point is whitespace (Pattern_White_Space).
auto is_unicode_space(std::uint32_t cp) -> bool;

// Identifier characters of valid UTF-8 text: `_`, an ASCII letter or any
// non-ASCII character but whitespace starts one (an approximation of
// XID_Start), and an ASCII digit may follow too. False at the end.
auto is_ident_start(Str text, std::size_t pos) -> bool;
auto is_ident_continue(Str text, std::size_t pos) -> bool;

// Where the run of identifier characters from `pos` ends: `ident_end` takes
// none unless the first can start an identifier.
auto ident_continue_end(Str text, std::size_t pos) -> std::size_t;
auto ident_end(Str text, std::size_t pos) -> std::size_t;

}  // namespace causeway
