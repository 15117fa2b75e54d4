#include <gtest/gtest.h>

#include "token/token.h"

namespace causeway {
namespace {

TEST(TokenText, JointPunctuationGluesAndGroupsSpace) {
    TokenStream inner;
    inner.push_back(make_ident("T", Span{}));
    TokenStream ts;
    append_punct(ts, "::", Span{});
    ts.push_back(make_ident("core", Span{}));
    ts.push_back(make_group(Delimiter::Parenthesis, inner, Span{}));
    ts.push_back(make_group(Delimiter::Brace, {}, Span{}));
    EXPECT_EQ(to_string(ts), ":: core ( T ) {}");
}

TEST(TokenText, StringLiteralEscapes) {
    EXPECT_EQ(make_string_literal("a\"b\\c\n\x01", Span{}).text, R"("a\"b\\c\n\x01")");
}

}  // namespace
}  // namespace causeway
