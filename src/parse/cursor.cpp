#include "parse/cursor.h"

#include <limits>

#include "base/check.h"

namespace causeway {

Cursor::Cursor(const BufferEntry* ptr, const BufferEntry* scope) : ptr_(ptr), scope_(scope) {
    while (ptr_ != scope_ && ptr_->kind == BufferEntry::Kind::End) {
        ++ptr_;
    }
}

auto Cursor::bump() const -> Cursor {
    if (ptr_->kind == BufferEntry::Kind::Group) {
        return Cursor(ptr_ + ptr_->offset + 1, scope_);
    }
    return Cursor(ptr_ + 1, scope_);
}

auto Cursor::ignore_none() const -> Cursor {
    Cursor cursor = *this;
    while (!cursor.eof() && cursor.ptr_->kind == BufferEntry::Kind::Group &&
           cursor.ptr_->tree->group().delimiter == Delimiter::None) {
        cursor = Cursor(cursor.ptr_ + 1, cursor.scope_);
    }
    return cursor;
}

auto Cursor::ident() const -> std::optional<std::pair<const Ident*, Cursor>> {
    const Cursor cursor = ignore_none();
    if (cursor.eof() || cursor.ptr_->kind != BufferEntry::Kind::Ident) {
        return std::nullopt;
    }
    return std::pair{&cursor.ptr_->tree->ident(), cursor.bump()};
}

auto Cursor::punct() const -> std::optional<std::pair<const Punct*, Cursor>> {
    const Cursor cursor = ignore_none();
    if (cursor.eof() || cursor.ptr_->kind != BufferEntry::Kind::Punct) {
        return std::nullopt;
    }
    return std::pair{&cursor.ptr_->tree->punct(), cursor.bump()};
}

auto Cursor::literal() const -> std::optional<std::pair<const Literal*, Cursor>> {
    const Cursor cursor = ignore_none();
    if (cursor.eof() || cursor.ptr_->kind != BufferEntry::Kind::Literal) {
        return std::nullopt;
    }
    return std::pair{&cursor.ptr_->tree->literal(), cursor.bump()};
}

auto Cursor::lifetime() const -> std::optional<LifetimeAt> {
    const auto quote = punct();
    if (!quote || quote->first->ch != '\'' || quote->first->spacing != Spacing::Joint) {
        return std::nullopt;
    }
    const auto name = quote->second.ident();
    if (!name) {
        return std::nullopt;
    }
    return LifetimeAt{.apostrophe = quote->first, .ident = name->first, .after = name->second};
}

auto Cursor::group(Delimiter delimiter) const -> std::optional<GroupAt> {
    const Cursor cursor = delimiter == Delimiter::None ? *this : ignore_none();
    if (cursor.eof() || cursor.ptr_->kind != BufferEntry::Kind::Group ||
        cursor.ptr_->tree->group().delimiter != delimiter) {
        return std::nullopt;
    }
    return cursor.any_group();
}

auto Cursor::any_group() const -> std::optional<GroupAt> {
    if (eof() || ptr_->kind != BufferEntry::Kind::Group) {
        return std::nullopt;
    }
    const BufferEntry* end = ptr_ + ptr_->offset;
    return GroupAt{
        .inside = Cursor(ptr_ + 1, end),
        .group = &ptr_->tree->group(),
        .after = bump(),
    };
}

auto Cursor::token_tree() const -> std::optional<std::pair<const TokenTree*, Cursor>> {
    if (eof()) {
        return std::nullopt;
    }
    return std::pair{ptr_->tree, bump()};
}

auto Cursor::skip() const -> std::optional<Cursor> {
    if (eof()) {
        return std::nullopt;
    }
    if (const auto lt = lifetime()) {
        return lt->after;
    }
    return bump();
}

auto Cursor::scope_close_span() const -> Span {
    return scope_->tree == nullptr ? Span::call_site() : scope_->tree->group().span_close;
}

auto Cursor::span() const -> Span {
    if (eof()) {
        return scope_close_span();
    }
    if (ptr_->kind == BufferEntry::Kind::Group) {
        return ptr_->tree->group().span_open;
    }
    return ptr_->tree->span();
}

auto Cursor::tree_span() const -> Span {
    return eof() ? scope_close_span() : ptr_->tree->span();
}

auto Cursor::punct_seq(std::string_view chars) const -> std::optional<Cursor> {
    Cursor cursor = *this;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const auto next = cursor.punct();
        if (!next || next->first->ch != chars[i]) {
            return std::nullopt;
        }
        if (i + 1 < chars.size() && next->first->spacing != Spacing::Joint) {
            return std::nullopt;
        }
        cursor = next->second;
    }
    return cursor;
}

auto Cursor::keyword(std::string_view text) const -> std::optional<Cursor> {
    const auto next = ident();
    if (!next || next->first->text != text) {
        return std::nullopt;
    }
    return next->second;
}

TokenBuffer::TokenBuffer(const TokenStream& stream)
    : root_(std::make_shared<const TokenStream>(stream)) {
    flatten(*root_);
    entries_.push_back(BufferEntry{.kind = BufferEntry::Kind::End, .tree = nullptr, .offset = 0});
}

// Groups are laid out with an explicit stack, so that nesting costs heap,
// not native stack.
void TokenBuffer::flatten(const TokenStream& stream) {
    constexpr std::size_t kTopLevel = static_cast<std::size_t>(-1);
    struct Frame {
        std::vector<TokenTree>::const_iterator next;
        std::vector<TokenTree>::const_iterator end;
        // The index of the group entry whose contents this frame lays out.
        std::size_t start;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{.next = stream.begin(), .end = stream.end(), .start = kTopLevel});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.end) {
            if (top.start != kTopLevel) {
                const std::size_t start = top.start;
                const std::size_t end = entries_.size();
                CHECK(end - start <= std::numeric_limits<std::uint32_t>::max());
                const auto offset = static_cast<std::uint32_t>(end - start);
                entries_.push_back(BufferEntry{
                    .kind = BufferEntry::Kind::End,
                    .tree = entries_[start].tree,
                    .offset = offset,
                });
                entries_[start].offset = offset;
            }
            stack.pop_back();
            continue;
        }
        const TokenTree& tree = *top.next;
        ++top.next;
        if (tree.is_group()) {
            const std::size_t start = entries_.size();
            entries_.push_back(
                BufferEntry{.kind = BufferEntry::Kind::Group, .tree = &tree, .offset = 0});
            const TokenStream& contents = tree.group().contents();
            stack.push_back(Frame{.next = contents.begin(), .end = contents.end(), .start = start});
            continue;
        }
        const auto kind = tree.is_ident()   ? BufferEntry::Kind::Ident
                          : tree.is_punct() ? BufferEntry::Kind::Punct
                                            : BufferEntry::Kind::Literal;
        entries_.push_back(BufferEntry{.kind = kind, .tree = &tree, .offset = 0});
    }
}

auto TokenBuffer::begin() const -> Cursor {
    return Cursor(entries_.data(), entries_.data() + entries_.size() - 1);
}

namespace {

// The entry after the one at `ptr`, stepping over a group's contents.
auto next_entry(const BufferEntry* ptr) -> const BufferEntry* {
    return ptr->kind == BufferEntry::Kind::Group ? ptr + ptr->offset + 1 : ptr + 1;
}

}  // namespace

// Counted first, so that the stream is allocated once. End entries are those
// of invisible groups entered on the way; they hold no tree.
auto tokens_between(Cursor begin, Cursor end) -> TokenStream {
    std::size_t count = 0;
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

}  // namespace causeway
