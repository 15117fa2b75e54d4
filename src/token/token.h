// The token model: the engine's mirror of the compiler's token trees.
//
// A TokenStream owns a sequence of trees. A Group shares its contents through
// an immutable pointer, so copying a stream or a group is cheap and never
// copies nested tokens. Spans are opaque ids handed in by whoever built the
// input (the bridge or the lexer); the engine only copies them.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/check.h"

namespace causeway {

// A source location id. Id 0 is the call site of the derive. An id with the
// kCallSiteAt bit set names the call site located at the span of its other
// bits: names resolve where the generated impl is, and the compiler reports
// at that span (proc_macro's `Span::call_site().located_at(span)`). Input
// ids never have the bit set.
struct Span {
    static constexpr std::uint32_t kCallSiteAt = 0x80000000u;

    std::uint32_t id = 0;

    static constexpr auto call_site() -> Span { return Span{}; }
    // The call site located at `span`: for generated `self` and bindings,
    // which must resolve as the method's own wherever the token that made
    // them came from. Located at the call site, it is the call site.
    static constexpr auto call_site_at(Span span) -> Span {
        return span.id == 0 ? Span{} : Span{.id = span.id | kCallSiteAt};
    }
    // The span the compiler reports at.
    constexpr auto location() const -> Span { return Span{.id = id & ~kCallSiteAt}; }
    friend auto operator==(Span, Span) -> bool = default;
};

// An owner of a node that counts its owners: the node's `refs`, atomic so
// that copies may live on several threads, starts at one for the first
// owner, and the last owner frees the node through `Node::destroy`. Inline:
// tokens are copied, moved and destroyed on every path.
template <class Node>
class CountedPtr {
public:
    CountedPtr() = default;
    // Adopts a node whose count is one.
    explicit CountedPtr(Node* node) : node_(node) {}
    CountedPtr(const CountedPtr& other) noexcept : node_(other.node_) { acquire(); }
    CountedPtr(CountedPtr&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
    auto operator=(const CountedPtr& other) noexcept -> CountedPtr& {
        other.acquire();
        release();
        node_ = other.node_;
        return *this;
    }
    auto operator=(CountedPtr&& other) noexcept -> CountedPtr& {
        if (this != &other) {
            release();
            node_ = other.node_;
            other.node_ = nullptr;
        }
        return *this;
    }
    // The test inline, the count not: an empty owner (borrowed text) costs no call.
    ~CountedPtr() {
        if (node_ != nullptr) {
            drop();
        }
    }

    auto get() const -> Node* { return node_; }

private:
    void acquire() const {
        if (node_ != nullptr) {
            node_->refs.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void release() {
        if (node_ != nullptr) {
            drop();
            node_ = nullptr;
        }
    }
    void drop() {
        if (node_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Node::destroy(node_);
        }
    }

    Node* node_ = nullptr;
};

// Immutable token text, cheap to copy. It views characters in a shared,
// reference-counted block, or characters that outlive every token made from
// them (a Template keeps its own). Copies share the block; the count is
// atomic, so that one stream's tokens may be copied on several threads.
class Text {
public:
    Text() = default;
    // A copy of `text` in a block of its own.
    Text(std::string_view text);
    Text(const char* text) : Text(std::string_view(text)) {}
    Text(const std::string& text) : Text(std::string_view(text)) {}
    // A view of characters that outlive every token made from it.
    static auto borrowed(std::string_view text) -> Text;

    auto view() const -> std::string_view { return std::string_view(data_, size_); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(data_, size_); }
    auto data() const -> const char* { return data_; }
    auto size() const -> std::size_t { return size_; }
    auto empty() const -> bool { return size_ == 0; }
    auto operator[](std::size_t index) const -> char { return data_[index]; }
    // `count` characters from `offset` on, sharing this text's block.
    auto substr(std::size_t offset, std::size_t count) const -> Text;

    // Sizes first: they settle most comparisons without reading a character.
    friend auto operator==(const Text& text, std::string_view other) -> bool {
        return text.size_ == other.size() &&
               (text.size_ == 0 || std::memcmp(text.data_, other.data(), text.size_) == 0);
    }
    // Exact matches for the other operands, which would otherwise convert to
    // either side.
    friend auto operator==(const Text& text, const Text& other) -> bool {
        return text == other.view();
    }
    // A literal's size is known without scanning for its end.
    template <std::size_t N>
    friend auto operator==(const Text& text, const char (&other)[N]) -> bool {
        return text.size_ == N - 1 && std::memcmp(text.data_, other, N - 1) == 0;
    }
    friend auto operator==(const Text& text, const std::string& other) -> bool {
        return text == std::string_view(other);
    }

private:
    // The block's header; its characters follow it.
    struct Block {
        std::atomic<std::size_t> refs;

        static void destroy(Block* block);
    };

    const char* data_ = "";
    std::size_t size_ = 0;
    CountedPtr<Block> block_;
};

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
// The characters that open and close a visible group ("()", "{}", "[]"); an
// invisible group has none, and gives the empty text. Inline: the lexer asks
// for every character.
struct DelimiterText {
    std::string_view open;
    std::string_view close;
};
// Indexed by Delimiter.
inline constexpr DelimiterText kDelimiterTexts[] = {{"(", ")"}, {"{", "}"}, {"[", "]"}, {"", ""}};
static_assert(static_cast<std::size_t>(Delimiter::None) + 1 == std::size(kDelimiterTexts));

inline auto open_text(Delimiter delimiter) -> std::string_view {
    return kDelimiterTexts[static_cast<std::size_t>(delimiter)].open;
}
inline auto close_text(Delimiter delimiter) -> std::string_view {
    return kDelimiterTexts[static_cast<std::size_t>(delimiter)].close;
}
enum class Spacing : std::uint8_t { Alone, Joint };

// An identifier. A raw identifier keeps its `r#` prefix in `text`, so that
// identifiers compare by their full text as the compiler prints them.
struct Ident {
    Text text;
    Span span;

    auto is_raw() const -> bool { return text.size() > 2 && text[0] == 'r' && text[1] == '#'; }
    // The text without a raw prefix.
    auto unraw() const -> std::string_view {
        return is_raw() ? text.view().substr(2) : text.view();
    }
    auto operator==(std::string_view other) const -> bool { return text == other; }
};

// The keywords that may stand as a path segment. They, and `_`, are the
// identifiers that have no raw form: `r#self` is no identifier.
inline constexpr std::string_view kPathSegmentKeywords[] = {"crate", "self", "Self", "super"};

// Inline, with a test of the length first: the parser asks of most identifiers.
inline auto is_path_segment_keyword(std::string_view name) -> bool {
    if (name.size() < 4 || name.size() > 5) {
        return false;
    }
    for (const std::string_view keyword : kPathSegmentKeywords) {
        if (name == keyword) {
            return true;
        }
    }
    return false;
}
// Whether `r#` and `name` make a raw identifier: `name` is neither `_` nor a
// path segment keyword. (Whether `name` is identifier text at all is the
// caller's question.)
auto can_be_raw(std::string_view name) -> bool;

// The characters a punctuation token may hold: each lexes as one Punct.
inline constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

auto is_punct_char(char c) -> bool;

// One punctuation character; Joint means the next token is punctuation
// glued to this one (`::` is `:` joint, `:` alone).
struct Punct {
    char ch = 0;
    Spacing spacing = Spacing::Alone;
    Span span;
};

// A literal, kept as its source text (`"a\n"`, `r#"x"#`, `0u8`, `'c'`).
struct Literal {
    Text text;
    Span span;
};

class TokenTree;
struct Group;

// The trees live in a buffer the stream manages itself, walked with plain
// pointer loops: the library's vector costs several calls per tree where
// the engine is built without inlining. Every buffer starts with a header of
// kHeader bytes, room for the node of the SharedStream the stream may become
// (a group's contents), so that a group costs one allocation, not two.
class TokenStream {
public:
    TokenStream() = default;
    TokenStream(const TokenStream& other);
    TokenStream(TokenStream&& other) noexcept
        : trees_(other.trees_), size_(other.size_), capacity_(other.capacity_) {
        other.trees_ = nullptr;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    auto operator=(const TokenStream& other) -> TokenStream&;
    auto operator=(TokenStream&& other) noexcept -> TokenStream&;
    // Inline: most streams destroyed are empty, moved from or never filled.
    ~TokenStream() {
        if (trees_ != nullptr) {
            free_trees();
        }
    }

    auto begin() const -> const TokenTree* { return trees_; }
    auto end() const -> const TokenTree*;
    auto size() const -> std::size_t { return size_; }
    auto empty() const -> bool { return size_ == 0; }
    auto operator[](std::size_t index) const -> const TokenTree&;
    auto back() const -> const TokenTree&;

    // Constructs the tree in place from a tree, identifier, punct, literal or group.
    template <class Tree>
    void push_back(Tree&& tree);
    void extend(const TokenStream& other);
    // Moves the trees of `other` over, leaving it empty.
    void extend(TokenStream&& other);
    void reserve(std::size_t count);

private:
    friend class SharedStream;
    static constexpr std::size_t kHeader = 32;

    // The start of the buffer's allocation: its header.
    auto block() const -> void* { return reinterpret_cast<char*>(trees_) - kHeader; }
    // Room for `more` trees, growing geometrically.
    void make_room(std::size_t more);
    // Moves the trees into a buffer of `capacity` trees.
    void reallocate(std::size_t capacity);
    void destroy_trees();
    // Destroys the trees and frees the buffer.
    void free_trees();

    TokenTree* trees_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A group's contents, immutable and shared by every copy of the group
// through a count that is atomic, as Text's is. The node (count and stream)
// lives in the header of the stream's own buffer.
class SharedStream {
public:
    SharedStream() = default;
    explicit SharedStream(TokenStream&& tokens);

    // The stream, or null for a group built without one (or from a stream
    // that never had a buffer).
    auto get() const -> const TokenStream* {
        return node_.get() == nullptr ? nullptr : &node_.get()->tokens;
    }

private:
    struct Node {
        std::atomic<std::size_t> refs;
        TokenStream tokens;

        // Frees the buffer, node and trees.
        static void destroy(Node* node);
    };

    CountedPtr<Node> node_;
};

struct Group {
    Delimiter delimiter = Delimiter::None;
    SharedStream stream;
    // The whole group, and its opening and closing delimiters.
    Span span;
    Span span_open;
    Span span_close;

    auto contents() const -> const TokenStream&;
};

// One token tree: a tagged union of the four kinds, so that the hot copy and
// destroy paths are plain switches.
class TokenTree {
public:
    TokenTree(const Group& group) : kind_(Kind::Group) { new (&group_) Group(group); }
    TokenTree(Group&& group) : kind_(Kind::Group) { new (&group_) Group(std::move(group)); }
    TokenTree(const Ident& ident) : kind_(Kind::Ident) { new (&ident_) Ident(ident); }
    TokenTree(Ident&& ident) : kind_(Kind::Ident) { new (&ident_) Ident(std::move(ident)); }
    TokenTree(Punct punct) : kind_(Kind::Punct) { new (&punct_) Punct(punct); }
    TokenTree(const Literal& literal) : kind_(Kind::Literal) { new (&literal_) Literal(literal); }
    TokenTree(Literal&& literal) : kind_(Kind::Literal) {
        new (&literal_) Literal(std::move(literal));
    }
    TokenTree(const TokenTree& other) : kind_(other.kind_) { construct_from(other); }
    TokenTree(TokenTree&& other) noexcept : kind_(other.kind_) { construct_from(std::move(other)); }
    auto operator=(const TokenTree& other) -> TokenTree& {
        if (this != &other) {
            destroy();
            kind_ = other.kind_;
            construct_from(other);
        }
        return *this;
    }
    auto operator=(TokenTree&& other) noexcept -> TokenTree& {
        if (this != &other) {
            destroy();
            kind_ = other.kind_;
            construct_from(std::move(other));
        }
        return *this;
    }
    ~TokenTree() { destroy(); }

    auto is_group() const -> bool { return kind_ == Kind::Group; }
    auto is_ident() const -> bool { return kind_ == Kind::Ident; }
    auto is_punct() const -> bool { return kind_ == Kind::Punct; }
    auto is_literal() const -> bool { return kind_ == Kind::Literal; }

    auto group() const -> const Group& {
        check_kind(Kind::Group);
        return group_;
    }
    auto ident() const -> const Ident& {
        check_kind(Kind::Ident);
        return ident_;
    }
    auto punct() const -> const Punct& {
        check_kind(Kind::Punct);
        return punct_;
    }
    auto literal() const -> const Literal& {
        check_kind(Kind::Literal);
        return literal_;
    }

    // The span of the whole tree (a group's span covers both delimiters).
    auto span() const -> Span;

    // Whether this is the identifier `text` / the punctuation `ch`.
    auto is_ident(std::string_view text) const -> bool { return is_ident() && ident_.text == text; }
    auto is_punct(char ch) const -> bool { return is_punct() && punct_.ch == ch; }

private:
    enum class Kind : std::uint8_t { Group, Ident, Punct, Literal };

    void check_kind(Kind kind) const;
    template <class Other>
    void construct_from(Other&& other);
    void destroy();

    Kind kind_;
    union {
        Group group_;
        Ident ident_;
        Punct punct_;
        Literal literal_;
    };
};

template <class Other>
void TokenTree::construct_from(Other&& other) {
    switch (other.kind_) {
        case Kind::Group:
            new (&group_) Group(std::forward<Other>(other).group_);
            return;
        case Kind::Ident:
            new (&ident_) Ident(std::forward<Other>(other).ident_);
            return;
        case Kind::Punct:
            new (&punct_) Punct(other.punct_);
            return;
        case Kind::Literal:
            new (&literal_) Literal(std::forward<Other>(other).literal_);
            return;
    }
}

// Inline, so that a kind test costs no call on the paths that read every token.
inline void TokenTree::check_kind(Kind kind) const {
    CHECK(kind_ == kind);
}

inline void TokenTree::destroy() {
    switch (kind_) {
        case Kind::Group:
            group_.~Group();
            return;
        case Kind::Ident:
            ident_.~Ident();
            return;
        case Kind::Punct:
            return;
        case Kind::Literal:
            literal_.~Literal();
            return;
    }
}

inline auto TokenStream::end() const -> const TokenTree* {
    return trees_ + size_;
}
inline auto TokenStream::operator[](std::size_t index) const -> const TokenTree& {
    return trees_[index];
}
inline auto TokenStream::back() const -> const TokenTree& {
    return trees_[size_ - 1];
}

// A tree of this very stream is copied before the buffer moves.
template <class Tree>
void TokenStream::push_back(Tree&& tree) {
    if (size_ < capacity_) {
        new (trees_ + size_) TokenTree(std::forward<Tree>(tree));
        ++size_;
        return;
    }
    TokenTree copy(std::forward<Tree>(tree));
    make_room(1);
    new (trees_ + size_) TokenTree(std::move(copy));
    ++size_;
}

// Token builders. Every builder takes the span of the new token.
auto make_ident(std::string_view text, Span span) -> Ident;
auto make_group(Delimiter delimiter, TokenStream contents, Span span) -> Group;
auto make_group(Delimiter delimiter, TokenStream contents, Span span, Span open, Span close)
    -> Group;
// A string literal whose value is `value`, escaped as the compiler would.
auto make_string_literal(std::string_view value, Span span) -> Literal;
// An unsuffixed integer literal.
auto make_integer_literal(std::uint64_t value, Span span) -> Literal;

// Appends punctuation such as "::" or "->": every character but the last is
// joint, the last is alone.
void append_punct(TokenStream& out, std::string_view chars, Span span);

// The spans of the first and of the last token of some tokens: the range
// that an error about them covers.
struct SpanRange {
    Span first;
    Span last;
};

// The span of the first and of the last token of a stream (the call site
// when the stream is empty).
auto first_span(const TokenStream& tokens) -> Span;
auto last_span(const TokenStream& tokens) -> Span;

// Canonical text: tokens separated by one space, except after joint
// punctuation. Identical tokens always give identical text.
auto to_string(const TokenStream& tokens) -> std::string;
auto to_string(const TokenTree& tree) -> std::string;
void append_text(const TokenStream& tokens, std::string& out);

// The first group (in pre-order) that lies inside `limit` other groups or
// more, or null when the stream nests no deeper than `limit` levels. Walks
// without recursion, whatever the depth.
auto find_group_deeper_than(const TokenStream& tokens, std::size_t limit) -> const Group*;

// Things that write themselves as tokens. Generic code calls
// to_tokens(value, out) for any node; these are the token model's own.
inline void to_tokens(const TokenStream& tokens, TokenStream& out) {
    out.extend(tokens);
}
inline void to_tokens(const TokenTree& tree, TokenStream& out) {
    out.push_back(tree);
}
inline void to_tokens(const Ident& ident, TokenStream& out) {
    out.push_back(ident);
}
inline void to_tokens(const Literal& literal, TokenStream& out) {
    out.push_back(literal);
}
inline void to_tokens(const Group& group, TokenStream& out) {
    out.push_back(group);
}

}  // namespace causeway
