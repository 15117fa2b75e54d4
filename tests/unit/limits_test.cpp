// Nesting limits: deep items expand up to the limit and are refused beyond
// it with one compile error, and the walks over token trees take no native
// stack per level.
#include "base/limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "derive/attr.h"
#include "derive/lib.h"
#include "derive/type_key.h"
#include "lex/lexer.h"
#include "parse/cursor.h"
#include "parse/parse_stream.h"
#include "support.h"

namespace causeway {
namespace {

auto lexed(std::string_view text) -> TokenStream {
    auto tokens = lex(text, nullptr);
    EXPECT_TRUE(tokens.ok()) << tokens.error().message;
    return tokens.ok() ? tokens.value() : TokenStream{};
}

// Span ids of the nested groups: group k (from 0) opens at kOpen + k.
constexpr std::uint32_t kOpen = 1000000;

// `depth` parentheses around `inner`, built without recursion.
auto nest(TokenStream inner, std::size_t depth) -> TokenStream {
    for (std::size_t k = depth; k > 0; --k) {
        const Span open{kOpen + static_cast<std::uint32_t>(k - 1)};
        TokenStream outer;
        outer.push_back(make_group(Delimiter::Parenthesis, std::move(inner), open, open, open));
        inner = std::move(outer);
    }
    return inner;
}

// Tears a stream down one level at a time: destroying a tree deeper than
// the limit in one go would recurse once per level.
void unwind(TokenStream tokens) {
    std::vector<TokenStream> pending;
    pending.push_back(std::move(tokens));
    while (!pending.empty()) {
        const TokenStream current = std::move(pending.back());
        pending.pop_back();
        for (const TokenTree& tree : current) {
            if (tree.is_group()) {
                pending.push_back(tree.group().contents());
            }
        }
    }
}

// `#[error("{}", ARG)] struct Deep(u8);` with ARG `parens` parentheses around
// `.0`, which puts the shorthand `parens + 2` groups deep.
auto deep_item(std::size_t parens) -> TokenStream {
    TokenStream arg = nest(lexed(".0"), parens);
    TokenStream list = lexed("\"{}\",");
    list.extend(arg);
    TokenStream body = lexed("error");
    body.push_back(make_group(Delimiter::Parenthesis, std::move(list), Span{}));
    TokenStream item = lexed("#");
    item.push_back(make_group(Delimiter::Bracket, std::move(body), Span{}));
    item.extend(lexed("struct Deep(u8);"));
    return item;
}

TEST(Nesting, DeriveErrorExpandsUpToTheLimitAndRefusesBeyond) {
    struct Case {
        std::size_t parens;
        bool refused;
    };
    const Case cases[] = {
        {.parens = 1, .refused = false},
        {.parens = kMaxNesting - 2, .refused = false},
        {.parens = kMaxNesting - 1, .refused = true},
        {.parens = 100000, .refused = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parens);
        TokenStream item = deep_item(c.parens);
        Expansion expansion = value_of(derive_error(item));
        unwind(std::move(item));
        ASSERT_EQ(expansion.refused, c.refused) << to_string(expansion.tokens).substr(0, 200);
        const std::string text = std_string(to_string(expansion.tokens));
        if (!c.refused) {
            EXPECT_NE(text.find("( _0 )"), std::string::npos);
            EXPECT_EQ(text.find("compile_error"), std::string::npos);
            unwind(std::move(expansion.tokens));
            continue;
        }
        // One compile error, wholly at the opening delimiter of the first
        // group too deep.
        EXPECT_EQ(text, ":: core :: compile_error ! { \"" + nesting_too_deep_message() + "\" }");
        const Span too_deep{kOpen + static_cast<std::uint32_t>(kMaxNesting - 2)};
        for (const TokenTree& tree : expansion.tokens) {
            EXPECT_EQ(tree.span(), too_deep);
        }
        ASSERT_TRUE(expansion.error.has_value());
        EXPECT_EQ(expansion.error->message, nesting_too_deep_message());
        EXPECT_EQ(expansion.error->start, too_deep);
        EXPECT_EQ(expansion.error->end, too_deep);
    }
}

TEST(Nesting, LexedItemAtTheLimitExpands) {
    // The compiler's thousand parentheses, and the most the lexer lets through.
    for (const std::size_t parens : {std::size_t{1000}, kMaxNesting - 2}) {
        SCOPED_TRACE(parens);
        const std::string source = "#[error(\"{}\", " + std::string(parens, '(') + "1 + .0" +
                                   std::string(parens, ')') + ")] struct Deep(u8);";
        const Expansion expansion = value_of(derive_error(lexed(source)));
        EXPECT_FALSE(expansion.refused);
        EXPECT_NE(to_string(expansion.tokens).find("( 1 + _0 )"), std::string::npos);
    }
}

TEST(Nesting, DeepGenericFieldTypes) {
    struct Case {
        std::size_t depth;
        bool refused;
    };
    // The compiler gives out at about 4,150 levels; the limit lies above.
    // Past kMaxTypeRecursion levels the type is walked without recursion,
    // the bound inferred all the same.
    const Case cases[] = {
        {.depth = 100, .refused = false},
        {.depth = kMaxTypeDepth, .refused = false},
        {.depth = kMaxTypeDepth + 1, .refused = true},
        {.depth = 50000, .refused = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        std::string ty;
        for (std::size_t i = 0; i < c.depth; ++i) {
            ty += "Option<";
        }
        ty += "T" + std::string(c.depth, '>');
        const Expansion expansion =
            value_of(derive_error(lexed("#[error(\"{0:?}\")] struct Deep<T>(" + ty + ");")));
        const std::string text = std_string(to_string(expansion.tokens));
        EXPECT_EQ(expansion.refused, c.refused);
        if (!c.refused) {
            // The field mentions `T` at the bottom: the Debug bound is inferred for it.
            EXPECT_NE(text.find("where Option < Option <"), std::string::npos);
            EXPECT_NE(text.find("T >>>>"), std::string::npos);
            EXPECT_NE(text.find(">> : :: core :: fmt :: Debug"), std::string::npos);
            continue;
        }
        EXPECT_EQ(text, ":: core :: compile_error ! { \"" + type_too_deep_message() + "\" }");
    }
    EXPECT_EQ(type_too_deep_message(), "type nesting is too deep (more than 8192 levels)");
}

TEST(Nesting, DeepPartsOfTypesAreLookedInto) {
    // Whether a field mentions a parameter, and whether a source holds a
    // non-static lifetime, are answered below kMaxTypeRecursion levels too.
    const auto wrap = [](std::string_view ty, std::size_t depth) {
        std::string out;
        for (std::size_t i = 0; i < depth; ++i) {
            out += "Box<";
        }
        return out + std::string(ty) + std::string(depth, '>');
    };
    struct Case {
        std::string item;
        std::string_view present;
    };
    const Case cases[] = {
        {.item = "#[error(\"{0}\")] struct Deep<T>(" + wrap("Vec<T>", 300) + ");",
         .present = "> : :: core :: fmt :: Display"},
        {.item = "#[error(\"e\")] struct Deep<'a>(#[source] " + wrap("&'a Inner", 300) + ");",
         .present = "non-static lifetimes are not allowed"},
        {.item = "#[error(\"e\")] struct Deep<'a>(#[source] " + wrap("Cow<'a, Inner>", 300) + ");",
         .present = "non-static lifetimes are not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.substr(0, 40));
        const std::string text =
            std_string(to_string(value_of(derive_error(lexed(c.item))).tokens));
        EXPECT_NE(text.find(c.present), std::string::npos) << text.substr(0, 300);
    }
    // A parameter behind a reference needs no bound of its own, however deep.
    const std::string behind_reference = std_string(to_string(
        value_of(derive_error(lexed("#[error(\"{0}\")] struct Deep<T>(" + wrap("&T", 300) + ");")))
            .tokens));
    EXPECT_EQ(behind_reference.find("> : :: core :: fmt :: Display"), std::string::npos);
}

// Far beyond the limit, built by hand: a walk that recursed per level would
// overflow the stack here.
constexpr std::size_t kVeryDeep = 200000;

TEST(Nesting, WalksOverTokenTreesDoNotRecurse) {
    TokenStream deep = nest(lexed(".0 , x"), kVeryDeep);
    EXPECT_EQ(find_group_deeper_than(deep, kVeryDeep), nullptr);
    const Group* too_deep = find_group_deeper_than(deep, kVeryDeep - 1);
    ASSERT_NE(too_deep, nullptr);
    EXPECT_EQ(too_deep->span_open, Span{kOpen + kVeryDeep - 1});

    const std::string text = std_string(to_string(deep));
    EXPECT_EQ(text.size(), 2 * (2 * kVeryDeep) + std::string(". 0 , x").size());
    EXPECT_TRUE(text.starts_with("( ( ( "));
    EXPECT_NE(text.find("( . 0 , x )"), std::string::npos);
    EXPECT_EQ(to_string(deep[0]), text);
    EXPECT_EQ(derive::type_key(deep), text);

    // The buffer and the rewritten copy go before `deep` is torn down.
    {
        const TokenBuffer buffer(deep);
        Cursor cursor = buffer.begin();
        std::size_t levels = 0;
        while (const auto group = cursor.group(Delimiter::Parenthesis)) {
            EXPECT_TRUE(group->after.eof());
            cursor = group->inside;
            ++levels;
        }
        EXPECT_EQ(levels, kVeryDeep);

        // The dot shorthand is rewritten at the bottom, every group rebuilt.
        ParseStream input(buffer.begin());
        auto rewritten = derive::rewrite_dot_shorthand(input, false);
        ASSERT_TRUE(rewritten.ok());
        EXPECT_TRUE(input.is_empty());
        const std::string rewritten_text = std_string(to_string(rewritten.value()));
        EXPECT_NE(rewritten_text.find("( _0 , x )"), std::string::npos);
        EXPECT_EQ(rewritten_text.size(),
                  text.size() - std::string(". 0").size() + std::string("_0").size());
        unwind(std::move(rewritten).value());
    }
    unwind(std::move(deep));
}

TEST(Nesting, InvisibleGroupsKeyAsTheirContents) {
    // A `$t:ty` fragment compares equal to the same type written out.
    TokenStream inner = lexed("dyn Error");
    TokenStream wrapped;
    wrapped.push_back(make_group(Delimiter::None, inner, Span{}));
    TokenStream with_group = lexed("Box<");
    with_group.push_back(make_group(Delimiter::None, inner, Span{}));
    with_group.extend(lexed(">"));
    EXPECT_EQ(derive::type_key(with_group), derive::type_key(lexed("Box<dyn Error>")));
    EXPECT_EQ(derive::type_key(wrapped), derive::type_key(inner));
    EXPECT_EQ(derive::type_key(lexed("(a, [b; 2], {c})")), "( a , [ b ; 2 ] , { c } )");
}

}  // namespace
}  // namespace causeway
