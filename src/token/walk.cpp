#include "token/walk.h"

#include "base/check.h"

namespace causeway {

auto TreeWalk::next() -> Step {
    Frame& top = innermost();
    if (top.next == top.end) {
        if (groups_.empty()) {
            return Step::Done;
        }
        tree_ = top.group;
        closed_mark_ = top.mark;
        groups_.pop_back();
        return Step::Close;
    }
    tree_ = top.next;
    ++top.next;
    if (!tree_->is_group()) {
        return Step::Leaf;
    }
    const TokenStream& contents = tree_->group().contents();
    groups_.push_back(
        Frame{.next = contents.begin(), .end = contents.end(), .group = tree_, .mark = 0});
    return Step::Open;
}

void StreamBuilder::close() {
    ASSERT(!groups_.empty());
    Open done = move(groups_.back());
    groups_.pop_back();
    tokens().push_back(
        make_group(done.delimiter, move(done.tokens), done.span, done.span_open, done.span_close));
}

auto StreamBuilder::finish() -> TokenStream {
    ASSERT(groups_.empty());
    return move(top_);
}

}  // namespace causeway
