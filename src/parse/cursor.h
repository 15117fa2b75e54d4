// A flattened token buffer and the cursors that walk it.
//
// The buffer lays a TokenStream out in pre-order: a group entry is followed by
// its contents and an end entry, and holds the index of that end entry, so a
// group is skipped in O(1). A Cursor is a position and the end entry of its
// scope; it is trivially copyable, and copying it is how a parse forks.
#pragma once

#include <cstdint>

#include "base/option.h"
#include "base/str.h"
#include "base/vec.h"
#include "token/token.h"

namespace causeway {

struct BufferEntry {
    enum class Kind : std::uint8_t { Group, Ident, Punct, Literal, End };
    Kind kind;
    // Copies of the tree's hot fields, so that the tests that run on every
    // token read the entry alone: a group's delimiter, a punct's character
    // and spacing.
    Delimiter delimiter = Delimiter::None;
    char ch = 0;
    Spacing spacing = Spacing::Alone;
    // Group: offset to its end entry. End: offset back to its group entry.
    std::uint32_t offset = 0;
    // The tree at this position; for an end entry, the group it closes (null
    // at the end of the whole buffer).
    const TokenTree* tree = nullptr;
};

class Cursor;
template <class T>
struct TokenAt;
struct LifetimeAt;
struct GroupAt;

class Cursor {
public:
    // `ptr` may stand on end entries of invisible groups entered on the way;
    // they are stepped over, except the end of the scope itself.
    Cursor(const BufferEntry* ptr, const BufferEntry* scope) : ptr_(ptr), scope_(scope) {
        while (ptr_ != scope_ && ptr_->kind == BufferEntry::Kind::End) {
            ++ptr_;
        }
    }

    auto eof() const -> bool { return ptr_ == scope_; }

    // The next identifier (keywords included), entering invisible groups.
    auto ident() const -> Option<TokenAt<Ident>>;
    // The next punctuation character, entering invisible groups.
    auto punct() const -> Option<TokenAt<Punct>>;
    // The next literal, entering invisible groups.
    auto literal() const -> Option<TokenAt<Literal>>;
    // A lifetime: `'` joint followed by an identifier. Returns the quote and the identifier.
    auto lifetime() const -> Option<LifetimeAt>;

    // A group with this delimiter. Invisible groups are entered on the way to
    // any other delimiter; Delimiter::None finds the invisible group itself.
    auto group(Delimiter delimiter) const -> Option<GroupAt>;
    // A group of any delimiter, invisible ones included, not entered.
    auto any_group() const -> Option<GroupAt>;
    // The next whole token tree (a group counts as one), not entering invisible groups.
    auto token_tree() const -> Option<TokenAt<TokenTree>>;
    // Steps over one token tree; a lifetime counts as one.
    auto skip() const -> Option<Cursor>;

    // The span of the next token (a group's opening delimiter), or, at the end,
    // of the scope's closing delimiter (the call site at the top level).
    auto span() const -> Span;
    auto scope_close_span() const -> Span;

    // Whether the next token is exactly punctuation `chars` with every
    // character but the last joint (the last may have either spacing).
    auto punct_seq(Str chars) const -> Option<Cursor>;
    // Whether the next token is the identifier `text` (a raw identifier never matches a keyword).
    auto keyword(Str text) const -> Option<Cursor>;

    auto position() const -> const BufferEntry* { return ptr_; }
    friend auto operator==(const Cursor& a, const Cursor& b) -> bool {
        return a.ptr_ == b.ptr_ && a.scope_ == b.scope_;
    }

private:
    // Enters invisible groups at the cursor (for ident, punct and literal).
    auto ignore_none() const -> Cursor;
    auto bump() const -> Cursor;

    const BufferEntry* ptr_;
    const BufferEntry* scope_;
};

// A token (or a whole tree) found at a cursor, and the cursor after it.
template <class T>
struct TokenAt {
    const T* token;
    Cursor after;
};

struct LifetimeAt {
    const Punct* apostrophe;
    const Ident* ident;
    Cursor after;
};

struct GroupAt {
    Cursor inside;
    const Group* group;
    Cursor after;
};

class TokenBuffer {
public:
    explicit TokenBuffer(const TokenStream& stream);
    TokenBuffer(const TokenBuffer&) = delete;
    auto operator=(const TokenBuffer&) -> TokenBuffer& = delete;

    auto begin() const -> Cursor;

private:
    void flatten(const TokenStream& stream);

    // The buffer's own copy of the stream, whose trees the entries point to.
    TokenStream root_;
    Vec<BufferEntry> entries_;
};

// The token trees from `begin` up to `end` (exclusive) in begin's scope. Used
// by syntax nodes to keep the tokens they were parsed from.
auto tokens_between(Cursor begin, Cursor end) -> TokenStream;
// The spans of the first and the last of those trees, as first_span and
// last_span give them for tokens_between(begin, end), without copying them:
// for nodes that keep only the range their errors cover.
auto spans_between(Cursor begin, Cursor end) -> SpanRange;

}  // namespace causeway
