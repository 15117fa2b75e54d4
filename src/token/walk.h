// The one way to walk token trees and to build them: iteratively, so that
// nesting costs heap, never native stack.
#pragma once

#include <cstddef>

#include "base/vec.h"
#include "token/token.h"

namespace causeway {

// Walks the trees of a stream in pre-order, one step at a time: a leaf, the
// opening of a group (whose contents follow), or its closing.
// Every walk over token trees in the engine is a loop over next().
class TreeWalk {
public:
    enum class Step : std::uint8_t { Leaf, Open, Close, Done };

    explicit TreeWalk(const TokenStream& tokens)
        : top_{.next = tokens.begin(), .end = tokens.end(), .group = nullptr, .mark = 0} {}
    // A walk points into itself.
    TreeWalk(const TreeWalk&) = delete;
    auto operator=(const TreeWalk&) -> TreeWalk& = delete;

    auto next() -> Step;
    // The leaf stepped on, or the group just opened or closed.
    auto tree() const -> const TokenTree& { return *tree_; }
    auto group() const -> const Group& { return tree_->group(); }
    // How many groups are open: a group just opened counts, one just
    // closed does not.
    auto depth() const -> std::size_t { return groups_.size(); }
    // A number the walker keeps for the innermost open group (set after its
    // Open, read back at its Close): what the caller needs to close it.
    void set_mark(std::size_t mark) { innermost_->mark = mark; }
    auto mark() const -> std::size_t { return closed_mark_; }

private:
    struct Frame {
        const TokenTree* next;
        const TokenTree* end;
        // The group whose contents this frame walks; null at the top.
        const TokenTree* group;
        std::size_t mark;
    };

    // The top level, and each open group inside it, innermost last.
    Frame top_;
    Vec<Frame> groups_;
    // The frame of the innermost open group, else the top level's: kept at
    // hand, as the walk reads it at every step.
    Frame* innermost_ = &top_;
    const TokenTree* tree_ = nullptr;
    std::size_t closed_mark_ = 0;
};

// Builds a stream of trees from the outside in: leaves are pushed into the
// innermost open group, and closing a group pushes it into its parent.
class StreamBuilder {
public:
    // An open group: its delimiter and spans (which the caller may set
    // before closing it), a number of the caller's, and its trees so far.
    struct Open {
        Delimiter delimiter = Delimiter::None;
        Span span;
        Span span_open;
        Span span_close;
        std::size_t mark = 0;
        TokenStream tokens;
    };

    // How many groups are open.
    auto depth() const -> std::size_t { return groups_.size(); }
    // The innermost open group (there is one).
    auto innermost() -> Open& { return groups_.back(); }
    // Where the next tree goes: the innermost open group's trees, or the
    // top level's.
    auto tokens() -> TokenStream& { return groups_.empty() ? top_ : groups_.back().tokens; }
    void push(TokenTree tree) { tokens().push_back(MOVE(tree)); }
    void open(Open group) { groups_.push_back(MOVE(group)); }
    // Closes the innermost open group (there is one) into its parent.
    void close();
    // The top level's trees, once every group is closed.
    auto finish() -> TokenStream;

private:
    Vec<Open> groups_;
    TokenStream top_;
};

}  // namespace causeway
