/*
 * Turns a run of `#[...]` attributes into Attribute records, sorted by what follows the path:
 * nothing, a delimited group, or `=` and a value. The content of each bracket is read through a
 * stream of its own, and the outer input moves past the bracket only once that content has been
 * accepted whole. A list keeps a cursor into the parsed buffer, which attribute_args later opens
 * as a stream, so the buffer must outlive the attribute.
 */
#include "syntax/attr.h"

#include "base/option.h"
#include "base/vec.h"

namespace causeway::syntax {

namespace {

// The bracket's content, or the content of the one invisible group that
// fills it (a `$m:meta` fragment).
auto attribute_body(Cursor inside) -> Cursor {
    const auto group = inside.any_group();
    if (group && group->group->delimiter == Delimiter::None && group->after.eof()) {
        return group->inside;
    }
    return inside;
}

// OuterAttribute:
//     `#` `[` SimplePath ( DelimTokenTree | `=` Expression )? `]`
auto parse_outer_attribute(ParseStream& input) -> Result<Attribute> {
    const Cursor begin = input.cursor();
    TRY(input.parse(token::kPound));
    const auto bracket = input.cursor().group(Delimiter::Bracket);
    if (!bracket) {
        return input.error("expected square brackets");
    }
    ParseStream body(attribute_body(bracket->inside));
    TRY_ASSIGN(Path path, parse_mod_style_path(body));
    Attribute attr{
        .tokens = {},
        .path = MOVE(path),
        .style = Attribute::Style::Path,
        .list = nullptr,
        .list_content = None,
        .eq_span = Span::call_site(),
        .value = {},
    };
    // An invisible group after the path is not an argument list; it falls through to the error at
    // the end of the chain.
    if (const auto list = body.cursor().any_group();
        list && list->group->delimiter != Delimiter::None) {
        attr.style = Attribute::Style::List;
        attr.list = list->group;
        attr.list_content = list->inside;
        body.advance(list->after);
        // Nothing may follow the list, so `#[a(b) c]` fails here.
        TRY(body.expect_empty());
    } else if (body.peek(token::kEq)) {
        attr.style = Attribute::Style::NameValue;
        TRY_ASSIGN(attr.eq_span, body.parse(token::kEq));
        if (body.is_empty()) {
            return body.error("expected an expression");
        }
        attr.value = body.parse_rest();
    } else if (!body.is_empty()) {
        return body.error("expected `=`, parentheses or end of attribute");
    }
    // Only `body` has moved so far, so the input still stands before the bracket; `tokens` must be
    // cut after this step to cover it.
    input.advance(bracket->after);
    attr.tokens = tokens_between(begin, input.cursor());
    return attr;
}

}  // namespace

// OuterAttribute*
auto parse_outer_attributes(ParseStream& input) -> Result<Vec<Attribute>> {
    Vec<Attribute> attrs;
    while (input.peek(token::kPound)) {
        TRY_ASSIGN(Attribute attr, parse_outer_attribute(input));
        attrs.push_back(MOVE(attr));
    }
    return attrs;
}

auto attribute_args(const Attribute& attr) -> Result<ParseStream> {
    CHECK(attr.list_content.has_value());
    return ParseStream(*attr.list_content);
}

}  // namespace causeway::syntax
