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

// Every item, at any nesting inside braces, whose outer attributes hold a
// `#[derive(...)]` listing `Error` or a path ending in `::Error`; in file
// order.
auto find_derive_items(const TokenStream& file) -> std::vector<DeriveItem>;

}  // namespace causeway::tool
