/*
 * Each function builds an error that converts to a failed Status on return, so a check can return
 * the call directly.
 */
#include "derive/refuse.h"

namespace causeway::derive {

auto refuse(const TokenStream& tokens, const char* message) -> Status {
    return Error::new_spanned(tokens, message);
}

auto refuse(SpanRange spans, const char* message) -> Status {
    return Error::new_spanned(spans, message);
}

auto refuse_at(Span span, const char* message) -> Status {
    return Error::new_at(span, message);
}

}  // namespace causeway::derive
