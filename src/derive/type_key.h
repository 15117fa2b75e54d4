// The text by which types and bounds are compared.
#pragma once

#include "base/string.h"
#include "token/token.h"

namespace causeway::derive {

// Every token separated by one space, groups with their delimiters. Neither
// source spacing nor how punctuation was glued (`>>` against `> >`, `&&T`
// against `& &T`) plays a part, so types that parse alike compare alike.
auto type_key(const TokenStream& tokens) -> String;

}  // namespace causeway::derive
