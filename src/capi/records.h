// Conversion between the C ABI's token records and TokenStreams.
#pragma once

#include <cstdint>

#include "base/expected.h"
#include "base/string.h"
#include "causeway/engine.h"
#include "token/token.h"

namespace causeway {

// Why records could not be read. Malformed records are the caller's fault
// (a count or nesting length out of range, text outside the pool, an invalid
// kind, delimiter, spacing, character, identifier or literal); groups nested
// more than kMaxNesting deep are the item's, and are refused at the opening
// delimiter of the first group too deep.
struct RecordsError {
    enum class Kind : std::uint8_t { Malformed, TooDeep };
    Kind kind = Kind::Malformed;
    String message;
    // TooDeep: the span of that opening delimiter.
    Span span;
};

// How the trees hold the pool's text: a copy that they share, or views of
// the caller's pool, which must then outlive them (as it does for the whole
// C ABI call, which converts its output before it returns).
enum class PoolText : std::uint8_t { Copy, Borrow };

// The token trees of the input records. A raw identifier's text gets its
// `r#` prefix back. No tree deeper than kMaxNesting is ever built.
auto from_records(const cw_input& in, PoolText holding = PoolText::Copy)
    -> Expected<TokenStream, RecordsError>;

// Fills `out` with `tokens` as records in pre-order, in malloc'd buffers that
// cw_free_output releases; raw identifiers lose their `r#` to the raw flag.
// A Fault when the stream does not fit in records (text or groups beyond
// their 32-bit lengths).
auto to_output(const TokenStream& tokens, cw_output& out) -> Expected<Unit, Fault>;

}  // namespace causeway
