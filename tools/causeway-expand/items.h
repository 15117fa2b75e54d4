// Finding the items of a source file that derive `Error`.
#pragma once

#include <string>
#include <vector>

#include "token/token.h"

namespace causeway::tool {

// One item as the compiler hands it to the derive: its outer attributes
// (the triggering derive attribute removed) through its end.
struct DeriveItem {
    // The item's name as written (`ConfigError`, `r#type`).
    std::string name;
    TokenStream tokens;
    // The `Error` path inside `#[derive(...)]`: where the compiler reports
    // errors spanned at the call site.
    Span call_site_begin;
    Span call_site_end;
    // The item's first token (the `#` of its first outer attribute, the
    // derive attribute's included) and its last.
    Span first;
    Span last;
};

// The angle-bracket depth over a run of sibling trees: an item's header
// ends at the first `;` or brace group outside angle brackets, which may
// hold either (`<const N: usize = { 3 }>`). The `>` of `->` closes nothing.
class AngleDepth {
public:
    // Steps over `tree`; true when it stands outside angle brackets.
    auto outside(const TokenTree& tree) -> bool;

private:
    std::size_t depth_ = 0;
    bool after_joint_minus_ = false;
};

// `struct`, `enum` or `union`: the words that open an item that can derive.
auto is_item_keyword(const TokenTree& tree) -> bool;

// A `;` or a brace group: what ends an item outside angle brackets.
auto ends_item(const TokenTree& tree) -> bool;

// Every item, at any nesting inside braces, whose outer attributes hold a
// `#[derive(...)]` listing `Error` or a path ending in `::Error`; in file
// order.
auto find_derive_items(const TokenStream& file) -> std::vector<DeriveItem>;

}  // namespace causeway::tool
