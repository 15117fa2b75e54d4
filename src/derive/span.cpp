/*
 * Resolves a member to one span, preferring its name's.
 */
#include "derive/span.h"

namespace causeway::derive {

// `member.span` is read only when `named` is empty.
auto member_span(const Member& member) -> Span {
    return member.named ? member.named->span : member.span;
}

}  // namespace causeway::derive
