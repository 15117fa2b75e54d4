#include "token/walk.h"

#include "base/check.h"

namespace causeway {

TreeWalk::TreeWalk(const TokenStream& tokens) {
    frames_.push_back(
        Frame{.next = tokens.begin(), .end = tokens.end(), .group = nullptr, .mark = 0});
}

auto TreeWalk::next() -> Step {
    Frame& top = frames_.back();
    if (top.next == top.end) {
        if (top.group == nullptr) {
            return Step::Done;
        }
        tree_ = top.group;
        closed_mark_ = top.mark;
        frames_.pop_back();
        return Step::Close;
    }
    tree_ = top.next;
    ++top.next;
    if (!tree_->is_group()) {
        return Step::Leaf;
    }
    const TokenStream& contents = tree_->group().contents();
    frames_.push_back(
        Frame{.next = contents.begin(), .end = contents.end(), .group = tree_, .mark = 0});
    return Step::Open;
}

StreamBuilder::StreamBuilder() {
    frames_.push_back(Open{});
}

void StreamBuilder::close() {
    ASSERT(frames_.size() > 1);
    Open done = move(frames_.back());
    frames_.pop_back();
    frames_.back().tokens.push_back(
        make_group(done.delimiter, move(done.tokens), done.span, done.span_open, done.span_close));
}

auto StreamBuilder::finish() -> TokenStream {
    ASSERT(frames_.size() == 1);
    return move(frames_.back().tokens);
}

}  // namespace causeway
