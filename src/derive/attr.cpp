/*
 * Turns the helper attributes of an item, variant or field into one Attrs record, and writes parts
 * of such records back out as tokens. attr::get picks out the attributes it knows by name: bare
 * markers are kept as pointers into the parsed input, while an error attribute is parsed into a
 * display or transparent record. Format arguments go through rewrite_dot_shorthand, which turns
 * `.0` into the local `_0` and copies other tokens. The arguments keep their leading comma, and
 * display_tokens relies on that when it sets them right after the format string.
 */
#include "derive/attr.h"

#include "base/option.h"
#include "base/string.h"
#include "base/vec.h"
#include "derive/refuse.h"
#include "lex/literal.h"
#include "quote/quote.h"
#include "token/walk.h"

namespace causeway::derive {

namespace {

// The one identifier of a helper attribute's path: no leading `::`, one
// segment, no arguments.
auto helper_name(const syntax::Attribute& attr) -> const Ident* {
    return attr.path.get_ident();
}

// `#[source]` and the like take no arguments.
auto require_path_only(const syntax::Attribute& attr) -> Status {
    // A refusal points at the first token past the path: the opening delimiter of `#[source(x)]`,
    // or the `=` of `#[source = x]`.
    switch (attr.style) {
        case syntax::Attribute::Style::Path:
            return Unit{};
        case syntax::Attribute::Style::List:
            return refuse_at(attr.list->span_open, "unexpected token in attribute");
        case syntax::Attribute::Style::NameValue:
            return refuse_at(attr.eq_span, "unexpected token in attribute");
    }
    return Unit{};
}

// Records a bare marker attribute, refusing a second one on the same place.
auto set_marker(const syntax::Attribute*& slot, const syntax::Attribute& attr,
                const char* duplicate_message) -> Status {
    // The shape is checked before the slot, so a second `#[source(x)]` is refused for its
    // arguments, not as a duplicate.
    TRY(require_path_only(attr));
    if (slot != nullptr) {
        return refuse(attr.tokens, duplicate_message);
    }
    // Only the address is kept, so the parsed attribute has to outlive the Attrs that points to
    // it.
    slot = &attr;
    return Unit{};
}

// Whether the next token lets an expression begin right after it.
auto sets_expr_start(Cursor cursor) -> bool {
    // The end of the input gives false, and so does a literal or a group, being neither identifier
    // nor punctuation. That is why the `.0` in `(a).0` stays an ordinary field access.
    const auto tree = cursor.token_tree();
    if (!tree) {
        return false;
    }
    const TokenTree& next = *tree->token;
    if (next.is_ident()) {
        return contains(kExprStartKeywords, next.ident().text);
    }
    return next.is_punct() && is_expr_start_punct(next.punct().ch);
}

// A field index: an unsuffixed integer that fits 32 bits.
auto parse_field_index(const Literal& literal) -> Result<std::uint32_t> {
    const auto parts = integer_parts(literal.text);
    // `.0usize` is refused here for its suffix; `.4294967296`, one above the 32-bit maximum, is
    // refused below.
    if (!parts || !parts->suffix.empty()) {
        return Error::new_at(literal.span, String(kExpectedUnsuffixedInteger));
    }
    const auto index = parse_u32(parts->digits);
    if (!index) {
        return Error::new_at(literal.span, String(kNumberTooLarge));
    }
    return *index;
}

// A piece of a float literal's text read as a field index, or nothing.
auto float_piece_index(Str piece) -> Option<std::uint32_t> {
    // Only plain digits count: `1.` has an empty second piece, and `1.5e3` splits into `1` and
    // `5e3`, so neither is a pair of indices.
    if (piece.empty() || piece.find_first_not_of("0123456789") != Str::npos) {
        return None;
    }
    return parse_u32(piece);
}

// Position 3 gives `_3`, the name that fields_pat binds for that position, so a rewritten argument
// resolves to the field bound in the pattern.
auto field_local(std::uint32_t index, Span span) -> Ident {
    return make_ident("_" + decimal(index), span);
}

// `.0.1` arrives as `.` and the float literal `0.1`: when both pieces are
// field indices, writes `_0 . 1` (all at the literal's span) and advances.
auto rewrite_float_index(ParseStream& input, TokenStream& out) -> bool {
    // Works on a fork, so that each early return leaves `input` still standing at the dot.
    ParseStream fork = input.fork();
    (void)fork.parse(token::kDot);
    const auto literal = fork.parse_literal();
    if (!literal.ok()) {
        return false;
    }
    const Str text = literal.value().text;
    const auto dot = text.find('.');
    if (dot == Str::npos || text.find('.', dot + 1) != Str::npos) {
        return false;
    }
    // For `0.1` the dot is at offset 1, which gives the pieces `0` and `1`.
    const auto first = float_piece_index(text.substr(0, dot));
    const auto second = float_piece_index(text.substr(dot + 1));
    if (!first || !second) {
        return false;
    }
    const Span span = literal.value().span;
    // All checks have passed by now; from here on both the input and the output change, so no
    // failure may follow.
    input.advance_to(fork);
    out.push_back(field_local(*first, span));
    out.push_back(Punct{.ch = '.', .spacing = Spacing::Alone, .span = span});
    out.push_back(make_integer_literal(*second, span));
    return true;
}

// Looks one token past the cursor, where rewrite_at has already found a dot. It is false when
// nothing follows the dot.
auto is_literal_of_kind(const ParseStream& input, LiteralKind kind) -> bool {
    const auto after_dot = input.cursor().skip();
    if (!after_dot) {
        return false;
    }
    const auto literal = after_dot->literal();
    return literal && literal_kind(literal->token->text) == kind;
}

// At one token of a format argument list: keeps an invisible group (a macro
// fragment) whole, and rewrites the dot shorthand at an expression start.
// Returns whether it took the token, after which no expression starts;
// otherwise the caller copies it.
auto rewrite_at(ParseStream& input, bool expr_start, TokenStream& out) -> Result<bool> {
    // Tested before the expression start, so an invisible group is copied whole wherever it stands
    // and the dots inside it are left alone.
    if (const auto invisible = input.cursor().group(Delimiter::None)) {
        out.push_back(*input.cursor().token_tree()->token);
        input.advance(invisible->after);
        return true;
    }
    if (!expr_start || !input.peek(token::kDot)) {
        return false;
    }
    // Only the dot is dropped. The identifier stays in the input and is copied on the caller's
    // next turn, so `.name` becomes `name`.
    if (input.peek2(token::kIdent)) {
        (void)input.parse(token::kDot);
        return true;
    }
    if (is_literal_of_kind(input, LiteralKind::Int)) {
        (void)input.parse(token::kDot);
        TRY_ASSIGN(const Literal literal, input.parse_literal());
        TRY_ASSIGN(const std::uint32_t index, parse_field_index(literal));
        out.push_back(field_local(index, literal.span));
        return true;
    }
    // A float that is not two field indices falls through to false, and the caller then copies the
    // dot as it stands.
    if (is_literal_of_kind(input, LiteralKind::Float) && rewrite_float_index(input, out)) {
        return true;
    }
    return false;
}

}  // namespace

// The path's identifiers view the program's own text: no allocation per bound.
void to_tokens(Trait trait, TokenStream& out) {
    // Filled from the same list as the Trait enum, so an enumerator's value is the index of its
    // name.
    static constexpr Str kNames[] = {
#define TRAIT(name, spec) #name,
#include "derive/trait.def"
#undef TRAIT
    };
    const Span span = Span::call_site();
    append_punct(out, "::", span);
    out.push_back(Ident{.text = Text::borrowed("core"), .span = span});
    append_punct(out, "::", span);
    out.push_back(Ident{.text = Text::borrowed("fmt"), .span = span});
    append_punct(out, "::", span);
    out.push_back(
        Ident{.text = Text::borrowed(kNames[static_cast<std::size_t>(trait)]), .span = span});
}

auto Attrs::span() const -> Option<Span> {
    if (display) {
        return display->fmt.span;
    }
    if (transparent) {
        return transparent->span;
    }
    // None lets the caller choose the fallback: a variant falls back to its enum's span, and an
    // item to the call site.
    return None;
}

// The first template has no comma between FMT and ARGS because the arguments bring their own:
// `"{}", .0` ends up as `::core::write!(__formatter, "{}", _0)`. Both forms need a `__formatter`
// in scope where the tokens land.
auto display_tokens(const Display& display) -> Result<TokenStream> {
    if (display.uses_format_macro) {
        static const Template kWrite(R"rust(
            ::core::write!(__formatter, $FMT $ARGS)
        )rust");
        return quote(kWrite, {{"FMT", display.fmt}, {"ARGS", display.args}});
    }
    static const Template kWriteStr(R"rust(
        __formatter.write_str($FMT)
    )rust");
    return quote(kWriteStr, {{"FMT", display.fmt}});
}

// Walks nested groups with an explicit stack instead of recursion. With `, .0.len(), max(.a, 1)`
// the result is `, _0.len(), max(a, 1)`: the dot before `len` follows a finished operand and is
// kept. The caller's stream moves only when the whole list is done, so an error leaves it where it
// was.
auto rewrite_dot_shorthand(ParseStream& input, bool expr_start) -> Result<TokenStream> {
    // The input of each group being rewritten, innermost last, beside the
    // groups of the output that the builder holds open.
    struct Level {
        ParseStream input;
        bool expr_start;
    };
    Vec<Level> levels;
    levels.push_back(Level{.input = input, .expr_start = expr_start});
    StreamBuilder out;
    while (true) {
        // Fetched anew on each turn, since the pushes and pops below change which level is last.
        Level& top = levels.back();
        if (top.input.is_empty()) {
            if (levels.size() == 1) {
                input.advance_to(top.input);
                return out.finish();
            }
            // Levels and open output groups go in step: the builder holds one open group for each
            // level above the first, so a pop needs its close.
            levels.pop_back();
            out.close();
            continue;
        }
        TRY_ASSIGN(const bool rewritten, rewrite_at(top.input, top.expr_start, out.tokens()));
        if (rewritten) {
            top.expr_start = false;
            continue;
        }
        // Must be read before the token is consumed. For a group it gives false, which is the
        // state the outer level resumes with once the group is closed.
        top.expr_start = sets_expr_start(top.input.cursor());
        if (const auto group = top.input.cursor().any_group()) {
            // The outer level steps past the group before the inner one is pushed, so it resumes
            // with the token after the closing delimiter.
            top.input.advance(group->after);
            const Group& old = *group->group;
            out.open(StreamBuilder::Open{
                .delimiter = old.delimiter,
                .span = old.span,
                .span_open = old.span_open,
                .span_close = old.span_close,
                .mark = 0,
                .tokens = {},
            });
            // The contents of a group begin at an expression start, so `f(.0)` becomes `f(_0)`.
            levels.push_back(Level{.input = ParseStream(group->inside), .expr_start = true});
            continue;
        }
        TRY_ASSIGN(TokenTree tree, top.input.parse_token_tree());
        out.push(MOVE(tree));
    }
}

namespace {

// Reads `#[error(...)]` into `attrs.display` or `attrs.transparent`.
auto parse_error_attribute(Attrs& attrs, const syntax::Attribute& attribute) -> Status {
    if (attribute.style == syntax::Attribute::Style::Path) {
        return refuse(attribute.path.tokens,
                      "expected attribute arguments in parentheses: #[error(...)]");
    }
    if (attribute.style == syntax::Attribute::Style::NameValue) {
        return refuse_at(attribute.eq_span, "expected parentheses: #[error(...)]");
    }
    TRY_ASSIGN(ParseStream input, syntax::attribute_args(attribute));
    Lookahead1 lookahead = input.lookahead1();
    if (lookahead.peek(token::kStrLiteral)) {
        TRY_ASSIGN(Literal fmt, input.parse_literal());
        // The fork tells a lone trailing comma from real arguments: `"text",` counts as having
        // none. Otherwise `input` still stands at the comma, which thus becomes the first token of
        // `args`.
        ParseStream after = input.fork();
        if (after.peek(token::kComma)) {
            (void)after.parse(token::kComma);
        }
        TokenStream args;
        if (after.is_empty()) {
            input.advance_to(after);
        } else {
            // Starts with false because the first token here should be the comma, not an
            // expression.
            TRY_ASSIGN(args, rewrite_dot_shorthand(input, false));
        }
        // Checked only after the arguments are parsed, so a malformed second attribute reports its
        // own error first.
        if (attrs.display) {
            return refuse(attribute.tokens, "only one #[error(...)] attribute is allowed");
        }
        const bool uses_format_macro = !args.empty();
        attrs.display.emplace(Display{
            .attribute = &attribute,
            .fmt = MOVE(fmt),
            .args = MOVE(args),
            .uses_format_macro = uses_format_macro,
            .calls_as_display = false,
            .field_traits = {},
        });
        return input.expect_empty();
    }
    if (lookahead.peek(kTransparent)) {
        TRY_ASSIGN(const Ident keyword, input.parse_keyword(kTransparent));
        if (attrs.transparent) {
            return refuse(attribute.tokens, "duplicate #[error(transparent)] attribute");
        }
        attrs.transparent.emplace(Transparent{.attribute = &attribute, .span = keyword.span});
        return input.expect_empty();
    }
    return lookahead.error();
}

}  // namespace

namespace attr {

// Adds to `out` without clearing it, which is how duplicates across several attributes are
// noticed. The first error ends the loop, with earlier attributes already recorded.
auto get(const Vec<syntax::Attribute>& attrs, Attrs& out) -> Status {
    for (const syntax::Attribute& attribute : attrs) {
        const Ident* name = helper_name(attribute);
        // Attributes with longer paths, such as `rustfmt::skip`, are passed over, as are one-word
        // names not listed below.
        if (name == nullptr) {
            continue;
        }
        if (name->text == "error") {
            TRY(parse_error_attribute(out, attribute));
        } else if (name->text == "source") {
            TRY(set_marker(out.source, attribute, "duplicate #[source] attribute"));
        } else if (name->text == "backtrace") {
            // A `from` with arguments is ignored, unlike `source` and `backtrace`, which refuse
            // them.
            TRY(set_marker(out.backtrace, attribute, "duplicate #[backtrace] attribute"));
        } else if (name->text == "from" && attribute.style == syntax::Attribute::Style::Path) {
            TRY(set_marker(out.from, attribute, "duplicate #[from] attribute"));
        }
    }
    return Unit{};
}

}  // namespace attr

}  // namespace causeway::derive
