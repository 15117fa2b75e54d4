#include "derive/type_key.h"

namespace causeway::derive {

namespace {

void append_key(const TokenStream& tokens, std::string& out) {
    for (const TokenTree& tree : tokens) {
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
        // An invisible group (a macro fragment) compares as its contents.
        const Group& group = tree.group();
        switch (group.delimiter) {
            case Delimiter::Parenthesis:
                out += '(';
                append_key(group.contents(), out);
                out += " )";
                break;
            case Delimiter::Brace:
                out += '{';
                append_key(group.contents(), out);
                out += " }";
                break;
            case Delimiter::Bracket:
                out += '[';
                append_key(group.contents(), out);
                out += " ]";
                break;
            case Delimiter::None:
                append_key(group.contents(), out);
                break;
        }
    }
}

}  // namespace

auto type_key(const TokenStream& tokens) -> std::string {
    std::string out;
    append_key(tokens, out);
    return out;
}

}  // namespace causeway::derive
