// The token model: the engine's mirror of the compiler's token trees.
//
// A TokenStream owns a sequence of trees. A Group shares its contents through
// an immutable node (Rc), so copying a stream or a group is cheap and never
// copies nested tokens. The counts of those nodes, and of shared text, are
// not atomic: tokens, and the nodes they share, belong to one expansion on
// one thread (each C ABI call builds its own from the records it is given).
// Spans are opaque ids handed in by whoever built the input (the bridge or
// the lexer); the engine only copies them.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/check.h"
#include "base/option.h"
#include "base/rc.h"
#include "base/str.h"
#include "base/string.h"
#include "base/vec.h"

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

// Immutable token text, cheap to copy: a view of characters that a shared
// String keeps alive (copies and substrings share it), or of characters that
// outlive every token made from them (`borrowed`: static text, or the
// caller's pool for the length of a C ABI call).
class Text {
public:
    Text() = default;
    // The count of the String is kept in place: a token's text is copied,
    // moved and dropped on every path, so no call goes through an Rc.
    Text(const Text& other) : data_(other.data_), size_(other.size_), owner_(other.owner_) {
        if (owner_ != nullptr) {
            ++owner_->refs;
        }
    }
    Text(Text&& other) noexcept : data_(other.data_), size_(other.size_), owner_(other.owner_) {
        other.owner_ = nullptr;
    }
    auto operator=(const Text& other) -> Text& {
        if (other.owner_ != nullptr) {
            ++other.owner_->refs;
        }
        rc_release(owner_);
        data_ = other.data_;
        size_ = other.size_;
        owner_ = other.owner_;
        return *this;
    }
    auto operator=(Text&& other) noexcept -> Text& {
        if (this != &other) {
            rc_release(owner_);
            data_ = other.data_;
            size_ = other.size_;
            owner_ = other.owner_;
            other.owner_ = nullptr;
        }
        return *this;
    }
    // Most text is borrowed: its destruction calls nothing.
    ~Text() {
        if (owner_ != nullptr) {
            rc_release(owner_);
        }
    }
    // A copy of `text` in a String of its own.
    Text(Str text);
    Text(const char* text) : Text(Str(text)) {}
    Text(const String& text) : Text(text.view()) {}
    // Takes the String over, without copying its characters.
    Text(String&& text);
    // A view of characters that outlive every token made from it.
    static auto borrowed(Str text) -> Text;
    // A view of `part`, characters of `owner`, which it shares.
    static auto shared(const Rc<const String>& owner, Str part) -> Text;

    // A string type of the tools or tests, built from these characters.
    template <class Other>
    requires requires(const char* data, std::size_t size) { Other(data, size); }
    explicit operator Other() const { return Other(data_, size_); }

    auto view() const -> Str { return Str(data_, size_); }
    auto data() const -> const char* { return data_; }
    auto size() const -> std::size_t { return size_; }
    auto empty() const -> bool { return size_ == 0; }
    auto operator[](std::size_t index) const -> char { return data_[index]; }
    // `count` characters from `offset` on, sharing this text's String.
    auto substr(std::size_t offset, std::size_t count) const -> Text;

    friend auto operator==(const Text& text, Str other) -> bool { return text.view() == other; }
    // Exact matches for the other operands, which would otherwise convert to
    // either side.
    friend auto operator==(const Text& text, const Text& other) -> bool {
        return text.view() == other.view();
    }
    // A literal's size is known without scanning for its end.
    template <std::size_t N>
    friend auto operator==(const Text& text, const char (&other)[N]) -> bool {
        return text.size_ == N - 1 && std::memcmp(text.data_, other, N - 1) == 0;
    }
    friend auto operator==(const Text& text, const String& other) -> bool {
        return text.view() == other.view();
    }

private:
    // Views the characters of `string`, taking its count over.
    void own(Rc<const String> string);

    const char* data_ = "";
    std::size_t size_ = 0;
    // The node of the String that holds the characters, counted as an Rc
    // counts it; null for borrowed text.
    RcHeader* owner_ = nullptr;
};

enum class Delimiter : std::uint8_t { Parenthesis, Brace, Bracket, None };
// The characters that open and close a visible group ("()", "{}", "[]"); an
// invisible group has none, and gives the empty text.
struct DelimiterText {
    Str open;
    Str close;
};
// Indexed by Delimiter.
inline constexpr DelimiterText kDelimiterTexts[] = {{"(", ")"}, {"{", "}"}, {"[", "]"}, {"", ""}};
static_assert(static_cast<std::size_t>(Delimiter::None) + 1 ==
              sizeof(kDelimiterTexts) / sizeof(kDelimiterTexts[0]));

