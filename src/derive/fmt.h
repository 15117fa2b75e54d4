// Format strings: the names a display's arguments bind, and the rewriting of
// field shorthand (`{name}`, `{0:?}`) into named arguments.
#pragma once

#include "base/sorted_set.h"
#include "base/string.h"
#include "derive/ast.h"

namespace causeway::derive {

struct FmtArguments {
    // Every identifier bound as `name = value` at the top level, by text.
    SortedSet<String> named;
};

// Never fails and consumes the whole stream.
auto explicit_named_args(ParseStream& input) -> FmtArguments;
auto try_explicit_named_args(ParseStream& input) -> Result<FmtArguments>;
auto fallback_explicit_named_args(ParseStream& input) -> Result<FmtArguments>;

// Rewrites the display's `{name}` and `{0}` placeholders against the fields
// of the struct or variant into named arguments; never fails.
void expand_shorthand(Display& display, const Vec<Field>& fields);

// The leading run of ASCII digits of `rest`, removed from it.
auto take_int(Str& rest) -> String;
// The leading identifier text of `rest` (`r#` kept), removed from it.
auto take_ident(Str& rest) -> String;

}  // namespace causeway::derive
