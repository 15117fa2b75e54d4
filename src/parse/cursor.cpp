/*
 * Flattens a token stream into one array of entries and answers the parser's questions about it
 * through cursors. `TokenBuffer` copies the stream, lays its trees out in order and closes the
 * array with an end entry, which is the scope of the cursor from `begin`. Lookups leave their
 * cursor unchanged and return the one to continue from, so a failed test costs nothing to undo.
 * Entries point into the buffer's own stream and cursors point into its entries, so the buffer
 * must outlive both cursors and the token pointers they give out.
 */
#include "parse/cursor.h"

#include "base/option.h"
#include "base/str.h"
#include "base/vec.h"
#include "token/walk.h"

namespace causeway {

auto Cursor::bump() const -> Cursor {
    // A group's offset leads to its end entry, and one more step leaves the group. With the group
    // at 3 and its end at 6, the offset is 3 and the result is 7. Callers check `eof` first, as
    // stepping from the scope's end would leave the scope.
    if (ptr_->kind == BufferEntry::Kind::Group) {
        return Cursor(ptr_ + ptr_->offset + 1, scope_);
    }
    return Cursor(ptr_ + 1, scope_);
}

namespace {

// The first entry from `ptr` on that is neither the opening of an invisible
// group nor the end of one entered on the way; stops at `scope`. Inline, as
// every token test below runs it.
inline auto enter_invisible(const BufferEntry* ptr, const BufferEntry* scope)
    -> const BufferEntry* {
    // The scope test must come first, since the scope is itself an end entry and would be stepped
    // over. An empty invisible group vanishes here, its opening and its end both being skipped.
    while (ptr != scope &&
           (ptr->kind == BufferEntry::Kind::End ||
            (ptr->kind == BufferEntry::Kind::Group && ptr->delimiter == Delimiter::None))) {
        ++ptr;
    }
    return ptr;
}

}  // namespace

auto Cursor::ignore_none() const -> Cursor {
    return Cursor(enter_invisible(ptr_, scope_), scope_);
}

auto Cursor::ident() const -> Option<TokenAt<Ident>> {
    const BufferEntry* ptr = enter_invisible(ptr_, scope_);
    if (ptr == scope_ || ptr->kind != BufferEntry::Kind::Ident) {
        return None;
    }
    // `ptr + 1` may be the end of an invisible group entered on the way; the `Cursor` constructor
    // steps over it, so `after` stands on a real token or at the scope's end.
    return TokenAt<Ident>{.token = &ptr->tree->ident(), .after = Cursor(ptr + 1, scope_)};
}

auto Cursor::punct() const -> Option<TokenAt<Punct>> {
    const BufferEntry* ptr = enter_invisible(ptr_, scope_);
    if (ptr == scope_ || ptr->kind != BufferEntry::Kind::Punct) {
        return None;
    }
    return TokenAt<Punct>{.token = &ptr->tree->punct(), .after = Cursor(ptr + 1, scope_)};
}

auto Cursor::literal() const -> Option<TokenAt<Literal>> {
    const BufferEntry* ptr = enter_invisible(ptr_, scope_);
    if (ptr == scope_ || ptr->kind != BufferEntry::Kind::Literal) {
        return None;
    }
    return TokenAt<Literal>{.token = &ptr->tree->literal(), .after = Cursor(ptr + 1, scope_)};
}

auto Cursor::lifetime() const -> Option<LifetimeAt> {
    const auto quote = punct();
    // The quote arrives as a punctuation token of its own. Joint spacing ties it to the name that
    // follows; without it the two are separate tokens.
    if (!quote || quote->token->ch != '\'' || quote->token->spacing != Spacing::Joint) {
        return None;
    }
    const auto name = quote->after.ident();
    if (!name) {
        return None;
    }
    return LifetimeAt{.apostrophe = quote->token, .ident = name->token, .after = name->after};
}

auto Cursor::group(Delimiter delimiter) const -> Option<GroupAt> {
    // When the invisible group itself is wanted, entering it would step past the very entry
    // sought.
    const Cursor cursor = delimiter == Delimiter::None ? *this : ignore_none();
    if (cursor.eof() || cursor.ptr_->kind != BufferEntry::Kind::Group ||
        cursor.ptr_->delimiter != delimiter) {
        return None;
    }
    // Called on the moved cursor, so that `inside` and `after` belong to the group found and not
    // to an invisible one around it.
    return cursor.any_group();
}

auto Cursor::any_group() const -> Option<GroupAt> {
    if (eof() || ptr_->kind != BufferEntry::Kind::Group) {
        return None;
    }
    // The end entry becomes the scope of `inside`, so a parse of the contents reaches `eof` there
    // and cannot run into what follows. For an empty group `inside` is at `eof` from the start.
    const BufferEntry* end = ptr_ + ptr_->offset;
    return GroupAt{
        .inside = Cursor(ptr_ + 1, end),
        .group = &ptr_->tree->group(),
        .after = bump(),
    };
}

auto Cursor::token_tree() const -> Option<TokenAt<TokenTree>> {
    if (eof()) {
        return None;
    }
    // Past the `eof` test the entry has a tree, because the constructor has moved the cursor off
    // end entries other than the scope's.
    return TokenAt<TokenTree>{.token = ptr_->tree, .after = bump()};
}

auto Cursor::skip() const -> Option<Cursor> {
    if (eof()) {
        return None;
    }
    // A lifetime is two entries, quote and identifier, so it is tried before the single step of
    // `bump`.
    if (const auto lt = lifetime()) {
        return lt->after;
    }
    return bump();
}

auto Cursor::scope_close_span() const -> Span {
    // Only the buffer's last entry has no tree; other end entries point to the group they close.
    return scope_->tree == nullptr ? Span::call_site() : scope_->tree->group().span_close;
}

auto Cursor::span() const -> Span {
    if (eof()) {
        return scope_close_span();
    }
    if (ptr_->kind == BufferEntry::Kind::Group) {
        // An error at a group should mark its opening delimiter, not the whole of its contents.
        return ptr_->tree->group().span_open;
    }
    return ptr_->tree->span();
}

// Reads the entries alone: this runs for every punctuation test of the grammar.
auto Cursor::punct_seq(Str chars) const -> Option<Cursor> {
    const char* want = chars.data();
    const std::size_t count = chars.size();
    const BufferEntry* ptr = ptr_;
    for (std::size_t i = 0; i < count; ++i) {
        ptr = enter_invisible(ptr, scope_);
        // For `->` this needs `-` and then `>`, each looked for past invisible group boundaries.
        // An empty `chars` runs no round and gives back the same position.
        if (ptr == scope_ || ptr->kind != BufferEntry::Kind::Punct || ptr->ch != want[i]) {
            return None;
        }
        // The last character's spacing is left open, so `=` also matches the start of `==`. A
        // caller that accepts both must try the longer one first.
        if (i + 1 < count && ptr->spacing != Spacing::Joint) {
            return None;
        }
        ++ptr;
    }
    return Cursor(ptr, scope_);
}

auto Cursor::keyword(Str text) const -> Option<Cursor> {
    const BufferEntry* ptr = enter_invisible(ptr_, scope_);
    // The kind is tested before the text, as `ident()` is meant for identifier trees and an end
    // entry may have no tree.
    if (ptr == scope_ || ptr->kind != BufferEntry::Kind::Ident || ptr->tree->ident().text != text) {
        return None;
    }
    return Cursor(ptr + 1, scope_);
}

TokenBuffer::TokenBuffer(const TokenStream& stream) : root_(stream) {
    // Room for a small item from the start: the first steps of growth are
    // the ones that copy the most for what they add.
    entries_.reserve(2 * root_.size() + 256);
    // The copy in `root_` is flattened, not `stream`: entries keep pointers to the trees, and the
    // caller's stream may be gone before the buffer is.
    flatten(root_);
    // This entry keeps its null tree, by which `scope_close_span` knows the top level. It also
    // means that `entries_` is not empty, which `begin` relies on.
    entries_.push_back(BufferEntry{.kind = BufferEntry::Kind::End});
}

void TokenBuffer::flatten(const TokenStream& stream) {
    constexpr std::size_t kMaxOffset = 0xffffffff;
    // The walk keeps track of the nesting, so this function is a plain loop and does not call
    // itself for inner groups.
    TreeWalk walk(stream);
    while (true) {
        const TreeWalk::Step step = walk.next();
        if (step == TreeWalk::Step::Done) {
            return;
        }
        const TokenTree& tree = walk.tree();
        if (step == TreeWalk::Step::Open) {
            // The group entry's index, to point it at its end on Close.
            walk.set_mark(entries_.size());
            entries_.push_back(BufferEntry{
                .kind = BufferEntry::Kind::Group,
                .delimiter = tree.group().delimiter,
                .tree = &tree,
            });
            continue;
        }
        if (step == TreeWalk::Step::Close) {
            const std::size_t start = walk.mark();
            const std::size_t end = entries_.size();
            // Offsets are 32 bits: a group of more entries would need far
            // more memory than any item's expansion is given.
            if (end - start > kMaxOffset) {
                out_of_memory();
            }
            // For `(a b)` at the start the entries are group 0, `a` 1, `b` 2 and end 3, so both
            // the group and its end get offset 3.
            const auto offset = static_cast<std::uint32_t>(end - start);
            entries_.push_back(BufferEntry{
                .kind = BufferEntry::Kind::End,
                .offset = offset,
                .tree = &tree,
            });
            // The group entry is reached by index because `push_back` may have moved the array
            // since it was added.
            entries_[start].offset = offset;
            continue;
        }
        if (tree.is_punct()) {
            entries_.push_back(BufferEntry{
                .kind = BufferEntry::Kind::Punct,
                .ch = tree.punct().ch,
                .spacing = tree.punct().spacing,
                .tree = &tree,
            });
            continue;
        }
        // Groups arrive as Open and Close steps and punctuation is handled above, so what is not
        // an identifier is a literal.
        const auto kind = tree.is_ident() ? BufferEntry::Kind::Ident : BufferEntry::Kind::Literal;
        entries_.push_back(BufferEntry{.kind = kind, .tree = &tree});
    }
}

auto TokenBuffer::begin() const -> Cursor {
    // The scope is the last entry itself, not one past it. For an empty stream both pointers are
    // equal and the cursor starts at `eof`.
    return Cursor(entries_.data(), entries_.data() + entries_.size() - 1);
}

namespace {

// The entry after the one at `ptr`, stepping over a group's contents.
inline auto next_entry(const BufferEntry* ptr) -> const BufferEntry* {
    // An end entry is passed by a single step; its offset points backwards and must not be used
    // here.
    return ptr->kind == BufferEntry::Kind::Group ? ptr + ptr->offset + 1 : ptr + 1;
}

}  // namespace

// Counted first, so that the stream is allocated once. End entries are those
// of invisible groups entered on the way; they hold no tree.
auto tokens_between(Cursor begin, Cursor end) -> TokenStream {
    std::size_t count = 0;
    // `end` may lie inside an invisible group that a parse entered, and stepping over that group
    // jumps past it. Comparing with `<` still stops the loop, and the group is kept whole.
    for (const BufferEntry* ptr = begin.position(); ptr < end.position(); ptr = next_entry(ptr)) {
        count += ptr->kind == BufferEntry::Kind::End ? 0 : 1;
    }
    TokenStream out;
    out.reserve(count);
    for (const BufferEntry* ptr = begin.position(); ptr < end.position(); ptr = next_entry(ptr)) {
        if (ptr->kind != BufferEntry::Kind::End) {
            out.push_back(*ptr->tree);
        }
    }
    return out;
}

auto spans_between(Cursor begin, Cursor end) -> SpanRange {
    const TokenTree* first = nullptr;
    const TokenTree* last = nullptr;
    for (const BufferEntry* ptr = begin.position(); ptr < end.position(); ptr = next_entry(ptr)) {
        if (ptr->kind != BufferEntry::Kind::End) {
            // `first` is set once and `last` on every tree, so a range of one tree gives the same
            // tree for both.
            first = first == nullptr ? ptr->tree : first;
            last = ptr->tree;
        }
    }
    // An empty range, or one that holds just end entries, has no token to point at.
    if (first == nullptr) {
        return SpanRange{.first = Span::call_site(), .last = Span::call_site()};
    }
    return SpanRange{.first = first->span(), .last = last->span()};
}

}  // namespace causeway
