/*
 * Recursive-descent parsing of paths, lifetimes and `<...>` arguments into nodes that also keep
 * the tokens they were read from. A path is read segment by segment, a segment reads its
 * arguments, and an argument goes back to parse_type_at, which may read a path again. The depth
 * passed along bounds that recursion: it grows by one where a type or bound is entered and stays
 * the same between path, segment and argument list. Functions that peek take a Cursor and consume
 * nothing, while parsers advance the stream, so a node's tokens are cut out only after its last
 * part has been read.
 */
#include "syntax/path.h"

#include "base/option.h"
#include "base/rc.h"
#include "syntax/grammar.h"
#include "syntax/ty.h"

namespace causeway::syntax {

namespace detail {

// Whether generic arguments open here: `::<` always, a bare `<` (not `<=`)
// only in type position.
auto peek_args_open(Cursor cursor, bool expr_style) -> bool {
    // A `::` settles the answer in both styles: `Vec::<T>` opens arguments, while in `Vec::new`
    // the `::` leads to the next segment.
    if (const auto after = cursor.punct_seq("::")) {
        return after->punct_seq("<").has_value();
    }
    return !expr_style && cursor.punct_seq("<") && !cursor.punct_seq("<=");
}

// ConstArg:
//     Literal | `-` Literal | `true` | `false` | BlockExpression
auto peek_const_arg(Cursor cursor) -> bool {
    // A plain identifier is not counted, so the `N` of `Foo<N>` is read as a type: a const
    // parameter's name looks just like a type's name here.
    if (cursor.literal() || token::kKwTrue.peek(cursor) || token::kKwFalse.peek(cursor) ||
        cursor.group(Delimiter::Brace)) {
        return true;
    }
    const auto minus = cursor.punct();
    return minus && minus->token->ch == '-' && minus->after.literal();
}

auto parse_const_value(ParseStream& input, bool any_ident) -> Status {
    const Cursor cursor = input.cursor();
    // The block is stepped over as one group; its contents are not looked at.
    if (const auto block = cursor.group(Delimiter::Brace)) {
        input.advance(block->after);
        return Unit{};
    }
    if (const auto ident = cursor.ident();
        ident && (any_ident || token::kKwTrue.peek(cursor) || token::kKwFalse.peek(cursor))) {
        input.advance(ident->after);
        return Unit{};
    }
    // The sign is only stepped over; the literal behind it is read by the shared parse_literal
    // below, which also fails when none follows.
    if (const auto minus = cursor.punct(); minus && minus->token->ch == '-') {
        input.advance(minus->after);
    } else if (any_ident && !input.peek(token::kLiteral)) {
        return input.error("expected a constant: literal, identifier or block");
    }
    TRY(input.parse_literal());
    return Unit{};
}

}  // namespace detail

namespace {

using detail::parse_type_at;
using detail::peek_args_open;
using detail::peek_const_arg;

// PathIdentSegment:
//     Identifier | `self` | `Self` | `super` | `crate`
auto parse_segment_ident(ParseStream& input) -> Result<Ident> {
    const auto ident = input.cursor().ident();
    // The path keywords are taken here directly; any other token is left to parse_ident to accept
    // or refuse.
    if (ident && is_path_segment_keyword(ident->token->text.view())) {
        input.advance(ident->after);
        return *ident->token;
    }
    return input.parse_ident();
}

// The argument from `begin` to where `input` stands.
auto make_argument(GenericArgument::Kind kind, Cursor begin, const ParseStream& input,
                   Rc<const Type> ty) -> Result<GenericArgument> {
    // The tokens end where the stream stands, so the whole argument must have been consumed before
    // this is called. The lifetime stays None; the lifetime branch of parse_generic_argument fills
    // it in afterwards.
    return GenericArgument{
        .kind = kind,
        .lifetime = None,
        .ty = MOVE(ty),
        .tokens = tokens_between(begin, input.cursor()),
    };
}

// The rest of a binding after its name: `=` (ConstArg | Type) | `:` TypeParamBounds
auto parse_binding(ParseStream& input, Cursor begin, std::size_t depth) -> Result<GenericArgument> {
    // The bounds get no nodes: for `Item: Clone` the result has a null type, and the bound is
    // found only in the tokens, which start at the name because `begin` was taken before it.
    if (detail::take_lone_colon(input)) {
        TRY(detail::parse_bounds_at(input, depth + 1));
        return make_argument(GenericArgument::Kind::Constraint, begin, input, nullptr);
    }
    TRY(input.parse(token::kEq));
    // Constants go first, since parse_type_at has no case for a literal or a block. `N = 3`
    // becomes AssocConst, but `N = M` becomes AssocType with the path `M` as its value.
    if (peek_const_arg(input.cursor())) {
        TRY(detail::parse_const_value(input, false));
        return make_argument(GenericArgument::Kind::AssocConst, begin, input, nullptr);
    }
    TRY_ASSIGN(Rc<Type> value, parse_type_at(input, true, depth + 1));
    return make_argument(GenericArgument::Kind::AssocType, begin, input, MOVE(value));
}

// GenericArgument:
//     Lifetime | ConstArg | Type
//     | Identifier GenericArgs? `=` (ConstArg | Type)
//     | Identifier GenericArgs? `:` TypeParamBounds
// Kept small: it is on the recursion path of nested types.
auto parse_generic_argument(ParseStream& input, std::size_t depth) -> Result<GenericArgument> {
    const Cursor begin = input.cursor();
    // A lifetime followed by `+` starts a trait object such as `'a + Trait`, so it is left for
    // parse_type_at.
    if (const auto lifetime = begin.lifetime();
        lifetime && !ParseStream(lifetime->after).peek(token::kAdd)) {
        input.advance(lifetime->after);
        Result<GenericArgument> argument =
            make_argument(GenericArgument::Kind::Lifetime, begin, input, nullptr);
        argument.value().lifetime =
            Lifetime{.apostrophe = lifetime->apostrophe->span, .ident = *lifetime->ident};
        return argument;
    }
    if (peek_const_arg(begin)) {
        TRY(detail::parse_const_value(input, false));
        return make_argument(GenericArgument::Kind::Const, begin, input, nullptr);
    }
    // The name of a binding is first read as a type, and what follows then decides. One level is
    // added here: in `Vec<Vec<u8>>` parsed from depth 0, the inner `Vec` is at depth 1 and `u8` at
    // depth 2.
    TRY_ASSIGN(Rc<Type> ty, parse_type_at(input, true, depth + 1));
    // A Verbatim type before `=` or `:` can only be a binding's name: the
    // compiler has accepted the item.
    const bool binding_name =
        (ty->kind == Type::Kind::Path && !ty->qself && !ty->path.leading_colon &&
         ty->path.segments.size() == 1 &&
         ty->path.segments[0].arguments.kind != PathArguments::Kind::Parenthesized) ||
        ty->kind == Type::Kind::Verbatim;
    // The name may have arguments of its own, as in `Item<'a> = T`. Its type node is dropped at
    // this point, and the name lives on in the tokens from `begin`.
    if (binding_name && (input.peek(token::kEq) || detail::peek_lone_colon(input.cursor()))) {
        return parse_binding(input, begin, depth);
    }
    return make_argument(GenericArgument::Kind::Type, begin, input, MOVE(ty));
}

// ParenthesizedGenericArguments:
//     `(` (Type `,`)* Type? `)` (`->` TypeNoBounds)?
auto parse_parenthesized_args(ParseStream& input, std::size_t depth) -> Result<PathArguments> {
    TRY_ASSIGN(Delimited group, input.parse_group(token::kParen));
    PathArguments arguments;
    arguments.kind = PathArguments::Kind::Parenthesized;
    ParseStream& content = group.content;
    while (!content.is_empty()) {
        TRY_ASSIGN(Rc<Type> ty, parse_type_at(content, true, depth + 1));
        arguments.inputs.push_back(MOVE(ty));
        // Ends the list without a comma; after a trailing comma the loop condition ends it
        // instead. `()` leaves the inputs empty.
        if (content.is_empty()) {
            break;
        }
        TRY(content.parse(token::kComma));
    }
    if (input.take_if(token::kRArrow)) {
        // No `+` is taken in the output, so in `Fn(A) -> B + Send` the `+ Send` is left for
        // whoever reads the bounds around this path.
        TRY_ASSIGN(Rc<Type> output, parse_type_at(input, false, depth + 1));
        arguments.output = MOVE(output);
    }
    return arguments;
}

// PathSegment:
//     PathIdentSegment (`::`? `<` GenericArgs `>` | `::`? `(` Types `)` (`->` TypeNoBounds)?)?
// The parenthesized form is only read in type position.
auto parse_path_segment(ParseStream& input, bool expr_style, std::size_t depth)
    -> Result<PathSegment> {
    TRY_ASSIGN(Ident ident, parse_segment_ident(input));
    PathSegment segment{.ident = MOVE(ident), .arguments = {}};
    if (peek_args_open(input.cursor(), expr_style)) {
        TRY_ASSIGN(segment.arguments, detail::parse_angle_args_at(input, depth));
        return segment;
    }
    // In an expression, parentheses after a path are not its arguments: the `(x)` of `f(x)` stays
    // in the stream.
    if (expr_style) {
        return segment;
    }
    Cursor cursor = input.cursor();
    // The `::` is skipped on a copy of the cursor and only when a parenthesis follows. Otherwise
    // the stream still stands before it, and parse_path_segments finds it as the separator.
    if (const auto after = cursor.punct_seq("::"); after && after->group(Delimiter::Parenthesis)) {
        cursor = *after;
    }
    if (cursor.group(Delimiter::Parenthesis)) {
        input.advance(cursor);
        TRY_ASSIGN(segment.arguments, parse_parenthesized_args(input, depth));
    }
    return segment;
}

}  // namespace

namespace detail {

auto peek_lone_colon(Cursor cursor) -> bool {
    const auto colon = cursor.punct();
    return colon && colon->token->ch == ':' && !cursor.punct_seq("::");
}

auto take_lone_colon(ParseStream& input) -> bool {
    return peek_lone_colon(input.cursor()) && input.take_if(token::kColon);
}

auto take_punct(ParseStream& input) -> Result<Punct> {
    const auto punct = input.cursor().punct();
    // The caller must have seen punctuation here already; its absence is a broken precondition,
    // not a parse error. angle_list_separator peeks the comma first.
    CHECK(punct.has_value());
    input.advance(punct->after);
    return *punct->token;
}

auto angle_list_separator(ParseStream& input) -> Result<Option<Punct>> {
    // The `>` is left in the stream for the caller to parse, and the empty option tells it to
    // leave its loop.
    if (input.peek(token::kGt)) {
        return Option<Punct>();
    }
    if (!input.peek(token::kComma)) {
        return input.error("expected `,` or `>`");
    }
    TRY_ASSIGN(const Punct comma, take_punct(input));
    return Option<Punct>(comma);
}

auto peek_path_start(Cursor cursor) -> bool {
    if (const auto ident = cursor.ident()) {
        // parse_type_at asks this before it looks for `dyn`, `impl` and `_`, so a reserved word
        // must be refused here unless it can be a path segment, or those branches would not be
        // reached.
        const Text& text = ident->token->text;
        return !is_reserved_keyword(text) || is_path_segment_keyword(text.view());
    }
    return cursor.punct_seq("::") || cursor.punct_seq("<");
}

// PathSegment (`::` PathSegment)*
// A segment with parenthesized arguments (`Fn(A) -> B`) ends the path.
auto parse_path_segments(ParseStream& input, Path& path, bool expr_style, std::size_t depth)
    -> Status {
    // Room for the segments of most paths (`std::path::PathBuf`), allocated once.
    path.segments.reserve(4);
    while (true) {
        TRY_ASSIGN(PathSegment segment, parse_path_segment(input, expr_style, depth));
        // Read before the segment is moved into the vector.
        const bool parenthesized = segment.arguments.kind == PathArguments::Kind::Parenthesized;
        path.segments.push_back(MOVE(segment));
        if (parenthesized) {
            return Unit{};
        }
        const auto after = input.cursor().punct_seq("::");
        // A `::` before a parenthesis is not consumed, as no segment can start there. Before
        // anything else it is taken, and a segment must then follow: `a::` at the end of the input
        // is an error.
        if (!after || after->group(Delimiter::Parenthesis)) {
            return Unit{};
        }
        input.advance(*after);
    }
}

// Path:
//     `::`? PathSegment (`::` PathSegment)*
auto parse_path_at(ParseStream& input, bool expr_style, std::size_t depth) -> Result<Path> {
    const Cursor begin = input.cursor();
    Path path;
    if (const auto after = begin.punct_seq("::")) {
        path.leading_colon = true;
        input.advance(*after);
    }
    TRY(parse_path_segments(input, path, expr_style, depth));
    // Set last, so that the tokens run from a leading `::` to the end of the final segment's
    // arguments.
    path.tokens = tokens_between(begin, input.cursor());
    return path;
}

// AngleBracketedGenericArguments:
//     `::`? `<` (GenericArgument `,`)* GenericArgument? `>`
auto parse_angle_args_at(ParseStream& input, std::size_t depth) -> Result<PathArguments> {
    // The `::` is taken before the `<` is checked, so on failure the stream may already stand past
    // it.
    if (const auto after = input.cursor().punct_seq("::")) {
        input.advance(*after);
    }
    TRY(input.parse(token::kLt));
    PathArguments arguments;
    arguments.kind = PathArguments::Kind::AngleBracketed;
    // `<>` gives no arguments, and `<A, B,>` gives two: the comma after `B` is taken and the `>`
    // then ends the loop.
    while (!input.peek(token::kGt)) {
        TRY_ASSIGN(GenericArgument argument, parse_generic_argument(input, depth));
        arguments.args.push_back(MOVE(argument));
        TRY_ASSIGN(const auto comma, detail::angle_list_separator(input));
        if (!comma) {
            break;
        }
    }
    TRY(input.parse(token::kGt));
    return arguments;
}

}  // namespace detail

void to_tokens(const Lifetime& lifetime, TokenStream& out) {
    // Joint spacing ties the quote to the identifier after it, which is how a lifetime is spelled
    // in a token stream.
    out.push_back(Punct{.ch = '\'', .spacing = Spacing::Joint, .span = lifetime.apostrophe});
    out.push_back(lifetime.ident);
}

auto Path::get_ident() const -> const Ident* {
    // `T` passes; `::T`, `a::T` and `Vec<T>` give null. The pointer refers into `segments`, so it
    // must not outlive the path or a change to that vector.
    if (leading_colon || segments.size() != 1 ||
        segments[0].arguments.kind != PathArguments::Kind::None) {
        return nullptr;
    }
    return &segments[0].ident;
}

auto parse_path(ParseStream& input, bool expr_style) -> Result<Path> {
    // Starts at depth 0, leaving the full kMaxTypeRecursion levels for types nested in the
    // arguments.
    return detail::parse_path_at(input, expr_style, 0);
}

// SimplePath in an attribute:
//     `::`? AnyIdentifier (`::` AnyIdentifier)*
auto parse_mod_style_path(ParseStream& input) -> Result<Path> {
    const Cursor begin = input.cursor();
    Path path;
    if (const auto after = begin.punct_seq("::")) {
        path.leading_colon = true;
        input.advance(*after);
    }
    while (true) {
        // Arguments are not looked for, so whatever follows the last identifier, such as the group
        // in `derive(Clone)`, stays in the stream. Each `::` taken must be followed by another
        // identifier.
        TRY_ASSIGN(Ident ident, input.parse_any_ident());
        path.segments.push_back(PathSegment{.ident = MOVE(ident), .arguments = {}});
        const auto after = input.cursor().punct_seq("::");
        if (!after) {
            break;
        }
        input.advance(*after);
    }
    path.tokens = tokens_between(begin, input.cursor());
    return path;
}

// Lifetime:
//     `'` Identifier
auto parse_lifetime(ParseStream& input) -> Result<Lifetime> {
    const auto lifetime = input.cursor().lifetime();
    if (!lifetime) {
        return input.error("expected lifetime");
    }
    // Moves past the quote and the identifier together; on the error path above nothing has been
    // consumed.
    input.advance(lifetime->after);
    return Lifetime{.apostrophe = lifetime->apostrophe->span, .ident = *lifetime->ident};
}

auto parse_angle_bracketed_args(ParseStream& input) -> Result<PathArguments> {
    // Begins a new depth count at 0, so this is for callers outside the type recursion; within it,
    // parse_angle_args_at has to be given the current depth.
    return detail::parse_angle_args_at(input, 0);
}

}  // namespace causeway::syntax
