#include "lex/literal.h"

namespace causeway {

namespace {

auto is_digit(char c) -> bool { return c >= '0' && c <= '9'; }

// Whether `text` from `pos` is a raw string body: `#`* `"` ... `"` `#`*.
auto is_raw_string_at(std::string_view text, std::size_t pos) -> bool {
    while (pos < text.size() && text[pos] == '#') {
        ++pos;
    }
    return pos < text.size() && text[pos] == '"';
}

}  // namespace

auto literal_kind(std::string_view text) -> LiteralKind {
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
    if (!is_digit(first)) {
        return LiteralKind::Invalid;
    }
    if (text.size() > 1 && first == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
        return LiteralKind::Int;
    }
    for (const char c : text) {
        if (c == '.' || c == 'e' || c == 'E') {
            return LiteralKind::Float;
        }
        if (c != '_' && !is_digit(c)) {
            // A suffix begins: `1f32` is a float, `1u8` an integer.
            break;
        }
    }
    const auto suffix_start = text.find_first_not_of("0123456789_");
    if (suffix_start != std::string_view::npos && text.substr(suffix_start).starts_with("f")) {
        return LiteralKind::Float;
    }
    return LiteralKind::Int;
}

}  // namespace causeway
