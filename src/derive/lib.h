// The derive's entry: one item's tokens in, the generated tokens out.
#pragma once

#include "base/check.h"
#include "base/expected.h"
#include "base/option.h"
#include "parse/error.h"
#include "token/token.h"

namespace causeway {

struct Expansion {
    TokenStream tokens;
    // The item was refused: `tokens` hold its compile error.
    bool refused = false;
    // Set exactly when refused: the error that `tokens` hold as
    // `compile_error!`, for callers that report it themselves.
    Option<Error> error;
};

// Parses the item and runs the derive. A parse failure gives the parser's
// compile error alone; any later failure gives the compile error followed by
// the placeholder impls. An item whose groups nest more than kMaxNesting
// deep is refused with one compile error at the first group too deep. A
// failure of the engine itself (a broken invariant) is a Fault instead.
auto derive_error(const TokenStream& input) -> Expected<Expansion, Fault>;

}  // namespace causeway
