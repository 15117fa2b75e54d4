/*
 * Takes one item through three stages in order, the nesting check, the parse and the derive
 * itself, and returns at the first that fails.
 */
#include "derive/lib.h"

#include "base/limits.h"
#include "derive/expand.h"
#include "parse/cursor.h"
#include "syntax/derive_input.h"

namespace causeway {

auto derive_error(const TokenStream& input) -> Expected<Expansion, Fault> {
    // Deeper nesting is refused before anything walks the trees recursively.
    if (const Group* deep = find_group_deeper_than(input, kMaxNesting)) {
        Error error = Error::new_at(deep->span_open, nesting_too_deep_message());
        // Initializers run in order, so the tokens are made from `error` before it is moved away.
        return Expansion{.tokens = error.to_compile_error(), .refused = true, .error = MOVE(error)};
    }
    const TokenBuffer buffer(input);
    ParseStream stream(buffer.begin());
    auto parsed = syntax::parse_derive_input(stream);
    if (!parsed.ok()) {
        // Tested first, so that an internal failure leaves as a Fault and not as a compile error.
        if (parsed.error().internal) {
            return Fault{.message = MOVE(parsed).error().message};
        }
        return Expansion{
            .tokens = parsed.error().to_compile_error(),
            .refused = true,
            .error = parsed.error(),
        };
    }
    return derive::derive(parsed.value());
}

}  // namespace causeway
