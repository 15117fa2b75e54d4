#include "token/token.h"

#include "base/ascii.h"
#include "base/check.h"
#include "token/walk.h"

namespace causeway {

Text::Text(Str text) {
    if (text.empty()) {
        return;
    }
    own(make_rc<const String>(text));
}

Text::Text(String&& text) {
    if (text.empty()) {
        return;
    }
    own(make_rc<const String>(MOVE(text)));
}

void Text::own(Rc<const String> string) {
    data_ = string->data();
    size_ = string->size();
    owner_ = MOVE(string).into_header();
}

auto Text::borrowed(Str text) -> Text {
    Text out;
    if (text.empty()) {
        return out;
    }
    out.data_ = text.data();
    out.size_ = text.size();
    return out;
}

auto Text::shared(const Rc<const String>& owner, Str part) -> Text {
    Text out = borrowed(part);
    if (!part.empty()) {
        out.owner_ = owner.share_header();
    }
    return out;
}

auto Text::substr(std::size_t offset, std::size_t count) const -> Text {
    Text out = *this;
    out.data_ = data_ + offset;
    out.size_ = count;
    return out;
}

void TokenStream::extend(const TokenStream& other) {
    if (&other == this) {
        extend(TokenStream(other));
        return;
    }
    trees_.reserve_more(other.size());
    for (const TokenTree& tree : other) {
        trees_.emplace_back(tree);
    }
}

// An empty stream takes over the other's buffer, unless its own is the
// larger one (reserved for more to come).
void TokenStream::extend(TokenStream&& other) {
    if (&other == this) {
        extend(TokenStream(other));
        return;
    }
    if (trees_.empty() && trees_.capacity() <= other.trees_.capacity()) {
        trees_ = MOVE(other.trees_);
        return;
    }
    trees_.append(MOVE(other.trees_));
}

// An empty constant stands in for the contents of a group that has none: its
// construction and destruction are constant, so it is neither built nor
// destroyed at run time, and no thread ever writes it.
auto Group::contents() const -> const TokenStream& {
    static constexpr TokenStream kEmpty;
    const TokenStream* tokens = stream.get();
    return tokens != nullptr ? *tokens : kEmpty;
}

auto TokenTree::span() const -> Span {
    switch (kind_) {
        case Kind::Group:
            return group_.span;
        case Kind::Ident:
            return ident_.span;
        case Kind::Punct:
            return punct_.span;
        case Kind::Literal:
            return literal_.span;
    }
    return Span::call_site();
}

auto can_be_raw(Str name) -> bool {
    return name != "_" && !is_path_segment_keyword(name);
}

namespace {

// kPunctChars as a table indexed by byte, for the lexer's every character.
struct PunctTable {
    bool is_punct[256] = {};

    constexpr PunctTable() {
        for (const char c : kPunctChars) {
            is_punct[static_cast<unsigned char>(c)] = true;
        }
    }
};

constexpr PunctTable kPunctTable;

}  // namespace

auto is_punct_char(char c) -> bool {
    return kPunctTable.is_punct[static_cast<unsigned char>(c)];
}

namespace {

constexpr Delimiter kVisibleDelimiters[] = {Delimiter::Parenthesis, Delimiter::Bracket,
                                            Delimiter::Brace};

}  // namespace

auto delimiter_opened_by(char c) -> Option<Delimiter> {
    for (const Delimiter delimiter : kVisibleDelimiters) {
        if (open_text(delimiter).front() == c) {
            return delimiter;
        }
    }
    return None;
}

auto delimiter_closed_by(char c) -> Option<Delimiter> {
    for (const Delimiter delimiter : kVisibleDelimiters) {
        if (close_text(delimiter).front() == c) {
            return delimiter;
        }
    }
    return None;
}

auto make_ident(Str text, Span span) -> Ident {
    return Ident{.text = Text(text), .span = span};
}

auto make_group(Delimiter delimiter, TokenStream contents, Span span) -> Group {
    return make_group(delimiter, MOVE(contents), span, span, span);
}

auto make_group(Delimiter delimiter, TokenStream contents, Span span, Span open, Span close)
    -> Group {
    // Empty contents need no node: contents() stands in for them.
    return Group{
        .delimiter = delimiter,
        .stream =
            contents.empty() ? Rc<const TokenStream>() : make_rc<const TokenStream>(MOVE(contents)),
        .span = span,
        .span_open = open,
        .span_close = close,
    };
}

namespace {

// How a string literal writes `c`: an escape, or empty when `c` stands for
// itself. Control characters other than the named ones are `\xNN`.
auto escape_of(char c, char (&hex)[4]) -> Str {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\0':
            return "\\0";
        default:
            break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
        return {};
    }
    hex[0] = '\\';
    hex[1] = 'x';
    hex[2] = hex_digit(byte >> 4);
    hex[3] = hex_digit(byte);
    return Str(hex, 4);
}

}  // namespace

