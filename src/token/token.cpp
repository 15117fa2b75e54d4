#include "token/token.h"

namespace causeway {

void TokenStream::extend(const TokenStream& other) {
    trees_.insert(trees_.end(), other.trees_.begin(), other.trees_.end());
}

auto Group::contents() const -> const TokenStream& {
    static const TokenStream empty;
    return stream ? *stream : empty;
}

auto TokenTree::span() const -> Span {
    return std::visit([](const auto& tree) { return tree.span; }, tree_);
}

auto make_ident(std::string_view text, Span span) -> Ident {
    return Ident{.text = std::string(text), .span = span};
}

auto make_group(Delimiter delimiter, TokenStream contents, Span span) -> Group {
    return make_group(delimiter, std::move(contents), span, span, span);
}

auto make_group(Delimiter delimiter, TokenStream contents, Span span, Span open, Span close)
    -> Group {
    return Group{
        .delimiter = delimiter,
        .stream = std::make_shared<const TokenStream>(std::move(contents)),
        .span = span,
        .span_open = open,
        .span_close = close,
    };
}

auto make_string_literal(std::string_view value, Span span) -> Literal {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                text += "\\\"";
                break;
            case '\\':
                text += "\\\\";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\0':
                text += "\\0";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    text += "\\x";
                    text += kHex[byte >> 4];
                    text += kHex[byte & 0xf];
                } else {
                    text += c;
                }
        }
    }
    text += '"';
    return Literal{.text = std::move(text), .span = span};
}

auto make_integer_literal(std::uint64_t value, Span span) -> Literal {
    return Literal{.text = std::to_string(value), .span = span};
}

void append_punct(TokenStream& out, std::string_view chars, Span span) {
    for (std::size_t i = 0; i < chars.size(); ++i) {
        out.push_back(Punct{
            .ch = chars[i],
            .spacing = i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone,
            .span = span,
        });
    }
}

auto first_span(const TokenStream& tokens) -> Span {
    return tokens.empty() ? Span::call_site() : tokens[0].span();
}

auto last_span(const TokenStream& tokens) -> Span {
    return tokens.empty() ? Span::call_site() : tokens.back().span();
}

namespace {

auto open_delimiter(Delimiter delimiter) -> std::string_view {
    switch (delimiter) {
        case Delimiter::Parenthesis:
            return "(";
        case Delimiter::Brace:
            return "{";
        case Delimiter::Bracket:
            return "[";
        case Delimiter::None:
            break;
    }
    return "";
}

auto close_delimiter(Delimiter delimiter) -> std::string_view {
    switch (delimiter) {
        case Delimiter::Parenthesis:
            return ")";
        case Delimiter::Brace:
            return "}";
        case Delimiter::Bracket:
            return "]";
        case Delimiter::None:
            break;
    }
    return "";
}

// Appends one tree; returns whether the next token must follow without a space.
auto append_tree(const TokenTree& tree, std::string& out) -> bool {
    if (tree.is_ident()) {
        out += tree.ident().text;
        return false;
    }
    if (tree.is_literal()) {
        out += tree.literal().text;
        return false;
    }
    if (tree.is_punct()) {
        out += tree.punct().ch;
        return tree.punct().spacing == Spacing::Joint;
    }
    const Group& group = tree.group();
    out += open_delimiter(group.delimiter);
    const TokenStream& contents = group.contents();
    if (!contents.empty()) {
        if (group.delimiter != Delimiter::None) {
            out += ' ';
        }
        append_text(contents, out);
        if (group.delimiter != Delimiter::None) {
            out += ' ';
        }
    }
    out += close_delimiter(group.delimiter);
    return false;
}

}  // namespace

void append_text(const TokenStream& tokens, std::string& out) {
    bool glued = true;
    for (const TokenTree& tree : tokens) {
        if (!glued) {
            out += ' ';
        }
        glued = append_tree(tree, out);
    }
}

auto to_string(const TokenStream& tokens) -> std::string {
    std::string out;
    append_text(tokens, out);
    return out;
}

auto to_string(const TokenTree& tree) -> std::string {
    std::string out;
    append_tree(tree, out);
    return out;
}

}  // namespace causeway
