#include "items.h"

#include <optional>
#include <utility>

#include "parse/parse_stream.h"
#include "syntax/attr.h"
#include "syntax/data.h"

namespace causeway::tool {

namespace {

// The span range of the `Error` path in the list of `#[derive(...)]`.
struct PathSpans {
    Span begin;
    Span end;
};

// The `Error` path in a derive list, `Debug, causeway::Error`: paths
// separated by commas.
auto error_path_in(const TokenStream& list) -> std::optional<PathSpans> {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && !list[i].is_punct(',')) {
            continue;
        }
        bool is_path = i > start;
        for (std::size_t j = start; j < i; ++j) {
            is_path = is_path && (list[j].is_ident() || list[j].is_punct(':'));
        }
        if (is_path && list[i - 1].is_ident("Error")) {
            return PathSpans{.begin = list[start].span(), .end = list[i - 1].span()};
        }
        start = i + 1;
    }
    return std::nullopt;
}

// The `Error` path of the attribute from `begin` to `end`, when it is a
// `#[derive(...)]` listing one. An attribute that does not parse is no
// derive attribute; the derive reports it with the rest of the item.
auto derive_error_path(Cursor begin, Cursor end) -> std::optional<PathSpans> {
    ParseStream input(Cursor(begin.position(), end.position()));
    auto attrs = syntax::parse_outer_attributes(input);
    if (!attrs || attrs.value().size() != 1) {
        return std::nullopt;
    }
    const syntax::Attribute& attr = attrs.value()[0];
    const Ident* name = attr.path.get_ident();
    if (name == nullptr || name->text != "derive" || attr.style != syntax::Attribute::Style::List ||
        attr.list->delimiter != Delimiter::Parenthesis) {
        return std::nullopt;
    }
    return error_path_in(attr.list->contents());
}

// `#` followed by a bracket group: an outer attribute. The cursor after it.
auto outer_attribute(Cursor at) -> Option<Cursor> {
    const auto pound = at.punct();
    if (!pound || pound->token->ch != '#') {
        return None;
    }
    const auto bracket = pound->after.group(Delimiter::Bracket);
    if (!bracket) {
        return None;
    }
    return bracket->after;
}

// The name of the item whose header (after its attributes) starts at
// `input`: Visibility (`struct` | `enum` | `union`) Identifier. The
// visibility takes any parenthesised group after `pub`, as the derive
// reports a restriction that it does not know.
auto item_name(ParseStream& input) -> std::optional<Ident> {
    auto vis = syntax::parse_visibility(input);
    if (!vis) {
        return std::nullopt;
    }
    if (vis.value().tokens.size() == 1) {
        if (const auto group = input.cursor().group(Delimiter::Parenthesis)) {
            input.advance(group->after);
        }
    }
    if (!input.peek(token::kKwStruct) && !input.peek(token::kKwEnum) &&
        !input.peek(token::kKwUnion)) {
        return std::nullopt;
    }
    input.advance(input.cursor().token_tree()->after);
    auto name = input.parse_any_ident();
    if (!name) {
        return std::nullopt;
    }
    return std::move(name).value();
}

// The cursor after the last tree of an item from `at` (after its name): the
// first `;` or brace body outside angle brackets.
auto item_end(Cursor at) -> Cursor {
    AngleDepth angles;
    while (const auto tree = at.token_tree()) {
        at = tree->after;
        if (angles.outside(*tree->token) && ends_item(*tree->token)) {
            break;
        }
    }
    return at;
}

// The item from `begin` to `end` as the compiler hands it to the derive:
// without the derive attribute from `derive_begin` to `derive_end`.
auto derive_item(Cursor begin, Cursor end, Cursor derive_begin, Cursor derive_end,
                 const Ident& name, PathSpans path) -> DeriveItem {
    const SpanRange spans = spans_between(begin, end);
    DeriveItem item{
        .name = std::string(name.text.view()),
        .tokens = tokens_between(begin, derive_begin),
        .call_site_begin = path.begin,
        .call_site_end = path.end,
        .first = spans.first,
        .last = spans.last,
    };
    item.tokens.extend(tokens_between(derive_end, end));
    return item;
}

void scan(Cursor at, std::vector<DeriveItem>& out) {
    while (!at.eof()) {
        if (!outer_attribute(at)) {
            if (const auto brace = at.group(Delimiter::Brace)) {
                scan(brace->inside, out);
            }
            at = at.token_tree()->after;
            continue;
        }
        const Cursor attrs_begin = at;
        std::optional<Cursor> derive_begin;
        std::optional<Cursor> derive_end;
        std::optional<PathSpans> path;
        while (const auto after = outer_attribute(at)) {
            if (!path) {
                path = derive_error_path(at, *after);
                if (path) {
                    derive_begin = at;
                    derive_end = *after;
                }
            }
            at = *after;
        }
        ParseStream header(at);
        const std::optional<Ident> name = item_name(header);
        if (!name) {
            // Attributes of something else (a function, a module): look on
            // past them.
            continue;
        }
        const Cursor end = item_end(header.cursor());
        if (path) {
            out.push_back(derive_item(attrs_begin, end, *derive_begin, *derive_end, *name, *path));
        }
        at = end;
    }
}

}  // namespace

auto AngleDepth::outside(const TokenTree& tree) -> bool {
    const bool after_joint_minus = after_joint_minus_;
    after_joint_minus_ = tree.is_punct('-') && tree.punct().spacing == Spacing::Joint;
    if (tree.is_punct('<')) {
        ++depth_;
        return false;
    }
    if (tree.is_punct('>') && !after_joint_minus && depth_ > 0) {
        --depth_;
        return false;
    }
    return depth_ == 0;
}

auto is_item_keyword(const TokenTree& tree) -> bool {
    return tree.is_ident("struct") || tree.is_ident("enum") || tree.is_ident("union");
}

auto ends_item(const TokenTree& tree) -> bool {
    return tree.is_punct(';') || (tree.is_group() && tree.group().delimiter == Delimiter::Brace);
}

auto find_derive_items(const TokenStream& file) -> std::vector<DeriveItem> {
    std::vector<DeriveItem> items;
    const TokenBuffer buffer(file);
    scan(buffer.begin(), items);
    return items;
}

}  // namespace causeway::tool
