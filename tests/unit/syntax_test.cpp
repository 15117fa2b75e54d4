/*
 * Tests the parsers for types, paths, expressions, attributes, visibility, generics and whole
 * derive items. A Source holds the tokens of a text, hands out streams over them and maps tokens
 * or an error back to the text they cover, so that a check can name the exact slice a node took.
 * Accepted rows check the node, its slice and often what is left in the stream; malformed rows go
 * through expect_errors, which checks the message and the place. In the texts, `$[...]` stands for
 * an invisible group, one with Delimiter::None.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/limits.h"
#include "item_fixture.h"
#include "syntax/attr.h"
#include "syntax/data.h"
#include "syntax/derive_input.h"
#include "syntax/expr.h"
#include "syntax/generics.h"
#include "syntax/grammar.h"
#include "syntax/path.h"
#include "syntax/ty.h"

namespace causeway::syntax {
namespace {

using fixture::canonical;
using fixture::Source;

// The canonical text of what is left in a stream.
auto rest(ParseStream input) -> std::string {
    // parse_rest consumes the stream, which here is the function's own copy.
    return std_string(to_string(input.parse_rest()));
}

// A malformed input, its message and the source text the error covers.
struct ErrorCase {
    std::string_view source;
    std::string_view message;
    // An error at the end of the whole input has no token to point at and reads `<call site>`. At
    // the end of a group it points at the closing delimiter, so `[u8; ]` gives `]`.
    std::string_view at;
};

template <class Parse>
void expect_errors(const std::vector<ErrorCase>& cases, Parse parse) {
    // `parse` returns a Status and decides for itself whether leftover tokens count as a failure:
    // some callers end with expect_empty, others accept as soon as the node is parsed.
    for (const ErrorCase& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const Status status = parse(input);
        if (status.ok()) {
            // Reported without leaving the function, so the remaining rows still run. error() is
            // read only past this point, when there is one.
            ADD_FAILURE() << "parsed: " << c.source;
            continue;
        }
        EXPECT_EQ(status.error().message, c.message) << "source: " << c.source;
        EXPECT_EQ(source.covered(status.error()), c.at) << "source: " << c.source;
    }
}

// Parses all of the input as one node, or fails with "unexpected token".
template <class Node>
auto whole(ParseStream& input, Result<Node> node) -> Status {
    // `input` is a reference and arguments are evaluated before the body runs, so in `whole(input,
    // parse_type(input))` the stream already stands behind the node and expect_empty sees just
    // what the parser left.
    if (!node.ok()) {
        return node.error();
    }
    return input.expect_empty();
}

// Types.

struct TypeCase {
    std::string_view source;
    Type::Kind kind;
    // Counts the element types held directly. It stays 0 for paths, whose generic arguments sit in
    // the path's segments, and for function pointers, trait objects and macros.
    std::size_t elems = 0;
};

TEST(SyntaxType, EveryFormKeepsItsTokens) {
    using K = Type::Kind;
    // Small differences decide the kind: `(T)` is Paren but `(T,)` is a Tuple of one, and
    // `(Trait)` followed by `+ Send` becomes a TraitObject. An array has one element, as its
    // length is not a type. `&&T` also has one, the inner reference.
    const std::vector<TypeCase> cases = {
        {.source = "u8", .kind = K::Path},
        {.source = "std::io::Error", .kind = K::Path},
        {.source = "::core::fmt::Result", .kind = K::Path},
        {.source = "Self", .kind = K::Path},
        {.source = "self::A", .kind = K::Path},
        {.source = "super::super::A", .kind = K::Path},
        {.source = "crate::A<Self>", .kind = K::Path},
        {.source = "r#type", .kind = K::Path},
        {.source = "Vec<u8>", .kind = K::Path},
        {.source = "Vec::<u8>", .kind = K::Path},
        {.source = "HashMap<String, Vec<Vec<T>>>", .kind = K::Path},
        {.source = "Foo<'a, 3, -1, { N + 1 }, true, T,>", .kind = K::Path},
        {.source = "Box<dyn Fn(u8, &str) -> Result<(), E> + Send + 'static>", .kind = K::Path},
        {.source = "Fn(A, B) -> C", .kind = K::Path},
        {.source = "FnMut()", .kind = K::Path},
        {.source = "<T as Trait>::Assoc", .kind = K::Path},
        {.source = "<T>::Assoc", .kind = K::Path},
        {.source = "<<T as A>::B as C<D>>::E::F", .kind = K::Path},
        {.source = "&T", .kind = K::Reference, .elems = 1},
        {.source = "&'a mut [u8]", .kind = K::Reference, .elems = 1},
        {.source = "&&T", .kind = K::Reference, .elems = 1},
        {.source = "&'a dyn Trait", .kind = K::Reference, .elems = 1},
        {.source = "*const T", .kind = K::Ptr, .elems = 1},
        {.source = "*mut *const u8", .kind = K::Ptr, .elems = 1},
        {.source = "[T]", .kind = K::Slice, .elems = 1},
        {.source = "[T; N]", .kind = K::Array, .elems = 1},
        {.source = "[u8; 4 * size_of::<u32>()]", .kind = K::Array, .elems = 1},
        {.source = "()", .kind = K::Tuple, .elems = 0},
        {.source = "(T,)", .kind = K::Tuple, .elems = 1},
        {.source = "(A, &B, [C; 2],)", .kind = K::Tuple, .elems = 3},
        {.source = "(T)", .kind = K::Paren, .elems = 1},
        {.source = "fn()", .kind = K::BareFn},
        {.source = "fn(u8, x: u16, _: u32) -> u8", .kind = K::BareFn},
        {.source = "unsafe extern \"C\" fn(*const u8)", .kind = K::BareFn},
        {.source = "extern fn()", .kind = K::BareFn},
        {.source = "for<'a> fn(&'a u8) -> &'a u8", .kind = K::BareFn},
        {.source = "dyn Trait", .kind = K::TraitObject},
        {.source = "dyn Trait + Send + 'a", .kind = K::TraitObject},
        {.source = "dyn for<'a> Fn(&'a u8) + ?Sized", .kind = K::TraitObject},
        {.source = "dyn 'a + Trait", .kind = K::TraitObject},
        {.source = "Trait + Send", .kind = K::TraitObject},
        {.source = "(Trait) + Send", .kind = K::TraitObject},
        {.source = "'a + Trait", .kind = K::TraitObject},
        {.source = "for<'a> Trait<'a> + Send", .kind = K::TraitObject},
        {.source = "impl Iterator<Item = u8> + '_", .kind = K::ImplTrait},
        {.source = "impl Fn() + use<'a, T>", .kind = K::ImplTrait},
        {.source = "!", .kind = K::Never},
        {.source = "_", .kind = K::Infer},
        {.source = "m!(a, b)", .kind = K::Macro},
        {.source = "a::m![x]", .kind = K::Macro},
        {.source = "m! { }", .kind = K::Macro},
    };
    for (const TypeCase& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const auto ty = parse_type(input);
        if (!ty.ok()) {
            ADD_FAILURE() << c.source << ": " << ty.error().message;
            continue;
        }
        EXPECT_TRUE(input.is_empty()) << c.source << " left " << rest(input);
        EXPECT_EQ(ty.value().kind, c.kind) << c.source;
        EXPECT_EQ(ty.value().elems.size(), c.elems) << c.source;
        // The node's tokens must cover the source from end to end, so a parser that drops a
        // trailing comma, a lifetime or a qualifier fails here even when the kind is right.
        EXPECT_EQ(source.covered(ty.value().tokens), c.source);
    }
}

TEST(SyntaxType, ElementsAndPathsAreExposed) {
    // The lifetime, the `mut` and the referent are separate parts: elems[0] must start at `Vec`,
    // not at the `&`.
    const Source reference("&'a mut Vec<u8>");
    ParseStream input = reference.stream();
    const Type ty = parse_type(input).value();
    ASSERT_TRUE(ty.lifetime.has_value());
    EXPECT_EQ(ty.lifetime->name(), "a");
    EXPECT_EQ(reference.covered(ty.elems[0]->tokens), "Vec<u8>");
    EXPECT_EQ(ty.elems[0]->path.segments[0].ident.text, "Vec");

    // `&&` arrives as two joint `&`: two references, the inner one without its own lifetime.
    const Source double_ref("&&'b T");
    // `input` is pointed at one source after another. Each Source is a named local, so its tokens
    // outlive the streams and the checks that map back to them.
    input = double_ref.stream();
    const Type outer = parse_type(input).value();
    // `'b` follows the second `&`, so it belongs to the inner reference and the outer one has
    // none.
    EXPECT_FALSE(outer.lifetime.has_value());
    const Type& inner = *outer.elems[0];
    EXPECT_EQ(inner.kind, Type::Kind::Reference);
    EXPECT_EQ(double_ref.covered(inner.tokens), "&'b T");
    EXPECT_EQ(inner.lifetime->name(), "b");

    const Source tuple("(u8, String)");
    input = tuple.stream();
    const Type pair = parse_type(input).value();
    EXPECT_EQ(tuple.covered(pair.elems[1]->tokens), "String");

    const Source path("std::option::Option<T>");
    input = path.stream();
    const Type option = parse_type(input).value();
    ASSERT_EQ(option.path.segments.size(), 3u);
    // A plain path has no qualified self; that is set only for the forms that open with `<`,
    // tested below.
    EXPECT_FALSE(option.qself);
    // The arguments belong to the segment they follow, here the third, `Option`.
    const PathArguments& args = option.path.segments[2].arguments;
    ASSERT_EQ(args.kind, PathArguments::Kind::AngleBracketed);
    ASSERT_EQ(args.args.size(), 1u);
    EXPECT_EQ(path.covered(args.args[0].ty->tokens), "T");
}

TEST(SyntaxType, QualifiedSelf) {
    struct Case {
        std::string_view source;
        std::string_view self_ty;
        // How many leading segments name the trait. `<Vec<T> as a::Tr<U>>::A::B` has the segments
        // a, Tr, A and B, of which the first two are the trait, so the position is 2.
        std::size_t position;
        // True for `<T>::Assoc`: with no trait before it, the path itself starts with the `::`
        // that follows `>`.
        bool leading_colon;
        std::vector<std::string_view> segments;
    };
    const std::vector<Case> cases = {
        {.source = "<T as Trait>::Assoc",
         .self_ty = "T",
         .position = 1,
         .leading_colon = false,
         .segments = {"Trait", "Assoc"}},
        {.source = "<Vec<T> as a::Tr<U>>::A::B",
         .self_ty = "Vec<T>",
         .position = 2,
         .leading_colon = false,
         .segments = {"a", "Tr", "A", "B"}},
        {.source = "<T>::Assoc",
         .self_ty = "T",
         .position = 0,
         .leading_colon = true,
         .segments = {"Assoc"}},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const Type ty = parse_type(input).value();
        ASSERT_TRUE(ty.qself) << c.source;
        EXPECT_EQ(source.covered(ty.qself->ty->tokens), c.self_ty);
        EXPECT_EQ(ty.qself->position, c.position) << c.source;
        EXPECT_EQ(ty.path.leading_colon, c.leading_colon) << c.source;
        // These are views of the text held in the segments of `ty`, which lives until the end of
        // the loop body.
        std::vector<std::string_view> segments;
        for (const PathSegment& segment : ty.path.segments) {
            segments.push_back(std::string_view(segment.ident.text.view()));
        }
        EXPECT_EQ(segments, c.segments) << c.source;
    }
}

// A `+` at the top level is left in the stream, where parse_type would take it as a further bound.
// Inside parentheses or angle brackets it still joins bounds, so `Box<dyn A + B> + C` stops at the
// second `+` only.
TEST(SyntaxType, NoPlusStopsBeforeTopLevelPlus) {
    struct Case {
        std::string_view source;
        std::string_view type;
        std::string_view rest;
    };
    const std::vector<Case> cases = {
        {.source = "dyn A + B", .type = "dyn A", .rest = "+ B"},
        {.source = "impl A + 'a", .type = "impl A", .rest = "+ 'a"},
        {.source = "Trait + Send", .type = "Trait", .rest = "+ Send"},
        {.source = "&dyn A + B", .type = "&dyn A", .rest = "+ B"},
        {.source = "(A + B) + C", .type = "(A + B)", .rest = "+ C"},
        {.source = "Box<dyn A + B> + C", .type = "Box<dyn A + B>", .rest = "+ C"},
        {.source = "u8 as", .type = "u8", .rest = "as"},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const auto ty = parse_type_no_plus(input);
        ASSERT_TRUE(ty.ok()) << c.source << ": " << ty.error().message;
        EXPECT_EQ(source.covered(ty.value().tokens), c.type);
        // The rest is compared in canonical spacing, so the expected text goes through the same
        // printing.
        EXPECT_EQ(rest(input), canonical(c.rest)) << c.source;
    }
}

TEST(SyntaxType, InvisibleGroupIsOneTree) {
    // A `$t:ty` fragment: the type inside, written back as the group.
    const Source source("$[Vec<u8>]");
    // The group is looked through for the kind and the path but kept in `tokens`, so writing the
    // type out again gives the single group and not its loose contents.
    ParseStream input = source.stream();
    const Type ty = parse_type(input).value();
    EXPECT_TRUE(input.is_empty());
    EXPECT_EQ(ty.kind, Type::Kind::Path);
    ASSERT_EQ(ty.tokens.size(), 1u);
    EXPECT_TRUE(ty.tokens[0].is_group());
    EXPECT_EQ(ty.tokens[0].group().delimiter, Delimiter::None);
    EXPECT_EQ(ty.path.segments[0].ident.text, "Vec");

    // Nested inside other types and in an invisible group of its own.
    const Source nested("&$[$[(u8, $[T])]]");
    // Two invisible groups lie around the tuple and one around its second element. The element of
    // the reference is still the tuple, its tokens are the one outer group, and `$[T]` counts as
    // an ordinary second element.
    input = nested.stream();
    const Type reference = parse_type(input).value();
    EXPECT_TRUE(input.is_empty());
    const Type& tuple = *reference.elems[0];
    EXPECT_EQ(tuple.kind, Type::Kind::Tuple);
    EXPECT_EQ(tuple.tokens.size(), 1u);
    EXPECT_EQ(tuple.elems.size(), 2u);
}

TEST(SyntaxType, MalformedTypes) {
    // A wrong token is reported at that token. Where a whole construct is at fault the error
    // covers all of it: `dyn 'a` lacks a trait, and no single token shows that. Input that ends
    // too early gives `<call site>`, or the closing delimiter when it ends inside a group, as in
    // `$[]`.
    expect_errors(
        {
            {.source = "",
             .message = "unexpected end of input, expected type",
             .at = "<call site>"},
            {.source = "3", .message = "expected type", .at = "3"},
            {.source = "*u8", .message = "expected `const` or `mut`", .at = "u8"},
            {.source = "[u8; ]",
             .message = "unexpected end of input, expected an expression",
             .at = "]"},
            {.source = "[u8 4]", .message = "expected `;`", .at = "4"},
            {.source = "(u8 u16)", .message = "expected `,`", .at = "u16"},
            {.source = "Vec<u8 u16>", .message = "expected `,` or `>`", .at = "u16"},
            {.source = "Vec<u8",
             .message = "unexpected end of input, expected `,` or `>`",
             .at = "<call site>"},
            {.source = "Vec<,>", .message = "expected type", .at = ","},
            {.source = "<T as>::X", .message = "expected identifier", .at = ">"},
            {.source = "<T X>::Y", .message = "expected `as` or `>`", .at = "X"},
            {.source = "<T>X", .message = "expected `::`", .at = "X"},
            {.source = "a::",
             .message = "unexpected end of input, expected identifier",
             .at = "<call site>"},
            {.source = "a::fn", .message = "expected identifier", .at = "fn"},
            {.source = "m!x",
             .message = "expected one of: parentheses, square brackets, curly braces",
             .at = "x"},
            {.source = "unsafe u8", .message = "expected `fn`", .at = "u8"},
            {.source = "fn(u8 u8)", .message = "expected `,`", .at = "u8"},
            {.source = "for<'a> 3", .message = "expected `fn` or a trait", .at = "3"},
            {.source = "for<a> fn()", .message = "expected lifetime", .at = "a"},
            {.source = "dyn 3", .message = "expected trait or lifetime", .at = "3"},
            {.source = "dyn 'a",
             .message = "at least one trait is required for an object type",
             .at = "dyn 'a"},
            {.source = "impl 'a + 'b",
             .message = "at least one trait must be specified",
             .at = "impl 'a + 'b"},
            {.source = "Box<dyn Send + (3)>", .message = "expected trait or lifetime", .at = "3"},
            {.source = "$[u8 u16]", .message = "unexpected token", .at = "u16"},
            {.source = "$[]", .message = "unexpected end of input, expected type", .at = "]"},
        },
        [](ParseStream& input) { return whole(input, parse_type(input)); });
}

// `text` `times` times over.
auto repeat(std::string_view text, std::size_t times) -> std::string {
    std::string out;
    // The final length is known, so the string is allocated once even for the 20000 copies asked
    // for below.
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Parses `text` as one whole type and checks that it writes itself back out.
void expect_whole_type(const std::string& text) {
    // The texts run to many thousand characters, so only the first 60 go into a failure report,
    // here and for the leftover tokens.
    SCOPED_TRACE(text.substr(0, 60));
    const Source source(text);
    ParseStream input = source.stream();
    const auto ty = parse_type(input);
    // Inside a helper a failed assertion returns from the helper only, so the caller's loop goes
    // on with the next text.
    ASSERT_TRUE(ty.ok()) << ty.error().message << " at " << source.covered(ty.error());
    EXPECT_TRUE(input.is_empty()) << rest(input).substr(0, 60);
    // Both sides are printed in canonical form, which shows that no token was lost or moved in the
    // part stepped over without recursion.
    EXPECT_EQ(to_string(ty.value().tokens), to_string(source.tokens));
}

// The depths differ with what is being nested. `Vec<` goes to exactly kMaxTypeDepth, the deepest
// accepted. The prefixes `&'a mut`, `*const` and `fn() ->` go to 20000, well past it, as that
// limit counts generic arguments and not prefixes. `Box<dyn Tr<` opens two brackets a time, so
// 3000 copies need 6000 `>` to close and are still within the limit.
TEST(SyntaxType, NestingAsDeepAsTheCompilerTakes) {
    // Past kMaxTypeRecursion levels a type is one Verbatim node, stepped over
    // without recursion: each way of nesting parses whole, far deeper than
    // the compiler goes (its stack gives out at about 3,000 to 4,000 levels).
    const std::vector<std::string> deep = {
        repeat("Vec<", kMaxTypeDepth) + "u8" + std::string(kMaxTypeDepth, '>'),
        repeat("&'a mut ", 20000) + "u8",
        repeat("*const ", 20000) + "u8",
        repeat("fn() -> ", 20000) + "u8",
        // Within the lexer's nesting limit.
        std::string(2000, '[') + "u8" + repeat("; 1]", 2000),
        std::string(2000, '(') + "u8" + repeat(",)", 2000),
        "dyn " + std::string(2000, '(') + "Tr" + std::string(2000, ')'),
        repeat("$[Vec<", 1000) + "u8" + repeat(">]", 1000),
        repeat("<", 4000) + "T" + repeat(" as Tr>::A", 4000),
        repeat("Box<dyn Tr<", 3000) + "u8" + std::string(6000, '>'),
        repeat("Tr<Item = ", 5000) + "u8" + std::string(5000, '>'),
        repeat("Tr<A: Tr<", 3000) + "B" + std::string(6000, '>'),
    };
    for (const std::string& text : deep) {
        expect_whole_type(text);
    }
}

TEST(SyntaxType, EveryPartOfATypeEndsWhereItsParseWould) {
    // The type inside kMaxTypeRecursion - 1 levels of `Vec<` (and one level
    // less): its own parts start where the parser stops recursing, and each
    // must end exactly where a parse of it would.
    const std::string_view parts[] = {
        "Tr<Item = u8, Other: Copy + 'static, 'a, 3, -1, { N }, Assoc<u8> = u8>",
        "(dyn Tr) + Send",
        "<T as Tr>::A",
        "<T>::A",
        "[u8; 3]",
        "fn(u8, u16) -> u32",
        "&'a dyn Tr",
        "dyn Fn(u8) -> u8 + Send + 'static",
        "Box<m!{x}>",
        "Box<m![x]>",
        "Box<$[u8]>",
        "Box<Vec<Vec<u8>>>",
        "Box<for<'a> fn(&'a u8)>",
        "Box<dyn for<'a> Fn(&'a u8) -> &'a u8>",
        "Box<impl ?Sized + Tr>",
        "Box<(u8, [u16; 2], &'a str)>",
        "Box<_>",
        "Box<!>",
    };
    // A bare part starts right at the chosen depth, while the contents of a part in `Box<...>` lie
    // one level deeper. Between them they cover both sides of the point where recursion ends.
    for (const std::string_view part : parts) {
        for (const std::size_t depth :
             {detail::kMaxTypeRecursion - 1, detail::kMaxTypeRecursion - 2}) {
            // If a part ended too early or too late, the closing `>` would no longer match the
            // opened `Vec<`, and the text would fail to parse or leave tokens behind.
            expect_whole_type(repeat("Vec<", depth) + std::string(part) + std::string(depth, '>'));
        }
    }
}

TEST(SyntaxType, NestingPastTheLimit) {
    // Generic arguments (and the invisible groups among them) nested past
    // kMaxTypeDepth are an error at the first type too deep.
    const std::size_t past = kMaxTypeDepth + 1;
    // The sources, and the token that starts the first type too deep: a
    // binding's name is parsed as a type too.
    const std::pair<std::string, std::string_view> sources[] = {
        {repeat("Vec<", past) + "u8" + std::string(past, '>'), "u8"},
        {repeat("Tr<Item = ", past) + "u8" + std::string(past, '>'), "Item"},
        {repeat("<", past) + "u8" + repeat(" as Tr>::A", past), "u8"},
        {repeat("$[", 2000) + repeat("Vec<", past - 2000) + "u8" + std::string(past - 2000, '>') +
             repeat("]", 2000),
         "u8"},
    };
    // Each source nests one level more than allowed, 8193 in place of 8192. The last one mixes
    // 2000 invisible groups with 6193 `Vec<`, which shows that both kinds add to the same count.
    std::vector<ErrorCase> cases;
    // Bound by reference on purpose: ErrorCase keeps only a view, so it has to point into
    // `sources`, which lives to the end of the test. A copy made for each round would be gone
    // before expect_errors reads it.
    for (const auto& [source, at] : sources) {
        cases.push_back(ErrorCase{.source = source,
                                  .message = "type nesting is too deep (more than 8192 levels)",
                                  .at = at});
    }
    expect_errors(cases, [](ParseStream& input) { return whole(input, parse_type(input)); });
}

// Paths and generic arguments.

TEST(SyntaxPath, GenericArgumentKinds) {
    using K = GenericArgument::Kind;
    // One argument of each form, closed by a trailing comma, which must not add an empty argument.
    const Source source(
        "Foo<'a, T, 3, -1, { N }, true, Item = Vec<u8>, N = 3, M = { 1 }, Item: Clone + 'a, "
        "Item<'b> = T, 'c + Send, T::Assoc,>");
    ParseStream input = source.stream();
    const auto path = parse_path(input, false);
    ASSERT_TRUE(path.ok()) << path.error().message;
    EXPECT_TRUE(input.is_empty());
    const Vec<GenericArgument>& args = path.value().segments[0].arguments.args;
    // What follows a name or lifetime decides the kind. `Item = Vec<u8>` is an associated type but
    // `N = 3` an associated constant, and `Item:` starts a constraint. `'a` alone is a lifetime,
    // while `'c + Send` is a type, as the `+` makes it a list of bounds.
    const std::vector<std::pair<K, std::string_view>> expected = {
        {K::Lifetime, "'a"},
        {K::Type, "T"},
        {K::Const, "3"},
        {K::Const, "-1"},
        {K::Const, "{ N }"},
        {K::Const, "true"},
        {K::AssocType, "Item = Vec<u8>"},
        {K::AssocConst, "N = 3"},
        {K::AssocConst, "M = { 1 }"},
        {K::Constraint, "Item: Clone + 'a"},
        {K::AssocType, "Item<'b> = T"},
        {K::Type, "'c + Send"},
        {K::Type, "T::Assoc"},
    };
    // Thirteen arguments are expected. The sizes must agree before the loop, which indexes both
    // lists with one counter.
    ASSERT_EQ(args.size(), expected.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(args[i].kind, expected[i].first) << expected[i].second;
        EXPECT_EQ(source.covered(args[i].tokens), expected[i].second);
    }
    EXPECT_EQ(args[0].lifetime->name(), "a");
    // `ty` holds just the type to the right of `=`, while `tokens` covers the whole binding.
    EXPECT_EQ(source.covered(args[6].ty->tokens), "Vec<u8>");
    EXPECT_EQ(source.covered(args[12].ty->tokens), "T::Assoc");
}

TEST(SyntaxPath, ParenthesizedArguments) {
    // The parentheses of `Fn(...)` are arguments of the segment, like angle brackets, and the
    // return type belongs to them. The comma after `&B` adds no third input.
    const Source source("Fn(A, &B,) -> Vec<C>");
    ParseStream input = source.stream();
    const Path path = parse_path(input, false).value();
    EXPECT_TRUE(input.is_empty());
    const PathArguments& args = path.segments[0].arguments;
    ASSERT_EQ(args.kind, PathArguments::Kind::Parenthesized);
    ASSERT_EQ(args.inputs.size(), 2u);
    EXPECT_EQ(source.covered(args.inputs[1]->tokens), "&B");
    // Checked before it is followed, as arguments written without `->` have no output.
    ASSERT_TRUE(args.output);
    EXPECT_EQ(source.covered(args.output->tokens), "Vec<C>");
}

TEST(SyntaxPath, ExpressionStyleTakesArgumentsOnlyAfterColons) {
    struct Case {
        std::string_view source;
        // When true, a `<` or `(` right after a name is left alone, since in an expression it
        // starts a comparison or a call; only `::<` opens arguments. When false, `a::b<c>` takes
        // the arguments directly.
        bool expr_style;
        std::string_view path;
        std::size_t segments;
        std::string_view rest;
    };
    // The row `a <= b` uses the type style on purpose: `<` joined to `=` is an operator there too,
    // so the path ends at `a`.
    const std::vector<Case> cases = {
        {.source = "a::b < c", .expr_style = true, .path = "a::b", .segments = 2, .rest = "< c"},
        {.source = "a::b<c>", .expr_style = false, .path = "a::b<c>", .segments = 2, .rest = ""},
        {.source = "a::<T>::b::<U, V>(x)",
         .expr_style = true,
         .path = "a::<T>::b::<U, V>",
         .segments = 2,
         .rest = "(x)"},
        {.source = "f(x)", .expr_style = true, .path = "f", .segments = 1, .rest = "(x)"},
        {.source = "a <= b", .expr_style = false, .path = "a", .segments = 1, .rest = "<= b"},
        {.source = "::std::mem::take",
         .expr_style = true,
         .path = "::std::mem::take",
         .segments = 3,
         .rest = ""},
        {.source = "Self::new", .expr_style = true, .path = "Self::new", .segments = 2, .rest = ""},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const auto path = parse_path(input, c.expr_style);
        ASSERT_TRUE(path.ok()) << c.source << ": " << path.error().message;
        EXPECT_EQ(source.covered(path.value().tokens), c.path);
        EXPECT_EQ(path.value().segments.size(), c.segments) << c.source;
        EXPECT_EQ(rest(input), canonical(c.rest)) << c.source;
    }
}

TEST(SyntaxPath, GetIdent) {
    const Source plain("error");
    ParseStream input = plain.stream();
    const Path path = parse_path(input, false).value();
    // get_ident returns a pointer, null unless the path is one bare name. `path` is a named local
    // so that the pointer can still be read on the next line.
    ASSERT_NE(path.get_ident(), nullptr);
    EXPECT_EQ(path.get_ident()->text, "error");
    // One text for each thing that rules out a bare name: a leading `::`, a second segment and
    // generic arguments.
    for (const std::string_view text : {"::error", "a::error", "error<T>"}) {
        const Source source(text);
        input = source.stream();
        // The path is a temporary here, which is enough because the pointer is compared with null
        // inside the same expression and not followed.
        EXPECT_EQ(parse_path(input, false).value().get_ident(), nullptr) << text;
    }
}

TEST(SyntaxPath, ModStylePathAllowsKeywords) {
    // This style takes keywords as segments: `crate` and `fn` pass here, while parse_type refuses
    // `a::fn`. A raw name keeps its `r#` in the text, and the path stops in front of the
    // parentheses.
    const Source source("::crate::r#type::fn(x)");
    ParseStream input = source.stream();
    const Path path = parse_mod_style_path(input).value();
    EXPECT_TRUE(path.leading_colon);
    ASSERT_EQ(path.segments.size(), 3u);
    EXPECT_EQ(path.segments[1].ident.text, "r#type");
    EXPECT_EQ(path.segments[2].ident.text, "fn");
    EXPECT_EQ(rest(input), canonical("(x)"));
}

TEST(SyntaxPath, LifetimeWritesQuoteAndName) {
    const Source source("'static");
    ParseStream input = source.stream();
    const Lifetime lifetime = parse_lifetime(input).value();
    EXPECT_EQ(lifetime.name(), "static");
    TokenStream out;
    to_tokens(lifetime, out);
    // A lifetime is written as two tokens, a quote and a name. The quote has to be Joint, or the
    // two would not read as one lifetime. name() leaves the quote out.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].punct().spacing, Spacing::Joint);
    EXPECT_EQ(source.covered(out), "'static");

    const Source missing("a");
    input = missing.stream();
    EXPECT_EQ(parse_lifetime(input).error().message, "expected lifetime");
}

TEST(SyntaxExpr, ExprPath) {
    struct Case {
        std::string_view source;
        std::string_view path;
        std::string_view rest;
    };
    // The path ends where a call, a comparison or a field access starts. Only arguments behind
    // `::` belong to it, as in `Vec::<u8>::new`, so `x < y` gives just `x`.
    const std::vector<Case> cases = {
        {.source = "<T as Tr>::f::<u8>(1)", .path = "<T as Tr>::f::<u8>", .rest = "(1)"},
        {.source = "<T>::f", .path = "<T>::f", .rest = ""},
        {.source = "Vec::<u8>::new()", .path = "Vec::<u8>::new", .rest = "()"},
        {.source = "x < y", .path = "x", .rest = "< y"},
        {.source = "x.y", .path = "x", .rest = ". y"},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const auto path = parse_expr_path(input);
        ASSERT_TRUE(path.ok()) << c.source << ": " << path.error().message;
        EXPECT_EQ(source.covered(path.value().tokens), c.path);
        EXPECT_EQ(rest(input), canonical(c.rest)) << c.source;
    }
    expect_errors(
        {
            {.source = "",
             .message = "unexpected end of input, expected identifier",
             .at = "<call site>"},
            {.source = "else", .message = "expected identifier", .at = "else"},
            {.source = "a::<u8",
             .message = "unexpected end of input, expected `,` or `>`",
             .at = "<call site>"},
        },
        [](ParseStream& input) -> Status {
            // TRY returns a failure from the lambda at once. On success the path is dropped and
            // Unit stands for an ok status; tokens left behind are not looked at.
            TRY(parse_expr_path(input));
            return Unit{};
        });
}

TEST(SyntaxExpr, BinaryOperators) {
    struct Case {
        std::string_view source;
        // Empty when no binary operator starts at the cursor.
        std::optional<std::string_view> op;
    };
    // The longest operator wins, so `<<=` is not read as `<<`. The characters must be joined: `+ =
    // x` gives `+` alone. `->` is no binary operator, so just its `-` is taken, and a lone `=` or
    // `!` gives nothing.
    const std::vector<Case> cases = {
        {.source = "+= x", .op = "+="},        {.source = "+ = x", .op = "+"},
        {.source = "<<= x", .op = "<<="},      {.source = ">>= x", .op = ">>="},
        {.source = "<< x", .op = "<<"},        {.source = "< < x", .op = "<"},
        {.source = "&& x", .op = "&&"},        {.source = "& & x", .op = "&"},
        {.source = "|| x", .op = "||"},        {.source = "== x", .op = "=="},
        {.source = "!= x", .op = "!="},        {.source = "<= x", .op = "<="},
        {.source = ">= x", .op = ">="},        {.source = "% x", .op = "%"},
        {.source = "^ x", .op = "^"},          {.source = "-> x", .op = "-"},
        {.source = "= x", .op = std::nullopt}, {.source = "! x", .op = std::nullopt},
        {.source = "x", .op = std::nullopt},   {.source = "", .op = std::nullopt},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        const Cursor begin = source.stream().cursor();
        // Peeking returns the cursor behind the operator, so the operator itself is the tokens
        // between the two cursors.
        const auto after = peek_binary_op(begin);
        ASSERT_EQ(after.has_value(), c.op.has_value()) << c.source;
        // The assertion only showed that both sides agree, which includes rows where neither has
        // an operator and there is nothing to compare.
        if (after) {
            EXPECT_EQ(source.covered(tokens_between(begin, *after)), *c.op);
        }
    }
}

TEST(SyntaxExpr, LiteralExpressions) {
    struct Case {
        std::string_view source;
        std::optional<std::string_view> literal;
    };
    // A minus may stand before a number, with or without a space, but not before a string or a
    // name. `true` and `false` count as literals, while `r#true` is a raw identifier and does not.
    const std::vector<Case> cases = {
        {.source = "1 x", .literal = "1"},
        {.source = "\"s\"", .literal = "\"s\""},
        {.source = "b'x'", .literal = "b'x'"},
        {.source = "true", .literal = "true"},
        {.source = "false", .literal = "false"},
        {.source = "-1", .literal = "-1"},
        {.source = "- 1.5e3", .literal = "- 1.5e3"},
        {.source = "$[\"s\"]", .literal = "\"s\""},
        {.source = "-\"s\"", .literal = std::nullopt},
        {.source = "r#true", .literal = std::nullopt},
        {.source = "x", .literal = std::nullopt},
        {.source = "-x", .literal = std::nullopt},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        const Cursor begin = source.stream().cursor();
        const auto after = peek_literal_expr(begin);
        ASSERT_EQ(after.has_value(), c.literal.has_value()) << c.source;
        if (after) {
            // The invisible group is kept whole: compare its contents.
            TokenStream tokens = tokens_between(begin, *after);
            // A single token that is a group can only be the invisible one, as a plain literal is
            // no group, so the other rows pass through unchanged.
            if (tokens.size() == 1 && tokens[0].is_group()) {
                tokens = tokens[0].group().contents();
            }
            EXPECT_EQ(source.covered(tokens), *c.literal);
        }
    }
}

TEST(SyntaxExpr, OpaqueExpressionEndsAtTopLevelComma) {
    struct Case {
        std::string_view source;
        std::string_view expr;
        std::string_view rest;
    };
    // The commas of `f::<A, B>` belong to the generic arguments and do not end the expression,
    // whereas `a < b, c > d` is a comparison that ends at the comma. In `f::<fn() -> u8, X>()` the
    // `>` of `->` must not be taken for the closing bracket.
    const std::vector<Case> cases = {
        {.source = "a + b, c", .expr = "a + b", .rest = ", c"},
        {.source = "f(x, y)", .expr = "f(x, y)", .rest = ""},
        {.source = "f::<A, B>(x), y", .expr = "f::<A, B>(x)", .rest = ", y"},
        {.source = "f::<Vec<A>, B>(), y", .expr = "f::<Vec<A>, B>()", .rest = ", y"},
        {.source = "f::<fn() -> u8, X>(), y", .expr = "f::<fn() -> u8, X>()", .rest = ", y"},
        {.source = "a < b, c > d", .expr = "a < b", .rest = ", c > d"},
        {.source = "x as u8", .expr = "x as u8", .rest = ""},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const auto expr = parse_expr(input);
        ASSERT_TRUE(expr.ok()) << c.source << ": " << expr.error().message;
        EXPECT_EQ(source.covered(expr.value().tokens), c.expr);
        EXPECT_EQ(rest(input), canonical(c.rest)) << c.source;
    }
    expect_errors(
        {
            {.source = "",
             .message = "unexpected end of input, expected an expression",
             .at = "<call site>"},
            {.source = ", x", .message = "expected an expression", .at = ","},
        },
        [](ParseStream& input) -> Status {
            TRY(parse_expr(input));
            return Unit{};
        });
}

// Attributes.

TEST(SyntaxAttr, Styles) {
    using S = Attribute::Style;
    struct Case {
        std::string_view source;
        S style;
        std::string_view path;
        // List: the group's contents; NameValue: the value.
        std::string_view args;
    };
    // What follows the path sets the style: nothing, a group, or `=`. Parentheses, brackets and
    // braces all make a List. An invisible group inside the brackets is looked through, so a
    // fragment such as `$[doc = ...]` parses like plain text.
    const std::vector<Case> cases = {
        {.source = "#[error]", .style = S::Path, .path = "error", .args = ""},
        {.source = "#[::a::b]", .style = S::Path, .path = "::a::b", .args = ""},
        {.source = "#[r#type]", .style = S::Path, .path = "r#type", .args = ""},
        {.source = "#[error(\"x {}\", a)]",
         .style = S::List,
         .path = "error",
         .args = "\"x {}\", a"},
        {.source = "#[error[x]]", .style = S::List, .path = "error", .args = "x"},
        {.source = "#[error{x}]", .style = S::List, .path = "error", .args = "x"},
        {.source = "#[crate::x()]", .style = S::List, .path = "crate::x", .args = ""},
        {.source = "#[doc = \" hi\"]", .style = S::NameValue, .path = "doc", .args = "\" hi\""},
        {.source = "#[a = b + c]", .style = S::NameValue, .path = "a", .args = "b + c"},
        {.source = "#[$[doc = r\" Documented.\"]]",
         .style = S::NameValue,
         .path = "doc",
         .args = "r\" Documented.\""},
        {.source = "#[$[error(transparent)]]",
         .style = S::List,
         .path = "error",
         .args = "transparent"},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const auto attrs = parse_outer_attributes(input);
        ASSERT_TRUE(attrs.ok()) << c.source << ": " << attrs.error().message;
        // Checked before element 0 is read; each text holds exactly one attribute.
        ASSERT_EQ(attrs.value().size(), 1u) << c.source;
        const Attribute& attr = attrs.value()[0];
        EXPECT_EQ(attr.style, c.style) << c.source;
        EXPECT_EQ(source.covered(attr.path.tokens), c.path);
        // Spanned on the attribute, an error covers `#` through `]`.
        EXPECT_EQ(source.covered(Error::new_spanned(attr, "x")), c.source);
        if (c.style == S::List) {
            ASSERT_NE(attr.list, nullptr);
            // Gives a stream over the contents of the list's group, without the delimiters, so
            // `#[error(\"x {}\", a)]` leaves the string, the comma and `a`.
            const auto args = attribute_args(attr);
            ASSERT_TRUE(args.ok());
            EXPECT_EQ(rest(args.value()), canonical(c.args)) << c.source;
        }
        if (c.style == S::NameValue) {
            EXPECT_EQ(source.covered(attr.value), c.args);
            // covered takes a first and a last span here; giving the same one twice selects the
            // single `=` token.
            EXPECT_EQ(source.covered(attr.eq_span, attr.eq_span), "=");
        }
    }
}

TEST(SyntaxAttr, SeveralAttributesStopBeforeTheItem) {
    const Source source("#[a] /// doc\n#[b(c)] struct");
    ParseStream input = source.stream();
    const Vec<Attribute> attrs = value_of(parse_outer_attributes(input));
    // Three, because the lexer turns `/// doc` into an attribute with the path `doc`. Parsing
    // stops at the first token that does not open an attribute, and leaves `struct` in place.
    ASSERT_EQ(attrs.size(), 3u);
    EXPECT_EQ(attrs[1].path.get_ident()->text, "doc");
    EXPECT_EQ(rest(input), "struct");
}

TEST(SyntaxAttr, ArgumentsEndAtTheClosingDelimiter) {
    const Source source("#[error()] #[error(\"a\")]");
    ParseStream input = source.stream();
    const Vec<Attribute> attrs = value_of(parse_outer_attributes(input));
    const auto empty = attribute_args(attrs[0]);
    ASSERT_TRUE(empty.ok());
    // The caller gives only what it expected. As the stream is at its end, the error puts
    // `unexpected end of input` in front and points at the `)` that closed the list, although the
    // contents hold no token at all.
    const Error error = empty.value().error("expected string literal");
    EXPECT_EQ(error.message, "unexpected end of input, expected string literal");
    EXPECT_EQ(source.covered(error), ")");
    const auto args = attribute_args(attrs[1]);
    ASSERT_TRUE(args.ok());
    EXPECT_TRUE(args.value().peek(token::kStrLiteral));
}

TEST(SyntaxAttr, MalformedAttributes) {
    // `#` alone ends the whole input and gives the call site, while `#[]` ends inside brackets and
    // gives `]`. The path of an attribute takes no generic arguments, so in `#[a<T>]` the `<` is
    // already the unexpected token.
    expect_errors(
        {
            {.source = "#error", .message = "expected square brackets", .at = "error"},
            {.source = "#",
             .message = "unexpected end of input, expected square brackets",
             .at = "<call site>"},
            {.source = "#[]", .message = "unexpected end of input, expected identifier", .at = "]"},
            {.source = "#[a::]",
             .message = "unexpected end of input, expected identifier",
             .at = "]"},
            {.source = "#[a b]",
             .message = "expected `=`, parentheses or end of attribute",
             .at = "b"},
            {.source = "#[a(x) y]", .message = "unexpected token", .at = "y"},
            {.source = "#[a =]",
             .message = "unexpected end of input, expected an expression",
             .at = "]"},
            {.source = "#[a<T>]",
             .message = "expected `=`, parentheses or end of attribute",
             .at = "<"},
        },
        [](ParseStream& input) -> Status {
            TRY(parse_outer_attributes(input));
            return Unit{};
        });
}

// Visibility.

TEST(SyntaxData, Visibility) {
    struct Case {
        std::string_view source;
        std::string_view vis;
        std::string_view rest;
    };
    // Parentheses belong to `pub` only when they hold `crate`, `self`, `super` or an `in` path and
    // nothing else. In `pub (crate::A)` and `pub(crate, u8)` they are the type of a tuple field
    // and stay in the stream.
    const std::vector<Case> cases = {
        {.source = "u8", .vis = "", .rest = "u8"},
        {.source = "pub u8", .vis = "pub", .rest = "u8"},
        {.source = "pub(crate) u8", .vis = "pub(crate)", .rest = "u8"},
        {.source = "pub(self) u8", .vis = "pub(self)", .rest = "u8"},
        {.source = "pub(super) u8", .vis = "pub(super)", .rest = "u8"},
        {.source = "pub(in crate::a) u8", .vis = "pub(in crate::a)", .rest = "u8"},
        {.source = "pub (u8)", .vis = "pub", .rest = "(u8)"},
        {.source = "pub (crate::A)", .vis = "pub", .rest = "(crate::A)"},
        {.source = "pub(crate, u8)", .vis = "pub", .rest = "(crate, u8)"},
        {.source = "$[pub(crate)] u8", .vis = "[pub(crate)]", .rest = "u8"},
        {.source = "$[] struct", .vis = "[]", .rest = "struct"},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const auto vis = parse_visibility(input);
        ASSERT_TRUE(vis.ok()) << c.source << ": " << vis.error().message;
        // For an invisible group the covered text starts at `[`: the `$` only marks the group in
        // the test text and is no token. An empty group is taken too, as a visibility fragment
        // that matched nothing.
        EXPECT_EQ(source.covered(vis.value().tokens), c.vis);
        EXPECT_EQ(rest(input), canonical(c.rest)) << c.source;
    }

    // A `$t:ty` fragment where a visibility could stand is the field's type.
    const Source fragment("$[u8]");
    ParseStream input = fragment.stream();
    // The parse succeeds with an empty visibility and leaves the group where it is, for the type
    // parser to read.
    EXPECT_TRUE(parse_visibility(input).value().tokens.empty());
    EXPECT_FALSE(input.is_empty());
}

// Generics and where clauses.

TEST(SyntaxGenerics, ParamsAndImplHeaderPieces) {
    // Holds the three kinds of parameter with bounds, defaults, an attribute and a trailing comma,
    // and ends in `rest` to show that parsing stops behind `>`.
    const Source source(
        "<'a: 'b + 'c, 'b, T: Trait + 'a + ?Sized + for<'x> Fn(&'x u8) = Default, #[attr] U, "
        "V: = u8, const N: usize = 3, const M: u8 = { 1 + 2 }, const K: i32 = -1, "
        "const L: usize = N,> rest");
    ParseStream input = source.stream();
    const auto generics = parse_generics(input);
    ASSERT_TRUE(generics.ok()) << generics.error().message;
    EXPECT_EQ(rest(input), "rest");
    const Generics& g = generics.value();
    using K = GenericParam::Kind;
    // The declaration leaves the default out, since Rust allows none in an impl header: `const N:
    // usize = 3` becomes `const N: usize`. An empty list of bounds keeps its colon, so `V: = u8`
    // becomes `V:`.
    const std::vector<std::pair<K, std::string_view>> expected = {
        {K::Lifetime, "'a: 'b + 'c"},
        {K::Lifetime, "'b"},
        {K::Type, "T: Trait + 'a + ?Sized + for<'x> Fn(&'x u8)"},
        {K::Type, "#[attr] U"},
        {K::Type, "V:"},
        {K::Const, "const N: usize"},
        {K::Const, "const M: u8"},
        {K::Const, "const K: i32"},
        {K::Const, "const L: usize"},
    };
    ASSERT_EQ(g.params.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g.params[i].kind, expected[i].first) << expected[i].second;
        EXPECT_EQ(source.covered(g.params[i].declaration), expected[i].second);
        // The last parameter has a comma as well, because the source ends its list with one.
        EXPECT_TRUE(g.params[i].comma.has_value()) << expected[i].second;
    }
    EXPECT_EQ(g.params[0].lifetime->name(), "a");
    EXPECT_EQ(g.params[3].ident->text, "U");
    EXPECT_EQ(g.params[8].ident->text, "L");
    EXPECT_TRUE(g.has_type_params());

    // The impl header repeats the declarations, bounds and attributes included, with the user's
    // commas between them.
    EXPECT_EQ(to_string(impl_generics(g)),
              canonical("<'a: 'b + 'c, 'b, T: Trait + 'a + ?Sized + for<'x> Fn(&'x u8), "
                        "#[attr] U, V: , const N: usize, const M: u8, const K: i32, "
                        "const L: usize,>"));
    // As type arguments only the names remain: no bounds, no attributes and no `const`.
    EXPECT_EQ(to_string(ty_generics(g)), canonical("<'a, 'b, T, U, V, N, M, K, L,>"));
    // The angle brackets are the user's own tokens.
    const TokenStream ty = ty_generics(g);
    EXPECT_EQ(source.covered(ty[0].span(), ty[0].span()), "<");
    EXPECT_EQ(source.covered(ty.back().span(), ty.back().span()), ">");
    // parse_generics reads the angle brackets only. With no where clause set there is nothing to
    // write.
    EXPECT_TRUE(where_clause_tokens(g).empty());
}

TEST(SyntaxGenerics, CommasBetweenLifetimesAndOthers) {
    struct Case {
        std::string_view source;
        std::string_view impl;
        std::string_view ty;
    };
    // An empty `<>` writes nothing at all, not a pair of brackets. In `<T, 'a>` the lifetime moves
    // to the front: it had no comma of its own and gets one, while `T` keeps the comma it was
    // written with, hence `<'a, T, >`.
    const std::vector<Case> cases = {
        {.source = "<>", .impl = "", .ty = ""},
        {.source = "<T>", .impl = "<T>", .ty = "<T>"},
        {.source = "<'a, T: 'a>", .impl = "<'a, T: 'a>", .ty = "<'a, T>"},
        {.source = "<T = u8, const N: usize = 1>", .impl = "<T, const N: usize>", .ty = "<T, N>"},
        // Lifetimes come first, with a comma where none was written.
        {.source = "<T, 'a>", .impl = "<'a, T, >", .ty = "<'a, T, >"},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const Generics g = parse_generics(input).value();
        EXPECT_EQ(to_string(impl_generics(g)), canonical(c.impl)) << c.source;
        EXPECT_EQ(to_string(ty_generics(g)), canonical(c.ty)) << c.source;
    }
    // Without a `<` the parse still succeeds. It gives generics with no brackets and no
    // parameters, and takes nothing from the stream.
    const Source none("struct");
    ParseStream input = none.stream();
    const Generics g = parse_generics(input).value();
    EXPECT_FALSE(g.lt.has_value());
    EXPECT_FALSE(g.has_type_params());
    EXPECT_EQ(rest(input), "struct");
}

TEST(SyntaxGenerics, MalformedParams) {
    // The default of a const parameter is a single literal, name or block, so in `x::y` the parser
    // has finished at `x` and trips over the colon. A lifetime can be bounded by lifetimes only,
    // so in `<'a: T>` the list of bounds is empty and `T` is a stray token.
    expect_errors(
        {
            {.source = "<3>",
             .message = "expected one of: lifetime, identifier, `const`",
             .at = "3"},
            {.source = "<T U>", .message = "expected `,` or `>`", .at = "U"},
            {.source = "<T",
             .message = "unexpected end of input, expected `,` or `>`",
             .at = "<call site>"},
            {.source = "<const N>", .message = "expected `:`", .at = ">"},
            {.source = "<const N: usize = x::y>", .message = "expected `,` or `>`", .at = ":"},
            {.source = "<T: 3>", .message = "expected trait or lifetime", .at = "3"},
            {.source = "<'a: T>", .message = "expected `,` or `>`", .at = "T"},
            {.source = "<T = >", .message = "expected type", .at = ">"},
        },
        [](ParseStream& input) -> Status {
            TRY(parse_generics(input));
            return Unit{};
        });
}

TEST(SyntaxGenerics, WhereClause) {
    const Source source("where for<'a> T: Bound<'a>, 'a: 'b + 'c, Vec<T>: Clone, {}");
    ParseStream input = source.stream();
    const auto where_clause = parse_where_clause(input);
    ASSERT_TRUE(where_clause.ok()) << where_clause.error().message;
    // There are two layers: the result tells whether the parse failed, and the option inside it
    // whether a where clause was there at all.
    ASSERT_TRUE(where_clause.value().has_value());
    const WhereClause& clause = *where_clause.value();
    ASSERT_EQ(clause.predicates.size(), 3u);
    // The comma is not part of a predicate's tokens but kept next to them, which lets to_tokens
    // write the list back and push_predicate see whether one is needed.
    EXPECT_EQ(source.covered(clause.predicates[0].tokens), "for<'a> T: Bound<'a>");
    EXPECT_EQ(source.covered(clause.predicates[1].tokens), "'a: 'b + 'c");
    EXPECT_EQ(source.covered(clause.predicates[2].tokens), "Vec<T>: Clone");
    EXPECT_TRUE(clause.predicates[2].comma.has_value());
    EXPECT_EQ(rest(input), "{}");
    TokenStream out;
    to_tokens(clause, out);
    // Written out, the clause covers the same text as it was parsed from, trailing comma included,
    // and stops short of the braces.
    EXPECT_EQ(source.covered(out), "where for<'a> T: Bound<'a>, 'a: 'b + 'c, Vec<T>: Clone,");

    const Source absent("{}");
    input = absent.stream();
    // No `where` is a success without a value, not an error, as the clause is optional in an item.
    EXPECT_FALSE(parse_where_clause(input).value().has_value());

    expect_errors(
        {
            {.source = "where T",
             .message = "unexpected end of input, expected `:`",
             .at = "<call site>"},
            {.source = "where T Clone", .message = "expected `:`", .at = "Clone"},
            {.source = "where 'a: T", .message = "unexpected token", .at = "T"},
        },
        [](ParseStream& input) -> Status {
            TRY(parse_where_clause(input));
            // The other lambdas that use TRY accept leftover tokens. This one does not, because in
            // `where 'a: T` the `T` cannot bound a lifetime and has to be reported.
            return input.expect_empty();
        });
}

TEST(SyntaxGenerics, EmptyWhereClausePrintsNothingAndPushAddsCommas) {
    const Source source("where ;");
    ParseStream input = source.stream();
    // `where` with no predicates is a clause that is present but empty. Printing it gives nothing,
    // so no bare `where` ends up in generated code.
    WhereClause clause = *parse_where_clause(input).value();
    EXPECT_TRUE(clause.predicates.empty());
    TokenStream out;
    to_tokens(clause, out);
    EXPECT_TRUE(out.empty());

    const Source pushed("T: Clone");
    // stream() starts at the beginning of the source each time, so both calls push the same
    // predicate `T: Clone`.
    push_predicate(clause, pushed.stream().parse_rest());
    push_predicate(clause, pushed.stream().parse_rest());
    // to_tokens appends to the stream it is given, so a new one is needed for each print.
    out = TokenStream();
    to_tokens(clause, out);
    EXPECT_EQ(to_string(out), canonical("where T: Clone, T: Clone"));
    // The first push had no comma; the second put one behind it, with the call site as its span
    // because the user wrote none.
    EXPECT_EQ(clause.predicates[0].comma->span, Span::call_site());

    // A comma the user wrote is kept, and no second one is added.
    const Source trailing("where T: Clone,");
    input = trailing.stream();
    WhereClause user = *parse_where_clause(input).value();
    push_predicate(user, pushed.stream().parse_rest());
    out = TokenStream();
    to_tokens(user, out);
    EXPECT_EQ(to_string(out), canonical("where T: Clone, T: Clone"));
    // The span tells the two cases apart, as the printed text is the same: here the comma still
    // has its place in the user's source.
    EXPECT_NE(user.predicates[0].comma->span, Span::call_site());
}

// Fields, variants and whole items.

TEST(SyntaxDeriveInput, Structs) {
    struct Case {
        std::string_view source;
        Fields::Kind kind;
        std::vector<std::string_view> fields;
        std::string_view where_clause;
    };
    // The where clause comes before the braces of a struct with named fields but after the
    // parentheses of a tuple struct. `struct S;` is Unit, while `struct S {}` is Named with no
    // fields. A union is read as Named.
    const std::vector<Case> cases = {
        {.source = "pub struct S<T> where T: Clone { #[a] pub x: T, y: u8, }",
         .kind = Fields::Kind::Named,
         .fields = {"#[a] pub x: T", "y: u8"},
         .where_clause = "where T: Clone"},
        {.source = "struct S<T>(pub(crate) T, #[source] Box<dyn Error + Send>) where T: Clone;",
         .kind = Fields::Kind::Unnamed,
         .fields = {"pub(crate) T", "#[source] Box<dyn Error + Send>"},
         .where_clause = "where T: Clone"},
        {.source = "struct S(pub (u8),);",
         .kind = Fields::Kind::Unnamed,
         .fields = {"pub (u8)"},
         .where_clause = ""},
        {.source = "struct S;", .kind = Fields::Kind::Unit, .fields = {}, .where_clause = ""},
        {.source = "struct S<T> where T: X;",
         .kind = Fields::Kind::Unit,
         .fields = {},
         .where_clause = "where T: X"},
        {.source = "struct S {}", .kind = Fields::Kind::Named, .fields = {}, .where_clause = ""},
        {.source = "struct S { r#type: u8, x: $[Vec<u8>] }",
         .kind = Fields::Kind::Named,
         .fields = {"r#type: u8", "x: $[Vec<u8>]"},
         .where_clause = ""},
        {.source = "$[] struct S($[pub] $[u8]);",
         .kind = Fields::Kind::Unnamed,
         .fields = {"[pub] $[u8]"},
         .where_clause = ""},
        {.source = "union U { a: u8, b: u16 }",
         .kind = Fields::Kind::Named,
         .fields = {"a: u8", "b: u16"},
         .where_clause = ""},
    };
    for (const Case& c : cases) {
        const Source source(c.source);
        ParseStream input = source.stream();
        const auto item = parse_derive_input(input);
        ASSERT_TRUE(item.ok()) << c.source << ": " << item.error().message;
        const DeriveInput& derive = item.value();
        // The item covers its whole source. A row that begins with an invisible group is compared
        // without its first character, as the `$` is only the marker of the test text.
        EXPECT_EQ(source.covered(derive.tokens),
                  c.source.substr(c.source.starts_with("$") ? 1 : 0));
        EXPECT_EQ(derive.fields.kind, c.kind) << c.source;
        std::vector<std::string> fields;
        for (const Field& field : derive.fields.fields) {
            // A field spans from its first attribute or visibility through its type, without the
            // comma that follows.
            fields.push_back(source.covered(field.spans));
        }
        // The expected views are copied into strings so that both sides are vectors of the same
        // type.
        EXPECT_EQ(fields, std::vector<std::string>(c.fields.begin(), c.fields.end()));
        EXPECT_EQ(source.covered(where_clause_tokens(derive.generics)), c.where_clause);
    }
}

TEST(SyntaxDeriveInput, ItemParts) {
    const Source source(
        "/// Doc.\n#[error(\"x\")] pub(crate) struct Error<'a, T> { pub source: &'a T }");
    ParseStream input = source.stream();
    const DeriveInput item = parse_derive_input(input).value();
    // Two, as the doc comment counts as an attribute next to `#[error]`.
    EXPECT_EQ(item.attrs.size(), 2u);
    EXPECT_EQ(source.covered(item.vis.tokens), "pub(crate)");
    EXPECT_EQ(item.ident.text, "Error");
    EXPECT_EQ(item.data, DeriveInput::Data::Struct);
    EXPECT_EQ(item.generics.params.size(), 2u);
    // A field offers its parts one by one; the type is a parsed node, so its kind can be asked for
    // without looking at tokens.
    const Field& field = item.fields.fields[0];
    EXPECT_EQ(field.ident->text, "source");
    EXPECT_EQ(source.covered(field.vis.tokens), "pub");
    EXPECT_EQ(field.ty.kind, Type::Kind::Reference);
    EXPECT_EQ(source.covered(field.ty.tokens), "&'a T");

    const Source with_union("union U { a: u8 }");
    input = with_union.stream();
    // `data` is what tells a union from a struct, since the fields of both are of the Named kind.
    EXPECT_EQ(parse_derive_input(input).value().data, DeriveInput::Data::Union);
}

TEST(SyntaxDeriveInput, EnumVariants) {
    // Mixes the three shapes of variant with and without a discriminant. The comma in `foo::<A,
    // B>(1)` belongs to the generic arguments, so it must not end variant `D`.
    const Source source(
        "enum E<T> where T: X { A, #[x] B(u8, T), C { x: u8 } = 3, D = foo::<A, B>(1), "
        "#[y] E = 1 << 2, }");
    ParseStream input = source.stream();
    const auto item = parse_derive_input(input);
    ASSERT_TRUE(item.ok()) << item.error().message;
    const DeriveInput& derive = item.value();
    EXPECT_EQ(derive.data, DeriveInput::Data::Enum);
    EXPECT_EQ(source.covered(where_clause_tokens(derive.generics)), "where T: X");
    // `tokens` runs from the attributes through the discriminant; the comma between variants is
    // not part of it.
    struct Expected {
        std::string_view tokens;
        Fields::Kind kind;
        std::size_t fields;
        std::optional<std::string_view> discriminant;
    };
    const std::vector<Expected> expected = {
        {.tokens = "A", .kind = Fields::Kind::Unit, .fields = 0, .discriminant = std::nullopt},
        {.tokens = "#[x] B(u8, T)",
         .kind = Fields::Kind::Unnamed,
         .fields = 2,
         .discriminant = std::nullopt},
        {.tokens = "C { x: u8 } = 3",
         .kind = Fields::Kind::Named,
         .fields = 1,
         .discriminant = "3"},
        {.tokens = "D = foo::<A, B>(1)",
         .kind = Fields::Kind::Unit,
         .fields = 0,
         .discriminant = "foo::<A, B>(1)"},
        {.tokens = "#[y] E = 1 << 2",
         .kind = Fields::Kind::Unit,
         .fields = 0,
         .discriminant = "1 << 2"},
    };
    // The trailing comma adds no variant. The sizes are asserted first because the loop indexes
    // both lists.
    ASSERT_EQ(derive.variants.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Variant& variant = derive.variants[i];
        EXPECT_EQ(source.covered(variant.spans), expected[i].tokens);
        EXPECT_EQ(variant.fields.kind, expected[i].kind) << expected[i].tokens;
        EXPECT_EQ(variant.fields.fields.size(), expected[i].fields) << expected[i].tokens;
        // Asserted, so that the branch below can follow both options after testing just one.
        ASSERT_EQ(variant.discriminant.has_value(), expected[i].discriminant.has_value());
        if (variant.discriminant) {
            // Only the expression counts as the discriminant; the `=` in front of it does not.
            EXPECT_EQ(source.covered(*variant.discriminant), *expected[i].discriminant);
        }
    }
    EXPECT_EQ(derive.variants[1].attrs.size(), 1u);
    EXPECT_EQ(derive.variants[1].ident.text, "B");

    const Source empty("enum E {}");
    input = empty.stream();
    // An enum without variants is valid Rust and parses to an empty list.
    EXPECT_TRUE(parse_derive_input(input).value().variants.empty());
}

TEST(SyntaxDeriveInput, MalformedItems) {
    // The list of expected tokens narrows as the item is read. After `struct S` it names `where`,
    // both kinds of body and `;`; after `(u8)` it names `where` or `;`; and after a where clause
    // behind the fields only `;` is left. The row with `where T: 'a (u8)` uses a lifetime as its
    // bound because, after a trait name, `(u8)` would be read as arguments, as in `Fn(u8)`.
    expect_errors(
        {
            {.source = "",
             .message = "unexpected end of input, expected one of: `struct`, `enum`, `union`",
             .at = "<call site>"},
            {.source = "fn f() {}",
             .message = "expected one of: `struct`, `enum`, `union`",
             .at = "fn"},
            {.source = "#[a] pub trait T {}",
             .message = "expected one of: `struct`, `enum`, `union`",
             .at = "trait"},
            {.source = "struct",
             .message = "unexpected end of input, expected identifier",
             .at = "<call site>"},
            {.source = "struct 3 {}", .message = "expected identifier", .at = "3"},
            {.source = "struct S",
             .message =
                 "unexpected end of input, expected one of: `where`, parentheses, curly braces, "
                 "`;`",
             .at = "<call site>"},
            {.source = "struct S(u8)",
             .message = "unexpected end of input, expected `where` or `;`",
             .at = "<call site>"},
            {.source = "struct S(u8) where T: X",
             .message = "unexpected end of input, expected `;`",
             .at = "<call site>"},
            {.source = "struct S where T: 'a (u8);",
             .message = "expected curly braces or `;`",
             .at = "("},
            {.source = "struct S { x u8 }", .message = "expected `:`", .at = "u8"},
            {.source = "struct S { x: u8 y: u8 }", .message = "expected `,`", .at = "y"},
            {.source = "struct S { x: }",
             .message = "unexpected end of input, expected type",
             .at = "}"},
            {.source = "struct S { pub(crate) }",
             .message = "unexpected end of input, expected identifier",
             .at = "}"},
            {.source = "struct S(u8 u8);", .message = "expected `,`", .at = "u8"},
            {.source = "struct S {} extra", .message = "unexpected token", .at = "extra"},
            {.source = "struct S; struct T;", .message = "unexpected token", .at = "struct"},
            {.source = "enum E",
             .message = "unexpected end of input, expected `where` or curly braces",
             .at = "<call site>"},
            {.source = "enum E where T: X;", .message = "expected curly braces", .at = ";"},
            {.source = "enum E { A = }",
             .message = "unexpected end of input, expected an expression",
             .at = "}"},
            {.source = "enum E { A B }", .message = "expected `,`", .at = "B"},
            {.source = "enum E { 3 }", .message = "expected identifier", .at = "3"},
            {.source = "enum E { A(u8 u8) }", .message = "expected `,`", .at = "u8"},
            {.source = "union U;", .message = "expected `where` or curly braces", .at = ";"},
            {.source = "struct S<T> where T {}", .message = "expected `:`", .at = "{"},
            {.source = "#[error] #[x y] struct S;",
             .message = "expected `=`, parentheses or end of attribute",
             .at = "y"},
        },
        [](ParseStream& input) -> Status {
            // No expect_empty is needed here: parse_derive_input reads the whole input as one
            // item, so it is the parser itself that refuses `extra` in `struct S {} extra`.
            TRY(parse_derive_input(input));
            return Unit{};
        });
}

}  // namespace
}  // namespace causeway::syntax
