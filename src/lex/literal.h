// Literal values: what a literal token's source text means.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/option.h"
#include "base/string.h"

namespace causeway {

enum class LiteralKind { Str, ByteStr, CStr, Char, Byte, Int, Float, Invalid };

// The kind of literal a token's text spells (`"a"`, `r#"a"#`, `b'x'`, `1u8`, `1.5e3`).
auto literal_kind(Str text) -> LiteralKind;

// The value of a plain or raw string literal, escapes decoded; nothing when
// the text is not a well-formed string literal. A suffix is not allowed.
auto string_value(Str text) -> Option<String>;

// Where the closing `"` of a quoted string lies, scanning from `pos` (just
// after the opening one) and stepping over each escape whole; Str::npos
// when the text ends first.
auto find_closing_quote(Str text, std::size_t pos) -> std::size_t;

// The delimitation of a raw string, `#`* `"` body `"` `#`*, scanned from
// `pos` (right after the `r`).
struct RawStringScan {
    std::size_t hashes;
    // Where the opening `"` should be: it is missing when `text` has some
    // other character there, or ends.
    std::size_t quote;
    // The closing `"` followed by as many `#`; Str::npos when it is missing.
    std::size_t close;

    auto body_begin() const -> std::size_t { return quote + 1; }
    // One past the terminator.
    auto end() const -> std::size_t { return close + 1 + hashes; }
};
auto scan_raw_string(Str text, std::size_t pos) -> RawStringScan;

// An integer literal split into its value as base-10 digits (any base
// converted, `_` removed; arbitrarily long) and its suffix (`u8`, or empty).
struct IntegerParts {
    String digits;
    String suffix;
};
auto integer_parts(Str text) -> Option<IntegerParts>;

// Reads base-10 digits as a u32: nothing when they do not fit.
auto parse_u32(Str digits) -> Option<std::uint32_t>;

// The messages of field-index reading (`x.0`), shared by every caller.
inline constexpr Str kExpectedUnsuffixedInteger = "expected unsuffixed integer";
inline constexpr Str kNumberTooLarge = "number too large to fit in target type";

}  // namespace causeway
