#include "derive/type_key.h"

#include "base/option.h"
#include "base/string.h"
#include "base/vec.h"

namespace causeway::derive {

namespace {

// How a visible group opens and closes in a key.
struct DelimiterText {
    Str open;
    Str close;
};

auto delimiter_text(Delimiter delimiter) -> DelimiterText {
    switch (delimiter) {
        case Delimiter::Parenthesis:
            return DelimiterText{.open = "(", .close = " )"};
        case Delimiter::Brace:
            return DelimiterText{.open = "{", .close = " }"};
        case Delimiter::Bracket:
            return DelimiterText{.open = "[", .close = " ]"};
        case Delimiter::None:
            // Invisible groups are entered without delimiters.
            break;
    }
    return DelimiterText{.open = "", .close = ""};
}

}  // namespace

// Groups are walked with an explicit stack, so that nesting costs heap, not
// native stack.
auto type_key(const TokenStream& tokens) -> String {
    struct Frame {
        const TokenTree* next;
        const TokenTree* end;
        // What closes the group this frame walks.
        Str close;
    };
    String out;
    Vec<Frame> stack;
    stack.push_back(Frame{.next = tokens.begin(), .end = tokens.end(), .close = ""});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.end) {
            out += top.close;
            stack.pop_back();
            continue;
        }
        const TokenTree& tree = *top.next;
        ++top.next;
        // An invisible group (a macro fragment) compares as its contents,
        // which bring their own spaces.
        if (tree.is_group() && tree.group().delimiter == Delimiter::None) {
            const TokenStream& contents = tree.group().contents();
            stack.push_back(Frame{.next = contents.begin(), .end = contents.end(), .close = ""});
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        if (tree.is_ident()) {
            out += tree.ident().text;
            continue;
        }
        if (tree.is_literal()) {
            out += tree.literal().text;
            continue;
        }
        if (tree.is_punct()) {
            out += tree.punct().ch;
            continue;
        }
        const Group& group = tree.group();
        const DelimiterText text = delimiter_text(group.delimiter);
        out += text.open;
        const Str close = text.close;
        const TokenStream& contents = group.contents();
        stack.push_back(Frame{.next = contents.begin(), .end = contents.end(), .close = close});
    }
    return out;
}

}  // namespace causeway::derive
