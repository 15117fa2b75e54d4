/*
 * Turns the text between a literal's quotes into the bytes it stands for, and text back into its
 * escaped form for messages. `unescape` walks the body once, copying plain runs whole and handing
 * each backslash to `read_escape`, which appends to the shared output and returns the offset to go
 * on from. A fault ends the walk and carries an offset into the body. The rest reads UTF-8 by byte
 * offset: `decode_utf8` trusts its input to be valid, `find_invalid_utf8` is the check that
 * establishes it, and the identifier helpers are built on the decoder.
 */
#include "lex/unescape.h"

#include "base/ascii.h"
#include "base/option.h"
#include "base/string.h"

namespace causeway {

namespace {

// Appends the UTF-8 encoding of a Unicode scalar value.
void append_utf8(std::uint32_t code_point, String& out) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
        return;
    }
    // Two bytes carry 5 + 6 bits: 0xe9 gives 0xc0 | 0x03 and 0x80 | 0x29, the bytes c3 a9.
    if (code_point < 0x800) {
        out += static_cast<char>(0xc0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
        return;
    }
    if (code_point < 0x10000) {
        out += static_cast<char>(0xe0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
        return;
    }
    // What is left needs four bytes. The caller has ruled out values above 0x10ffff, so the top
    // three bits fit the lead byte.
    out += static_cast<char>(0xf0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code_point & 0x3f));
}

auto is_byte_mode(EscapeMode mode) -> bool {
    return mode == EscapeMode::ByteStr || mode == EscapeMode::Byte;
}

auto is_single_mode(EscapeMode mode) -> bool {
    return mode == EscapeMode::Char || mode == EscapeMode::Byte;
}

void append_hex_escape(std::uint32_t code_point, String& out) {
    out += "\\u{";
    String digits;
    // Digits come out lowest first, hence the prepend: 0x200b yields b, 0, 0, 2 and reads `200b`.
    // Testing at the end lets zero still write one digit.
    do {
        digits.prepend(hex_digit(code_point));
        code_point >>= 4;
    } while (code_point != 0);
    out += digits;
    out += '}';
}

// Characters that `char::escape_debug` writes as `\u{..}` beyond the ASCII
// controls: C1 controls, the soft hyphen, combining diacritical marks (they
// extend the previous grapheme), zero-width and direction marks, the line
// and paragraph separators, invisible operators and the byte order mark.
// This is a close approximation of the compiler's printable table.
auto is_escaped_by_debug(std::uint32_t cp) -> bool {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0xad || (cp >= 0x300 && cp <= 0x36f) ||
           (cp >= 0x200b && cp <= 0x200f) || (cp >= 0x2028 && cp <= 0x202e) ||
           (cp >= 0x2060 && cp <= 0x2064) || cp == 0xfeff;
}

// A character as it appears in messages: `\n` for a newline, `x` for x.
auto display_char(Str text, std::size_t pos) -> String {
    // `pos` must be the start of a character inside `text`, so that a multi-byte character is
    // shown whole and not as its first byte.
    const Utf8Char ch = decode_utf8(text, pos);
    return escape_debug(text.substr(pos, ch.length));
}

auto fault(String message, std::size_t offset) -> EscapeFault {
    return EscapeFault{.message = MOVE(message), .offset = offset};
}

auto nul_fault(std::size_t offset) -> EscapeFault {
    return fault("null characters in C string literals are not supported", offset);
}

// Reads `\xNN` at `pos` (the backslash); appends the byte or character.
auto read_hex_escape(Str body, std::size_t pos, EscapeMode mode, String& out)
    -> Expected<std::size_t, EscapeFault> {
    std::uint32_t value = 0;
    // Exactly two digits are read after `\x`. A body that ends early is blamed on the backslash, a
    // wrong digit on its own offset.
    for (std::size_t i = pos + 2; i < pos + 4; ++i) {
        if (i >= body.size()) {
            return fault("numeric character escape is too short", pos);
        }
        const auto digit = hex_digit_value(body[i]);
        if (!digit) {
            return fault(
                "invalid character in numeric character escape: `" + display_char(body, i) + "`",
                i);
        }
        // `\x41` runs 0, 4, 4 * 16 + 1 = 65, which is `A`.
        value = value * 16 + *digit;
    }
    // The value is appended as one raw byte, and a lone byte above 0x7f is not UTF-8, so text
    // literals stop at 0x7f. Byte and C strings may hold such bytes.
    if (value > 0x7f && (mode == EscapeMode::Str || mode == EscapeMode::Char)) {
        return fault("out of range hex escape", pos);
    }
    if (value == 0 && mode == EscapeMode::CStr) {
        return nul_fault(pos);
    }
    out += static_cast<char>(value);
    return pos + 4;
}

// Reads `\u{...}` at `pos` (the backslash); appends the character as UTF-8.
auto read_unicode_escape(Str body, std::size_t pos, EscapeMode mode, String& out)
    -> Expected<std::size_t, EscapeFault> {
    if (is_byte_mode(mode)) {
        return fault("unicode escape in byte string", pos);
    }
    std::size_t i = pos + 2;
    if (i >= body.size() || body[i] != '{') {
        return fault("incorrect unicode escape sequence", pos);
    }
    ++i;
    if (i < body.size() && body[i] == '_') {
        return fault("invalid start of unicode escape: `_`", i);
    }
    std::uint32_t value = 0;
    std::size_t digits = 0;
    while (true) {
        if (i >= body.size()) {
            return fault("unterminated unicode escape", pos);
        }
        const char c = body[i];
        if (c == '}') {
            break;
        }
        if (c != '_') {
            const auto digit = hex_digit_value(c);
            if (!digit) {
                return fault("invalid character in unicode escape: `" + display_char(body, i) + "`",
                             i);
            }
            ++digits;
            // The limit counts digits, leading zeros included, but not underscores. Six digits are
            // at most 24 bits, so `value` cannot overflow before the range check.
            if (digits > 6) {
                return fault("overlong unicode escape", pos);
            }
            value = value * 16 + *digit;
        }
        ++i;
    }
    if (digits == 0) {
        return fault("empty unicode escape", pos);
    }
    // `append_utf8` needs a Unicode scalar value, so surrogates and anything past 0x10ffff must be
    // stopped before it.
    if (value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        return fault("invalid unicode character escape", pos);
    }
    if (value == 0 && mode == EscapeMode::CStr) {
        return nul_fault(pos);
    }
    append_utf8(value, out);
    // `i` stands on the closing brace, so the next character to read is one further.
    return i + 1;
}

// Reads one escape at `pos` (the backslash); returns the offset after it.
auto read_escape(Str body, std::size_t pos, EscapeMode mode, String& out)
    -> Expected<std::size_t, EscapeFault> {
    // A backslash as the last byte has nothing to escape; testing this first makes the read of
    // `pos + 1` valid.
    if (pos + 1 >= body.size()) {
        return fault("unterminated escape", pos);
    }
    const char c = body[pos + 1];
    switch (c) {
        case 'n':
            out += '\n';
            return pos + 2;
        case 'r':
            out += '\r';
            return pos + 2;
        case 't':
            out += '\t';
            return pos + 2;
        case '\\':
        case '\'':
        case '"':
            out += c;
            return pos + 2;
        // This escape is just two characters long: in `\01` the `1` is left in the body and read
        // as an ordinary character.
        case '0':
            if (mode == EscapeMode::CStr) {
                return nul_fault(pos);
            }
            out += '\0';
            return pos + 2;
        case 'x':
            return read_hex_escape(body, pos, mode, out);
        case 'u':
            return read_unicode_escape(body, pos, mode, out);
        default:
            break;
    }
    // The fault points at the character after the backslash, which may be multi-byte and is shown
    // whole.
    return fault("unknown character escape: `" + display_char(body, pos + 1) + "`", pos + 1);
}

// Skips a line continuation: the newline after the backslash and all
// whitespace that follows.
auto skip_continuation(Str body, std::size_t pos) -> std::size_t {
    // Only the backslash is stepped over here; the newline itself is whitespace and goes in the
    // loop, along with any blank lines and the next line's indentation.
    pos += 1;
    while (pos < body.size() &&
           (body[pos] == ' ' || body[pos] == '\t' || body[pos] == '\n' || body[pos] == '\r')) {
        ++pos;
    }
    return pos;
}

auto is_continuation(Str body, std::size_t pos) -> bool {
    // `pos` is a backslash inside the body, so `pos + 1` is at most the body's size and `rest` may
    // be empty. A backslash before a lone CR is no continuation and ends up as an unknown escape.
    const Str rest = body.substr(pos + 1);
    return rest.starts_with('\n') || rest.starts_with("\r\n");
}

// The length of the run from `pos` on of printable ASCII characters that
// stand for themselves in every mode (no backslash, no quote), which the
// loop below copies at once.
inline auto plain_run(Str body, std::size_t pos) -> std::size_t {
    const char* chars = body.data();
    const std::size_t size = body.size();
    std::size_t end = pos;
    // Bytes from 0x80 up fail one of the two range tests whether `char` is signed or not. The
    // single quote ends a run because char and byte literals must refuse it unescaped.
    while (end < size && chars[end] >= 0x20 && chars[end] < 0x7f && chars[end] != '\\' &&
           chars[end] != '\'') {
        ++end;
    }
    return end - pos;
}

}  // namespace

