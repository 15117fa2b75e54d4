// Helper attributes: the reader, the records it fills, and the token forms
// in which display records and formatting traits appear in generated code.
#pragma once

#include <cstddef>

#include "base/option.h"
#include "base/sorted_set.h"
#include "base/vec.h"
#include "parse/parse_stream.h"
#include "syntax/attr.h"

namespace causeway::derive {

// The formatting traits, in their order in sets.
enum class Trait : std::uint8_t {
#define TRAIT(name, spec) name,
#include "derive/trait.def"
#undef TRAIT
};
// `::core::fmt::TRAIT`, every token at the call site.
void to_tokens(Trait trait, TokenStream& out);

// `#[error(transparent)]`: the attribute and the span of the keyword.
struct Transparent {
    const syntax::Attribute* attribute;
    Span span;
};

// A field a display formats, by position, and the trait it is formatted with.
struct FieldTrait {
    std::size_t position;
    Trait trait;

    friend auto operator<(const FieldTrait& a, const FieldTrait& b) -> bool {
        return a.position != b.position ? a.position < b.position : a.trait < b.trait;
    }
};
// Fields a display formats, in order of position, then trait.
using FieldTraits = SortedSet<FieldTrait>;

// `#[error("...", args...)]`.
struct Display {
    const syntax::Attribute* attribute;
    // The format string literal (its source text and span).
    Literal fmt;
    // Everything after the literal, its leading comma included, as rewritten.
    TokenStream args;
    bool uses_format_macro = false;
    bool calls_as_display = false;
    // Each field the format string formats.
    FieldTraits field_traits;
};
// `::core::write!(__formatter, FMT ARGS)` or `__formatter.write_str(FMT)`.
auto display_tokens(const Display& display) -> Result<TokenStream>;

struct Attrs {
    Option<Display> display;
    const syntax::Attribute* source = nullptr;
    const syntax::Attribute* backtrace = nullptr;
    const syntax::Attribute* from = nullptr;
    Option<Transparent> transparent;

    // The span standing for these attributes: the format string literal, else
    // the `transparent` keyword, else none.
    auto span() const -> Option<Span>;
};

// The keyword `transparent` (a raw `r#transparent` is not it).
inline constexpr TokenTest kTransparent{TokenTest::Kind::Keyword, "transparent", Delimiter::None,
                                        "`transparent`"};

namespace attr {

// Reads the helper attributes among the outer attributes of one item, variant
// or field into `out`.
auto get(const Vec<syntax::Attribute>& attrs, Attrs& out) -> Status;

}  // namespace attr

// Rewrites the dot shorthand (`.name`, `.0`, `.0.1`) at expression starts of
// format arguments into the field locals (`name`, `_0`, `_0.1`).
auto rewrite_dot_shorthand(ParseStream& input, bool expr_start) -> Result<TokenStream>;

}  // namespace causeway::derive
