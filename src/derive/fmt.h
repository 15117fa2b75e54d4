// Format strings: the names a display's arguments bind, and the rewriting of
// field shorthand (`{name}`, `{0:?}`) into named arguments.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "derive/ast.h"

namespace causeway::derive {

struct FmtArguments {
    // Every identifier bound as `name = value` at the top level, by text.
    std::set<std::string> named;
};

// Never fails and consumes the whole stream.
auto explicit_named_args(ParseStream& input) -> FmtArguments;
auto try_explicit_named_args(ParseStream& input) -> Result<FmtArguments>;
auto fallback_explicit_named_args(ParseStream& input) -> Result<FmtArguments>;

// The leading run of ASCII digits of `rest`, removed from it.
auto take_int(std::string_view& rest) -> std::string;
// The leading identifier text of `rest` (`r#` kept), removed from it.
auto take_ident(std::string_view& rest) -> std::string;

}  // namespace causeway::derive