inline auto open_text(Delimiter delimiter) -> Str {
    return kDelimiterTexts[static_cast<std::size_t>(delimiter)].open;
}
inline auto close_text(Delimiter delimiter) -> Str {
    return kDelimiterTexts[static_cast<std::size_t>(delimiter)].close;
}
// The visible delimiter that `c` opens or closes, if any.
auto delimiter_opened_by(char c) -> Option<Delimiter>;
auto delimiter_closed_by(char c) -> Option<Delimiter>;
enum class Spacing : std::uint8_t { Alone, Joint };

// An identifier. A raw identifier keeps its `r#` prefix in `text`, so that
// identifiers compare by their full text as the compiler prints them.
struct Ident {
    Text text;
    Span span;

    auto is_raw() const -> bool { return text.size() > 2 && text[0] == 'r' && text[1] == '#'; }
    // The text without a raw prefix.
    auto unraw() const -> Str { return is_raw() ? text.view().substr(2) : text.view(); }
    auto operator==(Str other) const -> bool { return text == other; }
};

// The binary operators of punct.def, longest first, so that `<<=` is never
// read as `<` or `<<`; picked out at compile time.
struct PunctSet {
    Str spellings[32];
    std::size_t count;
};

constexpr auto binary_operators() -> PunctSet {
    constexpr struct {
        Str spelling;
        bool binary;
    } kRows[] = {
#define PUNCT(name, spelling, binary, expr_start) {spelling, binary},
#include "token/punct.def"
#undef PUNCT
    };
    PunctSet set{};
    for (const auto& row : kRows) {
        if (!row.binary) {
            continue;
        }
        // Insertion by length, stable among equals.
        std::size_t at = set.count;
        while (at > 0 && set.spellings[at - 1].size() < row.spelling.size()) {
            set.spellings[at] = set.spellings[at - 1];
            --at;
        }
        set.spellings[at] = row.spelling;
        ++set.count;
    }
    return set;
}
inline constexpr PunctSet kBinaryOperators = binary_operators();

// Whether an expression may begin right after the punctuation character
// `ch`: the single characters of punct.def's expr_start column.
constexpr auto is_expr_start_punct(char ch) -> bool {
    constexpr Str kChars[] = {
#define PUNCT(name, spelling, binary, expr_start) expr_start ? Str(spelling) : Str(),
#include "token/punct.def"
#undef PUNCT
    };
    for (const Str chars : kChars) {
        if (chars.size() == 1 && chars[0] == ch) {
            return true;
        }
    }
    return false;
}

// The keywords of keyword.def whose column (path_segment or expr_start) is
// set, picked out at compile time.
struct KeywordSet {
    Str words[8];
    std::size_t count;
};

enum class KeywordColumn : std::uint8_t { PathSegment, ExprStart };

constexpr auto keywords_with(KeywordColumn column) -> KeywordSet {
    struct Row {
        Str spelling;
        bool path_segment;
        bool expr_start;
    };
    constexpr Row kRows[] = {
#define KEYWORD(name, spelling, reserved, path_segment, expr_start) \
    {spelling, path_segment, expr_start},
#include "token/keyword.def"
#undef KEYWORD
    };
    KeywordSet set{};
    for (const Row& row : kRows) {
        if (column == KeywordColumn::PathSegment ? row.path_segment : row.expr_start) {
            set.words[set.count] = row.spelling;
            ++set.count;
        }
    }
    return set;
}

inline auto contains(const KeywordSet& set, Str word) -> bool {
    for (std::size_t i = 0; i < set.count; ++i) {
        if (set.words[i] == word) {
            return true;
        }
    }
    return false;
}

// The keywords that may stand as a path segment. They, and `_`, are the
// identifiers that have no raw form: `r#self` is no identifier.
inline constexpr KeywordSet kPathSegmentKeywords = keywords_with(KeywordColumn::PathSegment);
// The keywords after which an expression may begin.
inline constexpr KeywordSet kExprStartKeywords = keywords_with(KeywordColumn::ExprStart);

inline auto is_path_segment_keyword(Str name) -> bool {
    return contains(kPathSegmentKeywords, name);
}
// Whether `r#` and `name` make a raw identifier: `name` is neither `_` nor a
// path segment keyword. (Whether `name` is identifier text at all is the
// caller's question.)
auto can_be_raw(Str name) -> bool;

// The characters a punctuation token may hold: each lexes as one Punct.
inline constexpr Str kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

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

// A sequence of trees. Copies are deep at this level and share every
// group's contents.
class TokenStream {
public:
    constexpr TokenStream() = default;

    auto begin() const -> const TokenTree* { return trees_.begin(); }
    auto end() const -> const TokenTree* { return trees_.end(); }
    auto size() const -> std::size_t { return trees_.size(); }
    auto empty() const -> bool { return trees_.empty(); }
    auto operator[](std::size_t index) const -> const TokenTree& { return trees_[index]; }
    auto back() const -> const TokenTree& { return trees_.back(); }

