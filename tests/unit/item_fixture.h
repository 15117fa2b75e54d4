// Test fixtures that take Rust text through the lexer, the parser and the
// item model, and map spans back to the text they cover.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "derive/ast.h"
#include "lex/lexer.h"
#include "lex/source_map.h"
#include "parse/cursor.h"
#include "parse/error.h"
#include "parse/parse_stream.h"
#include "support.h"
#include "syntax/derive_input.h"
#include "syntax/ty.h"

namespace causeway::fixture {

// `$[ ... ]` in test sources stands for an invisible group, the way
// `macro_rules!` hands over a `$t:ty` fragment; the group keeps the
// bracket's spans.
inline auto make_invisible(const TokenStream& tokens) -> TokenStream {
    TokenStream out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TokenTree& tree = tokens[i];
        if (tree.is_punct('$') && i + 1 < tokens.size() && tokens[i + 1].is_group() &&
            tokens[i + 1].group().delimiter == Delimiter::Bracket) {
            const Group& bracket = tokens[i + 1].group();
            out.push_back(make_group(Delimiter::None, make_invisible(bracket.contents()),
                                     bracket.span, bracket.span_open, bracket.span_close));
            ++i;
            continue;
        }
        if (tree.is_group()) {
            const Group& group = tree.group();
            out.push_back(make_group(group.delimiter, make_invisible(group.contents()), group.span,
                                     group.span_open, group.span_close));
            continue;
        }
        out.push_back(tree);
    }
    return out;
}

// Text lexed without a source map, so every token is at the call site.
inline auto lexed(std::string_view text) -> TokenStream {
    auto tokens = lex(text, nullptr);
    if (!tokens.ok()) {
        ADD_FAILURE() << "does not lex: " << text << ": " << tokens.error().message;
        return TokenStream{};
    }
    return std::move(tokens).value();
}

// The canonical text of lexed `text`, to compare streams by their tokens:
// spacing counts only where it makes punctuation joint, so where a
// generated token follows an interpolated one, the expected text has a
// space there (`as_ref()? .as_dyn_error()`).
inline auto canonical(std::string_view text) -> std::string {
    return std_string(to_string(lexed(text)));
}

// Source text lexed with a source map into a buffer. Everything parsed from
// it borrows from here, so a Source stays at one address.
struct Source {
    std::string text;
    SourceMap map;
    TokenStream tokens;
    std::unique_ptr<TokenBuffer> buffer;

    explicit Source(std::string_view source) : text(source), map(text) {
        auto lexed = lex(text, &map);
        if (!lexed.ok()) {
            ADD_FAILURE() << "does not lex: " << text;
        } else {
            tokens = make_invisible(lexed.value());
        }
        buffer = std::make_unique<TokenBuffer>(tokens);
    }
    Source(const Source&) = delete;
    auto operator=(const Source&) -> Source& = delete;

    auto stream() const -> ParseStream { return ParseStream(buffer->begin()); }

    // The source text from the start of `start` to the end of `end`, or
    // "<call site>".
    auto covered(Span start, Span end) const -> std::string {
        const auto first = map.range(start);
        const auto last = map.range(end);
        if (!first || !last) {
            return "<call site>";
        }
        return text.substr(first->begin, last->end - first->begin);
    }
    auto covered(Span span) const -> std::string { return covered(span, span); }
    auto covered(const Error& error) const -> std::string {
        return covered(error.start, error.end);
    }
    auto covered(SpanRange spans) const -> std::string { return covered(spans.first, spans.last); }
    // The source text of a node's tokens; empty for no tokens.
    auto covered(const TokenStream& tokens) const -> std::string {
        return tokens.empty() ? "" : covered(first_span(tokens), last_span(tokens));
    }

    // Where a span starts in the text; npos for the call site.
    auto offset(Span span) const -> std::size_t {
        const auto range = map.range(span);
        return range ? range->begin : std::string::npos;
    }
    // Whether the span starts at the first occurrence of `context` in the
    // text: it tells apart tokens of the same text.
    auto span_is(Span span, std::string_view context) const -> bool {
        const std::size_t at = text.find(context);
        return at != std::string::npos && offset(span) == at;
    }
};

// The derive input of a whole source, or nothing (with a test failure) when
// it does not parse.
inline auto parse_input(const Source& source) -> std::optional<syntax::DeriveInput> {
    ParseStream stream = source.stream();
    auto parsed = syntax::parse_derive_input(stream);
    if (!parsed.ok()) {
        ADD_FAILURE() << "does not parse: " << parsed.error().message << "\n" << source.text;
        return std::nullopt;
    }
    return std::move(parsed).value();
}

// One item built into its model; a refused item is a test failure and
// leaves `model` empty.
struct Item : Source {
    std::optional<syntax::DeriveInput> input;
    std::optional<derive::Input> model;

    explicit Item(std::string_view source) : Source(source), input(parse_input(*this)) {
        if (!input) {
            return;
        }
        auto built = derive::Input::from_syn(*input);
        if (!built.ok()) {
            ADD_FAILURE() << "model refused: " << built.error().message << "\n" << source;
            return;
        }
        model.emplace(std::move(built).value());
    }

    auto as_struct() const -> const derive::Struct& { return *model->item.as_struct(); }
    auto as_enum() const -> const derive::Enum& { return *model->item.as_enum(); }
};

// A display's field traits as standard pairs, in the set's order.
inline auto trait_pairs(const derive::FieldTraits& traits)
    -> std::set<std::pair<std::size_t, derive::Trait>> {
    std::set<std::pair<std::size_t, derive::Trait>> out;
    for (const derive::FieldTrait& trait : traits) {
        out.emplace(trait.position, trait.trait);
    }
    return out;
}

// A type parsed from the whole of `text`, or nothing.
inline auto parse_type_text(std::string_view text) -> std::optional<syntax::Type> {
    const Source source(text);
    ParseStream stream = source.stream();
    auto ty = syntax::parse_type(stream);
    if (!ty.ok() || !stream.is_empty()) {
        return std::nullopt;
    }
    return std::move(ty).value();
}

}  // namespace causeway::fixture
