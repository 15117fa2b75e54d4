#include "token/token.h"

#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "base/check.h"

namespace causeway {

Text::Text(std::string_view text) {
    if (text.empty()) {
        return;
    }
    void* memory = ::operator new(sizeof(Block) + text.size());
    Block* block = new (memory) Block{.refs = 1};
    block_ = CountedPtr<Block>(block);
    char* chars = reinterpret_cast<char*>(block + 1);
    std::memcpy(chars, text.data(), text.size());
    data_ = chars;
    size_ = text.size();
}

auto Text::borrowed(std::string_view text) -> Text {
    Text out;
    if (text.empty()) {
        return out;
    }
    out.data_ = text.data();
    out.size_ = text.size();
    return out;
}

void Text::Block::destroy(Block* block) {
    ::operator delete(block);
}

auto Text::substr(std::size_t offset, std::size_t count) const -> Text {
    Text out = *this;
    out.data_ = data_ + offset;
    out.size_ = count;
    return out;
}

TokenStream::TokenStream(const TokenStream& other) {
    reallocate(other.size_);
    for (std::size_t i = 0; i < other.size_; ++i) {
        new (trees_ + i) TokenTree(other.trees_[i]);
    }
    size_ = other.size_;
}

auto TokenStream::operator=(const TokenStream& other) -> TokenStream& {
    if (this != &other) {
        TokenStream copy(other);
        *this = std::move(copy);
    }
    return *this;
}

auto TokenStream::operator=(TokenStream&& other) noexcept -> TokenStream& {
    if (this != &other) {
        if (trees_ != nullptr) {
            free_trees();
        }
        trees_ = other.trees_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.trees_ = nullptr;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

void TokenStream::free_trees() {
    destroy_trees();
    ::operator delete(block());
    trees_ = nullptr;
    capacity_ = 0;
}

// Punctuation owns nothing: its destructor is skipped.
void TokenStream::destroy_trees() {
    for (std::size_t i = 0; i < size_; ++i) {
        if (!trees_[i].is_punct()) {
            trees_[i].~TokenTree();
        }
    }
    size_ = 0;
}

void TokenStream::reallocate(std::size_t capacity) {
    if (capacity == 0) {
        return;
    }
    CHECK(capacity <= (std::numeric_limits<std::size_t>::max() - kHeader) / sizeof(TokenTree));
    char* memory = static_cast<char*>(::operator new(kHeader + capacity * sizeof(TokenTree)));
    auto* fresh = reinterpret_cast<TokenTree*>(memory + kHeader);
    for (std::size_t i = 0; i < size_; ++i) {
        new (fresh + i) TokenTree(std::move(trees_[i]));
        trees_[i].~TokenTree();
    }
    if (trees_ != nullptr) {
        ::operator delete(block());
    }
    trees_ = fresh;
    capacity_ = capacity;
}

void TokenStream::reserve(std::size_t count) {
    if (count > capacity_) {
        reallocate(count);
    }
}

void TokenStream::make_room(std::size_t more) {
    const std::size_t needed = size_ + more;
    if (needed <= capacity_) {
        return;
    }
    const std::size_t doubled = capacity_ < 4 ? 8 : 2 * capacity_;
    reallocate(needed > doubled ? needed : doubled);
}

void TokenStream::extend(const TokenStream& other) {
    if (&other == this) {
        extend(TokenStream(other));
        return;
    }
    make_room(other.size_);
    for (std::size_t i = 0; i < other.size_; ++i) {
        new (trees_ + size_) TokenTree(other.trees_[i]);
        ++size_;
    }
}

// An empty stream takes over the other's buffer, unless its own is the
// larger one (reserved for more to come).
void TokenStream::extend(TokenStream&& other) {
    if (&other == this) {
        extend(TokenStream(other));
        return;
    }
    if (size_ == 0 && capacity_ <= other.capacity_) {
        *this = std::move(other);
        return;
    }
    make_room(other.size_);
    for (std::size_t i = 0; i < other.size_; ++i) {
        new (trees_ + size_) TokenTree(std::move(other.trees_[i]));
        ++size_;
    }
    other.destroy_trees();
}

SharedStream::SharedStream(TokenStream&& tokens) {
    static_assert(sizeof(Node) <= TokenStream::kHeader && alignof(Node) <= alignof(TokenTree));
    static_assert(TokenStream::kHeader % alignof(TokenTree) == 0);
    if (tokens.trees_ == nullptr) {
        return;
    }
    node_ = CountedPtr<Node>(new (tokens.block()) Node{.refs = 1, .tokens = std::move(tokens)});
}

// The node's stream is not destroyed as a member: freeing its buffer frees
// the node too, so the trees go first and the buffer last.
void SharedStream::Node::destroy(Node* node) {
    void* block = node->tokens.block();
    node->tokens.destroy_trees();
    ::operator delete(block);
}

auto Group::contents() const -> const TokenStream& {
    static const TokenStream empty;
    const TokenStream* tokens = stream.get();
    return tokens != nullptr ? *tokens : empty;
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

auto can_be_raw(std::string_view name) -> bool {
    return name != "_" && !is_path_segment_keyword(name);
}

namespace {

// kPunctChars as a table indexed by byte, for the lexer's every character.
struct PunctTable {
    std::array<bool, 256> is_punct{};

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

auto make_ident(std::string_view text, Span span) -> Ident {
    return Ident{.text = Text(text), .span = span};
}

auto make_group(Delimiter delimiter, TokenStream contents, Span span) -> Group {
    return make_group(delimiter, std::move(contents), span, span, span);
}

auto make_group(Delimiter delimiter, TokenStream contents, Span span, Span open, Span close)
    -> Group {
    // Empty contents need no node: contents() stands in for them.
    return Group{
        .delimiter = delimiter,
        .stream = contents.empty() ? SharedStream() : SharedStream(std::move(contents)),
        .span = span,
        .span_open = open,
        .span_close = close,
    };
}

namespace {

// How a string literal writes `c`: an escape, or empty when `c` stands for
// itself. Control characters other than the named ones are `\xNN`.
auto escape_of(char c, std::array<char, 4>& hex) -> std::string_view {
    static constexpr char kHex[] = "0123456789abcdef";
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
    hex = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf]};
    return std::string_view(hex.data(), hex.size());
}

}  // namespace

// Characters that need no escape are appended a run at a time.
auto make_string_literal(std::string_view value, Span span) -> Literal {
    std::string text;
    text.reserve(value.size() + 2);
    text += '"';
    std::size_t run = 0;
    std::array<char, 4> hex{};
    const char* chars = value.data();
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Printable ASCII other than a quote or a backslash stands for itself.
        const char c = chars[i];
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            continue;
        }
        const std::string_view escape = escape_of(c, hex);
        if (escape.empty()) {
            continue;
        }
        text.append(value.substr(run, i - run));
        text.append(escape);
        run = i + 1;
    }
    text.append(value.substr(run));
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

// Appends an identifier, literal or punctuation; returns whether the next
// token must follow without a space.
auto append_leaf(const TokenTree& tree, std::string& out) -> bool {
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
void append_open(const Group& group, std::string& out) {
    out += open_text(group.delimiter);
    if (!group.contents().empty() && group.delimiter != Delimiter::None) {
        out += ' ';
    }
}

void append_close(const Group& group, std::string& out) {
    if (!group.contents().empty() && group.delimiter != Delimiter::None) {
        out += ' ';
    }
    out += close_text(group.delimiter);
}

}  // namespace

// Groups are walked with an explicit stack, so that nesting costs heap, not
// native stack.
void append_text(const TokenStream& tokens, std::string& out) {
    struct Frame {
        const TokenTree* next;
        const TokenTree* end;
        // The group whose contents this frame walks; null at the top.
        const Group* group;
        // Whether the next tree follows without a space.
        bool glued;
    };
    std::vector<Frame> stack;
    stack.push_back(
        Frame{.next = tokens.begin(), .end = tokens.end(), .group = nullptr, .glued = true});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.end) {
            if (top.group != nullptr) {
                append_close(*top.group, out);
            }
            stack.pop_back();
            continue;
        }
        const TokenTree& tree = *top.next;
        ++top.next;
        if (!top.glued) {
            out += ' ';
        }
        if (!tree.is_group()) {
            top.glued = append_leaf(tree, out);
            continue;
        }
        // Nothing glues onto a closing delimiter.
        top.glued = false;
        const Group& group = tree.group();
        append_open(group, out);
        stack.push_back(Frame{
            .next = group.contents().begin(),
            .end = group.contents().end(),
            .group = &group,
            .glued = true,
        });
    }
}

auto to_string(const TokenStream& tokens) -> std::string {
    std::string out;
    append_text(tokens, out);
    return out;
}

auto to_string(const TokenTree& tree) -> std::string {
    std::string out;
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
    using Iterator = const TokenTree*;
    // The trees still to visit at each open level; the stack's size is the
    // nesting depth of the trees its top frame holds.
    std::vector<std::pair<Iterator, Iterator>> stack;
    stack.emplace_back(tokens.begin(), tokens.end());
    while (!stack.empty()) {
        auto& [next, end] = stack.back();
        if (next == end) {
            stack.pop_back();
            continue;
        }
        const TokenTree& tree = *next;
        ++next;
        if (!tree.is_group()) {
            continue;
        }
        if (stack.size() > limit) {
            return &tree.group();
        }
        const TokenStream& contents = tree.group().contents();
        stack.emplace_back(contents.begin(), contents.end());
    }
    return nullptr;
}

}  // namespace causeway