    // Constructs the tree in place from a tree, identifier, punct, literal or
    // group (a tree of this very stream included).
    template <class Tree>
    void push_back(Tree&& tree) {
        trees_.emplace_back(static_cast<Tree&&>(tree));
    }
    void extend(const TokenStream& other);
    // Moves the trees of `other` over, leaving it empty.
    void extend(TokenStream&& other);
    void reserve(std::size_t count) { trees_.reserve(count); }

private:
    Vec<TokenTree> trees_;
};

// A delimited group. Its contents are an immutable node that every copy of
// the group shares; empty contents need none.
struct Group {
    Delimiter delimiter = Delimiter::None;
    Rc<const TokenStream> stream;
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
    // The kinds are initialised as members, and moved by a cast, so that an
    // unoptimised build calls nothing but their own constructors.
    TokenTree(const Group& group) : kind_(Kind::Group), group_(group) {}
    TokenTree(Group&& group) : kind_(Kind::Group), group_(static_cast<Group&&>(group)) {}
    TokenTree(const Ident& ident) : kind_(Kind::Ident), ident_(ident) {}
    TokenTree(Ident&& ident) : kind_(Kind::Ident), ident_(static_cast<Ident&&>(ident)) {}
    TokenTree(Punct punct) : kind_(Kind::Punct), punct_(punct) {}
    TokenTree(const Literal& literal) : kind_(Kind::Literal), literal_(literal) {}
    TokenTree(Literal&& literal)
        : kind_(Kind::Literal), literal_(static_cast<Literal&&>(literal)) {}
    TokenTree(const TokenTree& other) : kind_(other.kind_) { construct_from(other); }
    TokenTree(TokenTree&& other) noexcept : kind_(other.kind_) {
        construct_from(static_cast<TokenTree&&>(other));
    }
    // A new tree in the place of this one.
    auto operator=(const TokenTree& other) -> TokenTree& {
        if (this != &other) {
            this->~TokenTree();
            new (this) TokenTree(other);
        }
        return *this;
    }
    auto operator=(TokenTree&& other) noexcept -> TokenTree& {
        if (this != &other) {
            this->~TokenTree();
            new (this) TokenTree(static_cast<TokenTree&&>(other));
        }
        return *this;
    }
    // The kinds are destroyed here, not in a function of their own: every
    // tree of every stream comes through.
    // A moved-from tree holds no count of any node: a Vec that relocates
    // trees need not destroy the old ones.
    static constexpr bool kMovedFromOwnsNothing = true;

    ~TokenTree() {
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

    auto is_group() const -> bool { return kind_ == Kind::Group; }
    auto is_ident() const -> bool { return kind_ == Kind::Ident; }
    auto is_punct() const -> bool { return kind_ == Kind::Punct; }
    auto is_literal() const -> bool { return kind_ == Kind::Literal; }

    // The kind's own members, of a tree of that kind. (The check is written
    // out in each, not called: an unoptimised build would call an empty
    // function at every use.)
    auto group() const -> const Group& {
        ASSERT(kind_ == Kind::Group);
        return group_;
    }
    auto ident() const -> const Ident& {
        ASSERT(kind_ == Kind::Ident);
        return ident_;
    }
    auto punct() const -> const Punct& {
        ASSERT(kind_ == Kind::Punct);
        return punct_;
    }
    auto literal() const -> const Literal& {
        ASSERT(kind_ == Kind::Literal);
        return literal_;
    }

    // The span of the whole tree (a group's span covers both delimiters).
    auto span() const -> Span;

    // Whether this is the identifier `text` / the punctuation `ch`.
    auto is_ident(Str text) const -> bool { return is_ident() && ident_.text == text; }
    auto is_punct(char ch) const -> bool { return is_punct() && punct_.ch == ch; }

private:
    enum class Kind : std::uint8_t { Group, Ident, Punct, Literal };

    template <class Other>
    void construct_from(Other&& other);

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
            new (&group_) Group(static_cast<Other&&>(other).group_);
            return;
        case Kind::Ident:
            new (&ident_) Ident(static_cast<Other&&>(other).ident_);
            return;
        case Kind::Punct:
            new (&punct_) Punct(other.punct_);
            return;
        case Kind::Literal:
            new (&literal_) Literal(static_cast<Other&&>(other).literal_);
            return;
    }
}

// Token builders. Every builder takes the span of the new token.
auto make_ident(Str text, Span span) -> Ident;
auto make_group(Delimiter delimiter, TokenStream contents, Span span) -> Group;
auto make_group(Delimiter delimiter, TokenStream contents, Span span, Span open, Span close)
    -> Group;
// A string literal whose value is `value`, escaped as the compiler would.
auto make_string_literal(Str value, Span span) -> Literal;
// An unsuffixed integer literal.
auto make_integer_literal(std::uint64_t value, Span span) -> Literal;

// Appends punctuation such as "::" or "->": every character but the last is
// joint, the last is alone.
void append_punct(TokenStream& out, Str chars, Span span);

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
auto to_string(const TokenStream& tokens) -> String;
auto to_string(const TokenTree& tree) -> String;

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
