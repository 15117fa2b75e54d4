// The failed status of a check: one message over some tokens, a range of
// spans or one span. Built out of line, so that a check's refusals cost one
// call each.
#pragma once

#include "parse/error.h"

namespace causeway::derive {

auto refuse(const TokenStream& tokens, const char* message) -> Status;
auto refuse(SpanRange spans, const char* message) -> Status;
auto refuse_at(Span span, const char* message) -> Status;

}  // namespace causeway::derive
