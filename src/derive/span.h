// The span that stands for a member in generated code and messages.
#pragma once

#include "derive/ast.h"

namespace causeway::derive {

// A named member's identifier span, or the span stored with a position.
auto member_span(const Member& member) -> Span;

}  // namespace causeway::derive
