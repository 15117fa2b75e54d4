/*
 * Steps through token trees and rebuilds them with explicit stacks of open groups instead of
 * recursion; a closing group is popped before the walk or the build resumes in its parent.
 */
#include "token/walk.h"

#include "base/check.h"

namespace causeway {

auto TreeWalk::next() -> Step {
    Frame* frame = innermost_;
    if (frame->next == frame->end) {
        if (frame == &top_) {
            return Step::Done;
        }
        tree_ = frame->group;
        closed_mark_ = frame->mark;
        groups_.pop_back();
        innermost_ = groups_.empty() ? &top_ : &groups_.back();
        return Step::Close;
    }
    tree_ = frame->next;
    ++frame->next;
    if (!tree_->is_group()) {
        return Step::Leaf;
    }
    const TokenStream& contents = tree_->group().contents();
    // Growing groups_ may move its frames, so innermost_ is set anew from the frame just added.
    innermost_ = &groups_.emplace_back(
        Frame{.next = contents.begin(), .end = contents.end(), .group = tree_, .mark = 0});
    return Step::Open;
}

void StreamBuilder::close() {
    ASSERT(!groups_.empty());
    Open done = MOVE(groups_.back());
    // Popped first, so that tokens() below gives the parent's trees and not the closed group's
    // own.
    groups_.pop_back();
    tokens().push_back(
        make_group(done.delimiter, MOVE(done.tokens), done.span, done.span_open, done.span_close));
}

auto StreamBuilder::finish() -> TokenStream {
    ASSERT(groups_.empty());
    return MOVE(top_);
}

}  // namespace causeway
