#include "print.h"

#include <string_view>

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

class Printer {
public:
    void stream(const TokenStream& tokens, bool block);
    auto finish() -> std::string {
        newline();
        return std::move(out_);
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
    void newline() {
        if (!at_line_start_) {
            out_ += '\n';
            at_line_start_ = true;
        }
    }
    void tree(const TokenTree& tree, bool space);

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

// Whether `tokens[i]` is a `>` that closes no angle bracket: the end of
// `->` or `=>`.
auto is_arrow_end(const TokenStream& tokens, std::size_t i) -> bool {
    return i > 0 && tokens[i - 1].is_punct() && tokens[i - 1].punct().spacing == Spacing::Joint &&
           (tokens[i - 1].punct().ch == '-' || tokens[i - 1].punct().ch == '=');
}

void Printer::stream(const TokenStream& tokens, bool block) {
    // Commas inside `<...>` (generics) do not end a line.
    std::size_t angle_depth = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TokenTree& current = tokens[i];
        if (current.is_punct('<')) {
            ++angle_depth;
        } else if (current.is_punct('>') && angle_depth > 0 && !is_arrow_end(tokens, i)) {
            --angle_depth;
        }
        const bool space =
            i > 0 && space_between(i > 1 ? &tokens[i - 2] : nullptr, tokens[i - 1], current);
        tree(current, space);
        if (!block) {
            continue;
        }
        const TokenTree* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
        const bool attribute =
            current.is_group() && current.group().delimiter == Delimiter::Bracket && i > 0 &&
            (tokens[i - 1].is_punct('#') ||
             (tokens[i - 1].is_punct('!') && i > 1 && tokens[i - 2].is_punct('#')));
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
}

}  // namespace

auto pretty_print(const TokenStream& tokens) -> std::string {
    Printer printer;
    printer.stream(tokens, true);
    return printer.finish();
}

}  // namespace causeway::tool
