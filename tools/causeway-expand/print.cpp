#include "print.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace causeway::tool {

namespace {

auto is_brace(const TokenTree& tree) -> bool {
    return tree.is_group() && tree.group().delimiter == Delimiter::Brace;
}

auto is_open_group(const TokenTree& tree) -> bool {
    return tree.is_group() && (tree.group().delimiter == Delimiter::Parenthesis ||
                               tree.group().delimiter == Delimiter::Bracket);
}

// Keywords that read better with a space before a parenthesis.
auto spaced_keyword(const TokenTree& tree) -> bool {
    if (!tree.is_ident()) {
        return false;
    }
    static constexpr std::string_view kKeywords[] = {
        "as",    "dyn",  "else", "for", "if",     "impl", "in",    "let",
        "match", "move", "mut",  "pub", "return", "use",  "where", "while",
    };
    for (const std::string_view keyword : kKeywords) {
        if (tree.ident().text == keyword) {
            return true;
        }
    }
    return false;
}

// Whether a space goes between `prev` and `next`. A space is dropped only
// where dropping it cannot change what the text lexes to: joint punctuation
// glues, alone punctuation before punctuation keeps its space (except before
// `'`, which never makes the punctuation before it joint), and an identifier
// or literal never touches another identifier or literal.
auto space_between(const TokenTree* before_prev, const TokenTree& prev, const TokenTree& next)
    -> bool {
    if (prev.is_punct() && prev.punct().spacing == Spacing::Joint) {
        return false;
    }
    // An invisible group's edges are unknown here: keep them apart.
    if ((prev.is_group() && prev.group().delimiter == Delimiter::None) ||
        (next.is_group() && next.group().delimiter == Delimiter::None)) {
        return true;
    }
    const bool next_quote = next.is_punct('\'');
    if (prev.is_punct() && next.is_punct() && !next_quote) {
        return true;
    }
    const bool prev_ident = prev.is_ident();
    const bool prev_keyword = spaced_keyword(prev);
    const bool next_alone = next.is_punct() && next.punct().spacing == Spacing::Alone;
    // `x,` `x;` `x: T` `core::fmt`, but `impl ::core`.
    if (next.is_punct(',') || next.is_punct(';')) {
        return false;
    }
    if (next.is_punct(':') && prev_ident && (next_alone || !prev_keyword)) {
        return false;
    }
    // `x.y` and `f().y`; a literal keeps its space, as `1 .` would lex as the
    // float `1.`.
    if ((next.is_punct('.') && !prev.is_literal()) || prev.is_punct('.')) {
        return false;
    }
    // `write!`, but `a != b`.
    if (next.is_punct('!') && next_alone && prev_ident && !prev_keyword) {
        return false;
    }
    // The second `:` of `::`.
    if (prev.is_punct(':') && before_prev != nullptr && before_prev->is_punct(':') &&
        before_prev->punct().spacing == Spacing::Joint) {
        return false;
    }
    // `#[..]`.
    if (prev.is_punct('#') && next.is_group()) {
        return false;
    }
    // `Vec<u8>`, `impl<T>`, `<'a>`, `Option<&(dyn E)>`.
    if (prev.is_punct('<') || (next.is_punct('<') && prev_ident)) {
        return false;
    }
    if (next.is_punct('>') && (prev_ident || prev.is_literal() || is_open_group(prev))) {
        return false;
    }
    // `&self`, `&'a T`, `&(..)`.
    if (prev.is_punct('&') && (next.is_ident() || next.is_group() || next_quote)) {
        return false;
    }
    // `f(x)`, `a[0]`, `write!(f)`, `vec![..]`, `f::<T>(x)`.
    if (is_open_group(next) && ((prev_ident && !prev_keyword) || prev.is_punct('!') ||
                                prev.is_punct('>') || prev.is_group())) {
        return false;
    }
    return true;
}

// The trees around one tree of a stream that decide how it prints: the two
// before it and the one after it, null where the stream has none.
struct Neighbours {
    const TokenTree* before_prev;
    const TokenTree* prev;
    const TokenTree* next;
};

class Printer {
public:
    // Prints one tree of a stream; `angle_depth` counts the `<` that the
    // stream's trees so far leave open.
    void tree_in_stream(const TokenTree& current, Neighbours around, bool block,
                        std::size_t& angle_depth);
    // Takes the text printed so far.
    auto take() -> std::string { return std::move(out_); }
    void newline() {
        if (!at_line_start_) {
            out_ += '\n';
            at_line_start_ = true;
        }
    }

private:
    void write(std::string_view text, bool space) {
        if (at_line_start_) {
            out_.append(indent_ * 4, ' ');
        } else if (space) {
            out_ += ' ';
        }
        out_ += text;
        at_line_start_ = false;
    }
    void tree(const TokenTree& tree, bool space);
    void stream(const TokenStream& tokens, bool block);

