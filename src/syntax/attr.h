// Outer attributes.
#pragma once

#include "base/option.h"
#include "base/vec.h"
#include "syntax/path.h"

namespace causeway::syntax {

struct Attribute {
    enum class Style { Path, List, NameValue };
    // The whole attribute: `#` and the bracket group.
    TokenStream tokens;
    Path path;
    Style style = Style::Path;
    // Style::List: the delimited group after the path, and a cursor over its
    // contents (into the buffer the attribute was parsed from).
    const Group* list = nullptr;
    Option<Cursor> list_content;
    // Style::NameValue: the `=` and the value's tokens.
    Span eq_span;
    TokenStream value;
};
inline void to_tokens(const Attribute& attr, TokenStream& out) {
    out.extend(attr.tokens);
}

// OuterAttribute:
//     `#` `[` SimplePath ( DelimTokenTree | `=` Expression )? `]`
// The bracket's content may stand inside an invisible group (a `$m:meta` fragment).
auto parse_outer_attributes(ParseStream& input) -> Result<Vec<Attribute>>;

// The arguments of a list attribute as a stream scoped to its group, so that
// "unexpected end of input" points at the closing delimiter.
auto attribute_args(const Attribute& attr) -> Result<ParseStream>;

}  // namespace causeway::syntax