// Characters that need no escape are appended a run at a time.
auto make_string_literal(Str value, Span span) -> Literal {
    String text;
    text.reserve(value.size() + 2);
    text += '"';
    std::size_t run = 0;
    char hex[4] = {};
    const char* chars = value.data();
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Printable ASCII other than a quote or a backslash stands for itself.
        const char c = chars[i];
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            continue;
        }
        const Str escape = escape_of(c, hex);
        if (escape.empty()) {
            continue;
        }
        text.append(value.substr(run, i - run));
        text.append(escape);
        run = i + 1;
    }
    text.append(value.substr(run));
    text += '"';
    return Literal{.text = MOVE(text), .span = span};
}

auto make_integer_literal(std::uint64_t value, Span span) -> Literal {
    return Literal{.text = decimal(value), .span = span};
}

void append_punct(TokenStream& out, Str chars, Span span) {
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

// Appends an identifier, literal or punctuation; returns whether the next
// token must follow without a space.
auto append_leaf(const TokenTree& tree, String& out) -> bool {
    if (tree.is_ident()) {
        out += tree.ident().text;
        return false;
    }
    if (tree.is_literal()) {
        out += tree.literal().text;
        return false;
    }
    out += tree.punct().ch;
    return tree.punct().spacing == Spacing::Joint;
}

// A group's opening text: the delimiter, and a space before any contents.
void append_open(const Group& group, String& out) {
    out += open_text(group.delimiter);
    if (!group.contents().empty() && group.delimiter != Delimiter::None) {
        out += ' ';
    }
}

void append_close(const Group& group, String& out) {
    if (!group.contents().empty() && group.delimiter != Delimiter::None) {
        out += ' ';
    }
    out += close_text(group.delimiter);
}

// Appends the canonical text of `tokens` to `out`.
void append_text(const TokenStream& tokens, String& out) {
    // Whether the next tree follows without a space.
    bool glued = true;
    TreeWalk walk(tokens);
    while (true) {
        const TreeWalk::Step step = walk.next();
        if (step == TreeWalk::Step::Done) {
            return;
        }
        if (step == TreeWalk::Step::Close) {
            append_close(walk.group(), out);
            // Nothing glues onto a closing delimiter.
            glued = false;
            continue;
        }
        if (!glued) {
            out += ' ';
        }
        if (step == TreeWalk::Step::Leaf) {
            glued = append_leaf(walk.tree(), out);
            continue;
        }
        append_open(walk.group(), out);
        glued = true;
    }
}

}  // namespace

auto to_string(const TokenStream& tokens) -> String {
    String out;
    append_text(tokens, out);
    return out;
}

auto to_string(const TokenTree& tree) -> String {
    String out;
    if (!tree.is_group()) {
        append_leaf(tree, out);
        return out;
    }
    append_open(tree.group(), out);
    append_text(tree.group().contents(), out);
    append_close(tree.group(), out);
    return out;
}

auto find_group_deeper_than(const TokenStream& tokens, std::size_t limit) -> const Group* {
    TreeWalk walk(tokens);
    while (true) {
        const TreeWalk::Step step = walk.next();
        if (step == TreeWalk::Step::Done) {
            return nullptr;
        }
        // An opened group's depth counts the group itself.
        if (step == TreeWalk::Step::Open && walk.depth() > limit) {
            return &walk.group();
        }
    }
}

}  // namespace causeway
