/*
 * Classifies the source text of a literal token and extracts its value, working on the text alone
 * with no shared state. literal_kind looks only at the opening characters and, for numbers, at the
 * digits up to the suffix, so a kind is no proof that the literal is well formed. string_value and
 * integer_parts do the full check and give None on malformed text. Both string paths first locate
 * the terminator, require it to end the text, and only then decode the body.
 */
#include "lex/literal.h"

#include "base/ascii.h"
#include "base/option.h"
#include "base/string.h"
#include "base/vec.h"
#include "lex/unescape.h"

namespace causeway {

namespace {

// Whether `text` from `pos` is a raw string body: `#`* `"` ... `"` `#`*.
auto is_raw_string_at(Str text, std::size_t pos) -> bool {
    // Only the opening is examined: `r#"abc` passes here and is a Str to literal_kind, while
    // string_value gives None for want of a terminator.
    while (pos < text.size() && text[pos] == '#') {
        ++pos;
    }
    return pos < text.size() && text[pos] == '"';
}

auto is_ident_char(char c) -> bool {
    // The cast matters where char is signed, since bytes of 0x80 and up would compare as negative.
    // Non-ASCII bytes are accepted without being decoded.
    return is_ascii_word(c) || static_cast<unsigned char>(c) >= 0x80;
}

// Whether `suffix` is empty or an identifier (what may follow a literal).
auto is_suffix(Str suffix) -> bool {
    if (suffix.empty()) {
        return true;
    }
    if (is_ascii_digit(suffix[0])) {
        return false;
    }
    for (const char c : suffix) {
        if (!is_ident_char(c)) {
            return false;
        }
    }
    return true;
}

// The value of `"..."`: the closing quote must end the text (no suffix).
auto quoted_string_value(Str text) -> Option<String> {
    const std::size_t pos = find_closing_quote(text, 1);
    if (pos == Str::npos || pos + 1 != text.size()) {
        return None;
    }
    auto value = unescape(text.substr(1, pos - 1), EscapeMode::Str);
    if (!value.ok()) {
        return None;
    }
    return MOVE(value).value();
}

// The value of `r#"..."#`: the first terminator must end the text.
auto raw_string_value(Str text) -> Option<String> {
    const RawStringScan raw = scan_raw_string(text, 1);
    // The npos test must come first, because end() adds to `close` and would wrap around.
    if (raw.close == Str::npos || raw.end() != text.size()) {
        return None;
    }
    auto value = raw_body_value(text.substr(raw.body_begin(), raw.close - raw.body_begin()),
                                EscapeMode::Str);
    if (!value.ok()) {
        return None;
    }
    return MOVE(value).value();
}

}  // namespace

auto find_closing_quote(Str text, std::size_t pos) -> std::size_t {
    while (pos < text.size() && text[pos] != '"') {
        // A backslash takes the next byte with it, so in `"a\"b"` the scan goes 1, 2, 4, 5 and
        // never stops at the escaped quote at 3. A backslash as the last byte carries `pos` past
        // the end, hence the `<` test below.
        pos += text[pos] == '\\' ? 2 : 1;
    }
    return pos < text.size() ? pos : Str::npos;
}

auto scan_raw_string(Str text, std::size_t pos) -> RawStringScan {
    std::size_t quote = pos;
    while (quote < text.size() && text[quote] == '#') {
        ++quote;
    }
    RawStringScan scan{.hashes = quote - pos, .quote = quote, .close = Str::npos};
    if (quote < text.size() && text[quote] == '"') {
        // With two hashes the terminator is `"##`, so a `"#` inside the body does not close the
        // string.
        String terminator = "\"";
        terminator.append(scan.hashes, '#');
        scan.close = text.find(terminator, scan.body_begin());
    }
    return scan;
}

namespace {

// Multiplies a little-endian base-10 digit vector by `base` and adds `digit`.
void multiply_add(Vec<std::uint8_t>& decimal, int base, int digit) {
    // The carry starts as the new digit, so one pass does both steps. For 0x1f, [1] times 16 plus
    // 15 is 31, which leaves 1 and carries 3, giving [1, 3]. An empty vector stands for zero and
    // stays empty when a 0 is added.
    int carry = digit;
    for (std::uint8_t& d : decimal) {
        const int value = d * base + carry;
        d = static_cast<std::uint8_t>(value % 10);
        carry = value / 10;
    }
    while (carry != 0) {
        decimal.push_back(static_cast<std::uint8_t>(carry % 10));
        carry /= 10;
    }
}

}  // namespace

auto literal_kind(Str text) -> LiteralKind {
    if (text.empty()) {
        return LiteralKind::Invalid;
    }
    const char first = text[0];
    if (first == '"') {
        return LiteralKind::Str;
    }
    if (first == '\'') {
        return LiteralKind::Char;
    }
    if (first == 'r' && text.size() > 1 && is_raw_string_at(text, 1)) {
        return LiteralKind::Str;
    }
    if (first == 'b' && text.size() > 1) {
        if (text[1] == '"' || (text[1] == 'r' && is_raw_string_at(text, 2))) {
            return LiteralKind::ByteStr;
        }
        if (text[1] == '\'') {
            return LiteralKind::Byte;
        }
    }
    if (first == 'c' && text.size() > 1 &&
        (text[1] == '"' || (text[1] == 'r' && is_raw_string_at(text, 2)))) {
        return LiteralKind::CStr;
    }
    if (!is_ascii_digit(first)) {
        return LiteralKind::Invalid;
    }
    // Prefixed literals are settled before the scan for `.` and `e`, which would take the hex
    // digit in `0x1e` for an exponent.
    if (text.size() > 1 && first == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
        return LiteralKind::Int;
    }
    // Stopping at the first suffix letter keeps the `e` of `1usize` from counting as an exponent.
    for (const char c : text) {
        if (c == '.' || c == 'e' || c == 'E') {
            return LiteralKind::Float;
        }
        if (c != '_' && !is_ascii_digit(c)) {
            // A suffix begins: `1f32` is a float, `1u8` an integer.
            break;
        }
    }
    const auto suffix_start = text.find_first_not_of("0123456789_");
    if (suffix_start != Str::npos && text.substr(suffix_start).starts_with("f")) {
        return LiteralKind::Float;
    }
    return LiteralKind::Int;
}

auto string_value(Str text) -> Option<String> {
    if (text.starts_with('"')) {
        return quoted_string_value(text);
    }
    if (text.starts_with('r') && is_raw_string_at(text, 1)) {
        return raw_string_value(text);
    }
    return None;
}

auto integer_parts(Str text) -> Option<IntegerParts> {
    if (literal_kind(text) != LiteralKind::Int) {
        return None;
    }
    int base = 10;
    std::size_t pos = 0;
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
        base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
        pos = 2;
    }
    // Hex digits run on through `a`-`f`; other bases stop at the first
    // letter, where the suffix begins.
    Vec<std::uint8_t> decimal;
    // Tracked apart from `decimal`, which stays empty for zero: this tells `0x0` from a bare `0x`.
    bool has_digits = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '_') {
            continue;
        }
        const auto value = hex_digit_value(c);
        if (!value || (base != 16 && !is_ascii_digit(c))) {
            break;
        }
        // A decimal digit too large for the base, as in `0b12`, makes the literal malformed
        // instead of starting a suffix.
        if (*value >= static_cast<std::uint32_t>(base)) {
            return None;
        }
        multiply_add(decimal, base, static_cast<int>(*value));
        has_digits = true;
    }
    const Str suffix = text.substr(pos);
    if (!has_digits || !is_suffix(suffix)) {
        return None;
    }
    while (decimal.size() > 1 && decimal.back() == 0) {
        decimal.pop_back();
    }
    String digits;
    for (std::size_t i = decimal.size(); i > 0; --i) {
        digits += static_cast<char>('0' + decimal[i - 1]);
    }
    if (digits.empty()) {
        digits = "0";
    }
    return IntegerParts{.digits = MOVE(digits), .suffix = String(suffix)};
}

auto parse_u32(Str digits) -> Option<std::uint32_t> {
    if (digits.empty()) {
        return None;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (!is_ascii_digit(c)) {
            return None;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps `value` within 32 bits before the next multiplication,
        // so even a very long input cannot wrap the 64-bit sum. 4294967295 is accepted and
        // 4294967296 is not.
        if (value > 0xffffffffULL) {
            return None;
        }
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace causeway
