#include "items.h"

#include <optional>

namespace causeway::tool {

namespace {

// `#` followed by a bracket group: an outer attribute.
auto is_outer_attribute(const TokenStream& tokens, std::size_t at) -> bool {
    return at + 1 < tokens.size() && tokens[at].is_punct('#') && tokens[at + 1].is_group() &&
           tokens[at + 1].group().delimiter == Delimiter::Bracket;
}

// The span range of the `Error` path in the attribute body `derive(...)`,
// when its list holds one.
struct PathSpans {
    Span begin;
    Span end;
};

auto derive_error_path(const TokenStream& body) -> std::optional<PathSpans> {
    if (body.size() != 2 || !body[0].is_ident("derive") || !body[1].is_group() ||
        body[1].group().delimiter != Delimiter::Parenthesis) {
        return std::nullopt;
    }
    // Paths separated by commas: `Debug, causeway::Error`.
    const TokenStream& list = body[1].group().contents();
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

// The index after the last token of an item whose name sits before `at`:
// the first `;` or brace body outside angle brackets.
auto item_end(const TokenStream& tokens, std::size_t at) -> std::size_t {
    std::size_t angle_depth = 0;
    for (std::size_t i = at; i < tokens.size(); ++i) {
        const TokenTree& tree = tokens[i];
        if (tree.is_punct('<')) {
            ++angle_depth;
            continue;
        }
        // The `>` of `->` closes nothing.
        const bool arrow =
            i > 0 && tokens[i - 1].is_punct('-') && tokens[i - 1].punct().spacing == Spacing::Joint;
        if (tree.is_punct('>') && !arrow && angle_depth > 0) {
            --angle_depth;
            continue;
        }
        if (angle_depth > 0) {
            continue;
        }
        if (tree.is_punct(';') || (tree.is_group() && tree.group().delimiter == Delimiter::Brace)) {
            return i + 1;
        }
    }
    return tokens.size();
}

// Tokens [begin, end) of a stream.
struct TokenRange {
    std::size_t begin;
    std::size_t end;
};

// The item of `tokens` in `range` as the compiler hands it to the derive:
// without the derive attribute at `derive_at`; its name at `name_at`.
auto derive_item(const TokenStream& tokens, TokenRange range, std::size_t derive_at,
                 std::size_t name_at, PathSpans path) -> DeriveItem {
    DeriveItem item{
        .name = std::string(tokens[name_at].ident().text.view()),
        .tokens = {},
        .call_site_begin = path.begin,
        .call_site_end = path.end,
        .first = tokens[range.begin].span(),
        .last = tokens[range.end - 1].span(),
    };
    for (std::size_t t = range.begin; t < range.end; ++t) {
        if (t != derive_at && t != derive_at + 1) {
            item.tokens.push_back(tokens[t]);
        }
    }
    return item;
}

void scan(const TokenStream& tokens, std::vector<DeriveItem>& out) {
    std::size_t i = 0;
    while (i < tokens.size()) {
        if (!is_outer_attribute(tokens, i)) {
            if (tokens[i].is_group() && tokens[i].group().delimiter == Delimiter::Brace) {
                scan(tokens[i].group().contents(), out);
            }
            ++i;
            continue;
        }
        const std::size_t attrs_begin = i;
        std::size_t attrs_end = i;
        while (is_outer_attribute(tokens, attrs_end)) {
            attrs_end += 2;
        }
        std::size_t at = attrs_end;
        if (at < tokens.size() && tokens[at].is_ident("pub")) {
            ++at;
            if (at < tokens.size() && tokens[at].is_group() &&
                tokens[at].group().delimiter == Delimiter::Parenthesis) {
                ++at;
            }
        }
        const bool is_item = at + 1 < tokens.size() &&
                             (tokens[at].is_ident("struct") || tokens[at].is_ident("enum") ||
                              tokens[at].is_ident("union")) &&
                             tokens[at + 1].is_ident();
        if (!is_item) {
            // Attributes of something else (a function, a module): look on
            // past them.
            i = attrs_end;
            continue;
        }
        const std::size_t end = item_end(tokens, at + 2);
        std::optional<std::size_t> derive_at;
        std::optional<PathSpans> path;
        for (std::size_t a = attrs_begin; a < attrs_end && !derive_at; a += 2) {
            path = derive_error_path(tokens[a + 1].group().contents());
            if (path) {
                derive_at = a;
            }
        }
        if (derive_at) {
            out.push_back(
                derive_item(tokens, {.begin = attrs_begin, .end = end}, *derive_at, at + 1, *path));
        }
        i = end;
    }
}

}  // namespace

auto find_derive_items(const TokenStream& file) -> std::vector<DeriveItem> {
    std::vector<DeriveItem> items;
    scan(file, items);
    return items;
}

}  // namespace causeway::tool