auto unescape(Str body, EscapeMode mode) -> Expected<String, EscapeFault> {
    String out;
    // Escapes and line ends only ever shrink the text.
    out.reserve(body.size());
    // Counts characters of the result, not bytes, for the exactly-one rule of char and byte
    // literals at the end.
    std::size_t chars = 0;
    std::size_t pos = 0;
    while (pos < body.size()) {
        if (const std::size_t run = plain_run(body, pos); run > 0) {
            out.append(body.data() + pos, run);
            // A run is pure ASCII, so its byte count is also its character count.
            chars += run;
            pos += run;
            continue;
        }
        const char c = body[pos];
        // This comes before the count because a continuation yields no character. In a char or
        // byte literal the backslash goes on to `read_escape` instead, which rejects the newline.
        if (c == '\\' && !is_single_mode(mode) && is_continuation(body, pos)) {
            pos = skip_continuation(body, pos);
            continue;
        }
        ++chars;
        if (c == '\\') {
            // The escape reader has already appended its result; `pos` moves to the offset it
            // returns, and a fault is passed on to the caller.
            TRY_ASSIGN(pos, read_escape(body, pos, mode, out));
            continue;
        }
        const bool crlf = c == '\r' && body.substr(pos).starts_with("\r\n");
        // CRLF is refused here too, so the conversion to LF below applies to string forms alone.
        // In those, an unescaped single quote falls through and is copied as it is.
        if (is_single_mode(mode) && (c == '\'' || c == '\n' || c == '\t' || c == '\r')) {
            return fault("character constant must be escaped: `" + display_char(body, pos) + "`",
                         pos);
        }
        if (c == '\r' && !crlf) {
            return fault("bare CR not allowed in string, use `\\r` instead", pos);
        }
        if (crlf) {
            // CRLF reads as LF, as the compiler normalises line ends first.
            out += '\n';
            pos += 2;
            continue;
        }
        // The cast matters where `char` is signed: a byte such as 0xc3 would be negative and pass
        // as ASCII.
        if (is_byte_mode(mode) && static_cast<unsigned char>(c) >= 0x80) {
            return fault(mode == EscapeMode::Byte ? "non-ASCII character in byte literal"
                                                  : "non-ASCII character in byte string literal",
                         pos);
        }
        if (c == '\0' && mode == EscapeMode::CStr) {
            return nul_fault(pos);
        }
        // The whole character is copied in one step, so that it counts once: `é` is two bytes but
        // one in `chars`.
        const std::size_t length = decode_utf8(body, pos).length;
        out.append(body.substr(pos, length));
        pos += length;
    }
    if (is_single_mode(mode) && chars == 0) {
        return fault(mode == EscapeMode::Byte ? "empty byte literal" : "empty character literal",
                     0);
    }
    // Code points are counted, so `e` followed by U+0301 makes two, though it looks like one
    // letter. The offset is 0 because the fault concerns the literal as a whole.
    if (is_single_mode(mode) && chars > 1) {
        return fault(mode == EscapeMode::Byte ? "byte literal may only contain one byte"
                                              : "character literal may only contain one codepoint",
                     0);
    }
    return out;
}

