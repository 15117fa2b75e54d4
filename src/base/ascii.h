// ASCII character classes and hexadecimal digits: the one home of the
// character tests that the lexer, the literal and escape readers, the
// format-string parser and the C ABI's checks share.
#pragma once

#include <cstdint>

#include "base/option.h"

namespace causeway {

inline auto is_ascii_digit(char c) -> bool {
    return c >= '0' && c <= '9';
}

inline auto is_ascii_upper(char c) -> bool {
    return c >= 'A' && c <= 'Z';
}

// The tests below spell their ranges out rather than call one another: an
// unoptimised build makes a call of each, and they run per character.
inline auto is_ascii_alpha(char c) -> bool {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A letter, a digit or `_`: what an ASCII identifier is made of.
inline auto is_ascii_word(char c) -> bool {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The value of a hexadecimal digit of either case.
inline auto hex_digit_value(char c) -> Option<std::uint32_t> {
    if (is_ascii_digit(c)) {
        return static_cast<std::uint32_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint32_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint32_t>(c - 'A' + 10);
    }
    return None;
}

inline auto is_hex_digit(char c) -> bool {
    return static_cast<bool>(hex_digit_value(c));
}

// The lowercase hexadecimal digit of the low four bits of `value`.
inline auto hex_digit(std::uint32_t value) -> char {
    return "0123456789abcdef"[value & 0xf];
}

}  // namespace causeway