    std::string out_;
    std::size_t indent_ = 0;
    bool at_line_start_ = true;
};

void Printer::tree(const TokenTree& tree, bool space) {
    if (tree.is_ident()) {
        write(std::string_view(tree.ident().text.view()), space);
        return;
    }
    if (tree.is_literal()) {
        write(std::string_view(tree.literal().text.view()), space);
        return;
    }
    if (tree.is_punct()) {
        write(std::string_view(&tree.punct().ch, 1), space);
        return;
    }
    const Group& group = tree.group();
    const TokenStream& contents = group.contents();
    switch (group.delimiter) {
        case Delimiter::Brace:
            write("{", space);
            if (contents.empty()) {
                write("}", false);
                return;
            }
            ++indent_;
            newline();
            stream(contents, true);
            newline();
            --indent_;
            write("}", false);
            return;
        case Delimiter::Parenthesis:
        case Delimiter::Bracket:
            write(group.delimiter == Delimiter::Parenthesis ? "(" : "[", space);
            stream(contents, false);
            write(group.delimiter == Delimiter::Parenthesis ? ")" : "]", false);
            return;
        case Delimiter::None:
            // An invisible group prints as its contents.
            if (!contents.empty()) {
                write("", space);
                stream(contents, false);
            }
            return;
    }
}

// Whether a `>` after `prev` closes no angle bracket: the end of `->` or
// `=>`.
auto is_arrow_end(const TokenTree* prev) -> bool {
    return prev != nullptr && prev->is_punct() && prev->punct().spacing == Spacing::Joint &&
           (prev->punct().ch == '-' || prev->punct().ch == '=');
}

void Printer::tree_in_stream(const TokenTree& current, Neighbours around, bool block,
                             std::size_t& angle_depth) {
    // Commas inside `<...>` (generics) do not end a line.
    if (current.is_punct('<')) {
        ++angle_depth;
    } else if (current.is_punct('>') && angle_depth > 0 && !is_arrow_end(around.prev)) {
        --angle_depth;
    }
    const TokenTree* prev = around.prev;
    const TokenTree* next = around.next;
    tree(current, prev != nullptr && space_between(around.before_prev, *prev, current));
    if (!block) {
        return;
    }
    const bool attribute =
        current.is_group() && current.group().delimiter == Delimiter::Bracket && prev != nullptr &&
        (prev->is_punct('#') || (prev->is_punct('!') && around.before_prev != nullptr &&
                                 around.before_prev->is_punct('#')));
    // Commas end lines in brace bodies (fields, variants, match arms),
    // not in a top-level where clause.
    const bool statement_end =
        current.is_punct(';') || (current.is_punct(',') && angle_depth == 0 && indent_ > 0);
    const bool body_end = is_brace(current) && (next == nullptr || next->is_punct('#') ||
                                                (next->is_ident() && !next->is_ident("else")));
    if (attribute || statement_end || body_end) {
        newline();
    }
}

void Printer::stream(const TokenStream& tokens, bool block) {
    std::size_t angle_depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Neighbours around{
            .before_prev = i > 1 ? &tokens[i - 2] : nullptr,
            .prev = i > 0 ? &tokens[i - 1] : nullptr,
            .next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr,
        };
        tree_in_stream(tokens[i], around, block, angle_depth);
    }
}

}  // namespace

// The printer and the last trees pushed: the two printed last and the one
// that waits for the tree after it.
struct StreamPrinter::State {
    Printer printer;
    std::size_t angle_depth = 0;
    std::optional<TokenTree> before_prev;
    std::optional<TokenTree> prev;
    std::optional<TokenTree> waiting;

    void print_waiting(const TokenTree* next) {
        const Neighbours around{
            .before_prev = before_prev ? &*before_prev : nullptr,
            .prev = prev ? &*prev : nullptr,
            .next = next,
        };
        printer.tree_in_stream(*waiting, around, true, angle_depth);
        before_prev = std::move(prev);
        prev = std::move(waiting);
        waiting.reset();
    }
};

StreamPrinter::StreamPrinter() : state_(std::make_unique<State>()) {}

StreamPrinter::~StreamPrinter() = default;

void StreamPrinter::push(const TokenStream& trees) {
    for (const TokenTree& tree : trees) {
        if (state_->waiting) {
            state_->print_waiting(&tree);
        }
        state_->waiting = tree;
    }
}

auto StreamPrinter::take() -> std::string {
    return state_->printer.take();
}

auto StreamPrinter::finish() -> std::string {
    if (state_->waiting) {
        state_->print_waiting(nullptr);
    }
    state_->printer.newline();
    return state_->printer.take();
}

auto pretty_print(const TokenStream& tokens) -> std::string {
    StreamPrinter printer;
    printer.push(tokens);
    return printer.finish();
}

}  // namespace causeway::tool