// Backslashes have no meaning here and are copied like other bytes. Going byte by byte keeps
// multi-byte characters intact, since their bytes are appended in order.
auto raw_body_value(Str body, EscapeMode mode) -> Expected<String, EscapeFault> {
    String out;
    out.reserve(body.size());
    for (std::size_t pos = 0; pos < body.size(); ++pos) {
        const char c = body[pos];
        if (c == '\r') {
            if (!body.substr(pos).starts_with("\r\n")) {
                return fault("bare CR not allowed in raw string", pos);
            }
            // Dropping the CR is enough: the LF is copied on the next round, so `a`, CR, LF, `b`
            // becomes three characters.
            continue;
        }
        if (is_byte_mode(mode) && static_cast<unsigned char>(c) >= 0x80) {
            return fault("non-ASCII character in raw byte string literal", pos);
        }
        if (c == '\0' && mode == EscapeMode::CStr) {
            return nul_fault(pos);
        }
        out += c;
    }
    return out;
}

auto escape_debug(Str text) -> String {
    String out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Char ch = decode_utf8(text, pos);
        switch (ch.code_point) {
            case '\0':
                out += "\\0";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\'':
                out += "\\'";
                break;
            default:
                if (is_escaped_by_debug(ch.code_point)) {
                    append_hex_escape(ch.code_point, out);
                } else {
                    out.append(text.substr(pos, ch.length));
                }
        }
        pos += ch.length;
    }
    return out;
}

