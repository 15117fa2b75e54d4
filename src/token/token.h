// The token model: the engine's mirror of the compiler's token trees.
//
// A TokenStream owns a sequence of trees. A Group shares its contents through
// an immutable pointer, so copying a stream or a group is cheap and never
// copies nested tokens. Spans are opaque ids handed in by whoever built the
// input (the bridge or the lexer); the engine only copies them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <new>
#include <vector>

#include "base/check.h"

namespace causeway {

// A source location id. Id 0 is the call site of the derive.
struct Span {
    std::uint32_t id = 0;

    static constexpr auto call_site() -> Span { return Span{}; }
    friend auto operator==(Span, Span) -> bool = default;
};

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : std::uint8_t { Alone, Joint };

// An identifier. A raw identifier keeps its `r#` prefix in `text`, so that
// identifiers compare by their full text as the compiler prints them.
struct Ident {
    std::string text;
    Span span;

    auto is_raw() const -> bool { return text.size() > 2 && text[0] == 'r' && text[1] == '#'; }
    // The text without a raw prefix.
    auto unraw() const -> std::string_view {
        return is_raw() ? std::string_view(text).substr(2) : std::string_view(text);
    }
    auto operator==(std::string_view other) const -> bool { return text == other; }
};

// One punctuation character; Joint means the next token is punctuation
// glued to this one (`::` is `:` joint, `:` alone).
struct Punct {
    char ch = 0;
    Spacing spacing = Spacing::Alone;
    Span span;
};

// A literal, kept as its source text (`"a\n"`, `r#"x"#`, `0u8`, `'c'`).
struct Literal {
    std::string text;
    Span span;
};

class TokenTree;
struct Group;

class TokenStream {
public:
    TokenStream() = default;

    auto begin() const -> std::vector<TokenTree>::const_iterator;
    auto end() const -> std::vector<TokenTree>::const_iterator;
    auto size() const -> std::size_t;
    auto empty() const -> bool;
    auto operator[](std::size_t index) const -> const TokenTree&;
    auto back() const -> const TokenTree&;

    // Constructs the tree in place from a tree, identifier, punct, literal or group.
    template <class Tree>
    void push_back(Tree&& tree) {
        trees_.emplace_back(std::forward<Tree>(tree));
    }
    void extend(const TokenStream& other);
    // Moves the trees of `other` over, leaving it empty.
    void extend(TokenStream&& other);
    void reserve(std::size_t count);

private:
    std::vector<TokenTree> trees_;
};

struct Group {
    Delimiter delimiter = Delimiter::None;
    std::shared_ptr<const TokenStream> stream;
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
    TokenTree(TokenTree&& other) noexcept : kind_(other.kind_) {
        construct_from(std::move(other));
    }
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
    auto is_ident(std::string_view text) const -> bool {
        return is_ident() && ident_.text == text;
    }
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
inline void TokenTree::check_kind(Kind kind) const { CHECK(kind_ == kind); }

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

inline auto TokenStream::begin() const -> std::vector<TokenTree>::const_iterator {
    return trees_.begin();
}
inline auto TokenStream::end() const -> std::vector<TokenTree>::const_iterator {
    return trees_.end();
}
inline auto TokenStream::size() const -> std::size_t { return trees_.size(); }
inline auto TokenStream::empty() const -> bool { return trees_.empty(); }
inline auto TokenStream::operator[](std::size_t index) const -> const TokenTree& {
    return trees_[index];
}
inline auto TokenStream::back() const -> const TokenTree& { return trees_.back(); }
inline void TokenStream::reserve(std::size_t count) { trees_.reserve(count); }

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
inline void to_tokens(const TokenStream& tokens, TokenStream& out) { out.extend(tokens); }
inline void to_tokens(const TokenTree& tree, TokenStream& out) { out.push_back(tree); }
inline void to_tokens(const Ident& ident, TokenStream& out) { out.push_back(ident); }
inline void to_tokens(const Literal& literal, TokenStream& out) { out.push_back(literal); }
inline void to_tokens(const Group& group, TokenStream& out) { out.push_back(group); }

}  // namespace causeway
