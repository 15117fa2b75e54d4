#include "derive/type_key.h"

#include "base/option.h"
#include "base/string.h"
#include "base/vec.h"
#include "token/walk.h"

namespace causeway::derive {

auto type_key(const TokenStream& tokens) -> String {
    String out;
    TreeWalk walk(tokens);
    while (true) {
        const TreeWalk::Step step = walk.next();
        if (step == TreeWalk::Step::Done) {
            return out;
        }
        const TokenTree& tree = walk.tree();
        // An invisible group (a macro fragment) compares as its contents,
        // which bring their own spaces.
        if (step != TreeWalk::Step::Leaf && tree.group().delimiter == Delimiter::None) {
            continue;
        }
        if (step == TreeWalk::Step::Close) {
            out += ' ';
            out += close_text(tree.group().delimiter);
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        if (tree.is_ident()) {
            out += tree.ident().text;
        } else if (tree.is_literal()) {
            out += tree.literal().text;
        } else if (tree.is_punct()) {
            out += tree.punct().ch;
        } else {
            out += open_text(tree.group().delimiter);
        }
    }
}

}  // namespace causeway::derive