// `pos` must be inside the text. Continuation bytes are masked but not checked, so the result
// means something only for valid UTF-8.
auto decode_utf8(Str text, std::size_t pos) -> Utf8Char {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    std::uint32_t code_point = lead;
    if (lead >= 0xf0) {
        length = 4;
        code_point = lead & 0x07;
    } else if (lead >= 0xe0) {
        length = 3;
        code_point = lead & 0x0f;
    } else if (lead >= 0xc0) {
        length = 2;
        code_point = lead & 0x1f;
    }
    // A character cut off by the end of the text is returned as its lead byte with length 1. This
    // keeps the reads below in bounds, and the length is at least 1, so callers' loops advance.
    if (length == 1 || pos + length > text.size()) {
        return Utf8Char{.code_point = lead, .length = 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Each round adds six bits: e2 82 ac starts at 2, becomes 0x82, then 0x20ac.
        code_point = (code_point << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3f);
    }
    return Utf8Char{.code_point = code_point, .length = length};
}

auto find_invalid_utf8(Str text) -> Option<std::size_t> {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t min = 0;
        // Leads c0 and c1 could only spell ASCII in two bytes, and leads above f4 start past
        // 0x10ffff, so both fall to the final branch, as does a stray continuation byte.
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            min = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            min = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            min = 0x10000;
        } else {
            return pos;
        }
        if (pos + length > text.size()) {
            return pos;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[pos + i]) & 0xc0) != 0x80) {
                return pos;
            }
        }
        // Decoding waits until the length and the continuation bytes are checked, so `decode_utf8`
        // does not take its cut-off path here.
        const std::uint32_t cp = decode_utf8(text, pos).code_point;
        // `min` catches overlong forms: e0 80 80 decodes to 0, below 0x800. The other tests catch
        // ed a0 80, which is 0xd800, and f4 90 80 80, which is 0x110000.
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            return pos;
        }
        pos += length;
    }
    return None;
}

// An ASCII space gives false here; `is_ident_start` asks only about characters whose first byte is
// 0x80 or more.
auto is_unicode_space(std::uint32_t cp) -> bool {
    return cp == 0x85 || cp == 0x200e || cp == 0x200f || cp == 0x2028 || cp == 0x2029;
}

auto is_ident_start(Str text, std::size_t pos) -> bool {
    if (pos >= text.size()) {
        return false;
    }
    const char c = text[pos];
    if (static_cast<unsigned char>(c) >= 0x80) {
        return !is_unicode_space(decode_utf8(text, pos).code_point);
    }
    return c == '_' || is_ascii_alpha(c);
}

auto is_ident_continue(Str text, std::size_t pos) -> bool {
    // The bounds are tested again because a false from `is_ident_start` may mean the end of the
    // text as well as a digit.
    return is_ident_start(text, pos) || (pos < text.size() && is_ascii_digit(text[pos]));
}

// Ends at the text's end because `is_ident_continue` is false there. It advances by whole
// characters, so the result is a character boundary.
auto ident_continue_end(Str text, std::size_t pos) -> std::size_t {
    while (is_ident_continue(text, pos)) {
        pos += decode_utf8(text, pos).length;
    }
    return pos;
}

auto ident_end(Str text, std::size_t pos) -> std::size_t {
    // For `9ab` at 0 this returns 0, while `ident_continue_end` would return 3. A result equal to
    // `pos` means there is no identifier.
    return is_ident_start(text, pos) ? ident_continue_end(text, pos) : pos;
}

}  // namespace causeway
