// Conversion between the C ABI's token records and TokenStreams.
#pragma once

#include <string>

#include "base/expected.h"
#include "causeway/engine.h"
#include "token/token.h"

namespace causeway {

// The token trees of the input records, or what makes them malformed (a
// count or nesting length out of range, text outside the pool, an invalid
// kind, delimiter, spacing, character, identifier or literal). A raw
// identifier's text gets its `r#` prefix back.
using Records = Expected<TokenStream, std::string>;
auto from_records(const cw_input& in) -> Records;

// Fills `out` with `tokens` as records in pre-order, in malloc'd buffers that
// cw_free_output releases; raw identifiers lose their `r#` to the raw flag.
// Throws std::bad_alloc when memory runs out.
void to_output(const TokenStream& tokens, cw_output& out);

}  // namespace causeway
