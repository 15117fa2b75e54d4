#include "token/token.h"

#include <gtest/gtest.h>

#include "support.h"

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

TEST(TokenText, TextComparesAndShares) {
    const Text owned("r#type");
    EXPECT_TRUE(owned == "r#type");
    EXPECT_FALSE(owned == "r#typ");
    EXPECT_TRUE(owned == std::string("r#type"));
    EXPECT_TRUE(owned == std::string_view("r#type"));
    EXPECT_TRUE(owned == Text::borrowed("r#type"));
    EXPECT_TRUE(Text() == "");
    EXPECT_TRUE(Text::borrowed("") == Text());
    const Text part = owned.substr(2, 4);
    EXPECT_EQ(part.view(), "type");
    EXPECT_EQ(part.data(), owned.data() + 2);
    // A copy outlives the text it was copied from.
    Text copy;
    {
        const Text scoped(std::string(40, 'x'));
        copy = scoped.substr(1, 3);
    }
    EXPECT_EQ(copy.view(), "xxx");
}

// Growth moves the buffer: a tree of the stream itself, or the stream as its
// own extension, must be read before that.
TEST(TokenStreamBuffer, AppendsFromItselfAcrossGrowth) {
    TokenStream ts;
    ts.push_back(make_ident("a", Span{1}));
    for (int i = 0; i < 20; ++i) {
        ts.push_back(ts[0]);
    }
    ts.extend(ts);
    ASSERT_EQ(ts.size(), 42u);
    for (const TokenTree& tree : ts) {
        EXPECT_TRUE(tree.is_ident("a"));
        EXPECT_EQ(tree.span(), Span{1});
    }
    ts.extend(std::move(ts));
    EXPECT_EQ(ts.size(), 84u);
}

TEST(TokenStreamBuffer, MovingExtendEmptiesTheSource) {
    TokenStream big;
    big.reserve(64);
    big.push_back(make_ident("x", Span{}));
    TokenStream small;
    append_punct(small, "::", Span{});
    big.extend(std::move(small));
    EXPECT_TRUE(small.empty());
    EXPECT_EQ(to_string(big), "x ::");

    // An empty stream takes the source's trees whole.
    TokenStream empty;
    empty.extend(std::move(big));
    EXPECT_TRUE(big.empty());
    EXPECT_EQ(to_string(empty), "x ::");
    const TokenStream copy = empty;
    EXPECT_EQ(to_string(copy), "x ::");
}

// Copies of a stream copy its trees and share every group's contents; the
// contents live until their last group goes, and empty contents need no node.
TEST(TokenStreamBuffer, CopiesShareGroupContents) {
    TokenStream inner;
    inner.push_back(make_ident("T", Span{2}));
    TokenStream outer;
    outer.push_back(make_group(Delimiter::Parenthesis, inner, Span{1}));
    outer.push_back(make_group(Delimiter::Brace, TokenStream(), Span{3}));
    const Rc<const TokenStream>& contents = outer[0].group().stream;
    EXPECT_EQ(contents.owners(), 1u);
    TokenStream copy = outer;
    EXPECT_EQ(copy[0].group().stream.get(), contents.get());
    EXPECT_EQ(contents.owners(), 2u);
    EXPECT_EQ(outer[1].group().stream.get(), nullptr);
    EXPECT_TRUE(outer[1].group().contents().empty());
    const Rc<const TokenStream> kept = contents;
    outer = TokenStream();
    copy = TokenStream();
    EXPECT_EQ(kept.owners(), 1u);
    EXPECT_EQ(to_string(*kept), "T");
}

}  // namespace
}  // namespace causeway
