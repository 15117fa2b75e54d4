#include "syntax/ty.h"

#include "base/limits.h"
#include "base/option.h"
#include "base/rc.h"
#include "base/vec.h"
#include "syntax/attr.h"
#include "syntax/grammar.h"

namespace causeway::syntax {

namespace {

using detail::parse_type_at;
using TypePtr = Rc<Type>;

// A new node holding the tokens from `begin` to where `input` stands.
auto make_type(Type::Kind kind, Cursor begin, const ParseStream& input) -> TypePtr {
    auto ty = make_rc<Type>();
    ty->kind = kind;
    ty->tokens = tokens_between(begin, input.cursor());
    return ty;
}

// Whether a bound may follow a `+` of a trait object: anything else ends
// the object, so that a trailing `+` is allowed.
auto peek_bound_start(Cursor cursor) -> bool {
    return cursor.ident() || cursor.lifetime() || cursor.punct_seq("::") || cursor.punct_seq("?") ||
           cursor.punct_seq("~") || cursor.group(Delimiter::Parenthesis);
}

// Whether the bounds of a generic parameter or a where predicate end here.
auto at_bounds_end(const ParseStream& input) -> bool {
    return input.is_empty() || input.peek(token::kComma) || input.peek(token::kGt) ||
           input.peek(token::kEq) || input.peek(token::kSemi) || input.peek(token::kBrace);
}

// PreciseCapture:
//     `use` `<` ((Lifetime | Identifier | `Self`) `,`)* (Lifetime | Identifier | `Self`)? `>`
auto parse_precise_capture(ParseStream& input) -> Status {
    TRY(input.parse_keyword(token::kKwUse));
    TRY(input.parse(token::kLt));
    while (!input.peek(token::kGt)) {
        if (input.peek(token::kLifetime)) {
            TRY(parse_lifetime(input));
        } else {
            TRY(input.parse_any_ident());
        }
        TRY_ASSIGN(const auto comma, detail::angle_list_separator(input));
        if (!comma) {
            break;
        }
    }
    TRY(input.parse(token::kGt));
    return Unit{};
}

// TypeParamBound:
//     Lifetime | `(` TypeParamBound `)` | PreciseCapture
//     | (`~`? `const`)? `async`? `?`? ForLifetimes? TypePath
// Returns whether the bound is a trait (not a lifetime or a capture list).
auto parse_bound(ParseStream& input, std::size_t depth) -> Result<bool> {
    if (input.peek(token::kLifetime)) {
        TRY(parse_lifetime(input));
        return false;
    }
    if (input.peek(token::kParen)) {
        // `((Bound))`: the groups are opened in a loop, as delimiters nest
        // deeper than the recursion may go. Each outer group's content is
        // kept as where it stands after the group inside it.
        Vec<Cursor> outer;
        TRY_ASSIGN(Delimited group, input.parse_group(token::kParen));
        while (group.content.peek(token::kParen)) {
            TRY_ASSIGN(Delimited inner, group.content.parse_group(token::kParen));
            outer.push_back(group.content.cursor());
            group = inner;
        }
        TRY_ASSIGN(const bool is_trait, parse_bound(group.content, depth + outer.size() + 1));
        TRY(group.content.expect_empty());
        for (std::size_t i = outer.size(); i > 0; --i) {
            TRY(ParseStream(outer[i - 1]).expect_empty());
        }
        return is_trait;
    }
    if (input.peek(token::kKwUse) && input.peek2(token::kLt)) {
        TRY(parse_precise_capture(input));
        return false;
    }
    if (input.take_if(token::kTilde)) {
        TRY(input.parse_keyword(token::kKwConst));
    } else {
        input.take_if(token::kKwConst);
    }
    input.take_if(token::kKwAsync);
    input.take_if(token::kQuestion);
    if (input.peek(token::kKwFor)) {
        TRY(detail::parse_bound_lifetimes(input));
    }
    if (!detail::peek_path_start(input.cursor()) || input.peek(token::kLt)) {
        return input.error("expected trait or lifetime");
    }
    TRY(detail::parse_path_at(input, false, depth));
    return true;
}

// (`+` TypeParamBound)* after the first bound of a trait object. Returns
// whether any of them is a trait.
auto parse_more_bounds(ParseStream& input, std::size_t depth) -> Result<bool> {
    bool has_trait = false;
    while (input.take_if(token::kAdd)) {
        if (!peek_bound_start(input.cursor())) {
            break;
        }
        TRY_ASSIGN(const bool is_trait, parse_bound(input, depth));
        has_trait = has_trait || is_trait;
    }
    return has_trait;
}

// A trait object's bounds: one bound, or with `allow_plus` several joined by `+`.
auto parse_object_bounds(ParseStream& input, bool allow_plus, std::size_t depth) -> Result<bool> {
    TRY_ASSIGN(const bool first_is_trait, parse_bound(input, depth));
    if (!allow_plus) {
        return first_is_trait;
    }
    TRY_ASSIGN(const bool more_are_traits, parse_more_bounds(input, depth));
    return first_is_trait || more_are_traits;
}

// A `$t:ty` fragment: the type inside the invisible group, written back as
// the group itself.
auto parse_group_type(ParseStream& input, const GroupAt& group, std::size_t depth)
    -> Result<TypePtr> {
    ParseStream inner(group.inside);
    TRY_ASSIGN(TypePtr ty, parse_type_at(inner, true, depth + 1));
    TRY(inner.expect_empty());
    const Cursor begin = input.cursor();
    input.advance(group.after);
    ty->tokens = tokens_between(begin, input.cursor());
    return ty;
}

// TupleType | ParenthesizedType:
//     `(` `)` | `(` (Type `,`)+ Type? `)` | `(` Type `)`
// `(Trait) + Send` is a trait object.
auto parse_paren_type(ParseStream& input, bool allow_plus, std::size_t depth) -> Result<TypePtr> {
    const Cursor begin = input.cursor();
    TRY_ASSIGN(Delimited group, input.parse_group(token::kParen));
    ParseStream& content = group.content;
    if (content.is_empty()) {
        return make_type(Type::Kind::Tuple, begin, input);
    }
    TRY_ASSIGN(TypePtr first, parse_type_at(content, true, depth + 1));
    if (content.is_empty()) {
        // A Verbatim type followed by `+` can only be a trait: the compiler
        // has accepted the item.
        const bool object_start = (first->kind == Type::Kind::Path && !first->qself) ||
                                  first->kind == Type::Kind::TraitObject ||
                                  first->kind == Type::Kind::Verbatim;
        if (allow_plus && object_start && input.peek(token::kAdd)) {
            TRY(parse_more_bounds(input, depth));
            return make_type(Type::Kind::TraitObject, begin, input);
        }
        TypePtr ty = make_type(Type::Kind::Paren, begin, input);
        ty->elems.push_back(MOVE(first));
        return ty;
    }
    Vec<Rc<const Type>> elems;
    elems.push_back(MOVE(first));
    while (!content.is_empty()) {
        TRY(content.parse(token::kComma));
        if (content.is_empty()) {
            break;
        }
        TRY_ASSIGN(TypePtr elem, parse_type_at(content, true, depth + 1));
        elems.push_back(MOVE(elem));
    }
    TypePtr ty = make_type(Type::Kind::Tuple, begin, input);
    ty->elems = MOVE(elems);
    return ty;
}

// BareFunctionType (after its ForLifetimes):
//     `unsafe`? (`extern` Abi?)? `fn` `(` FunctionParams? `)` (`->` TypeNoBounds)?
// FunctionParam:
//     OuterAttribute* ((Identifier | `_`) `:`)? Type
auto parse_bare_fn_rest(ParseStream& input, std::size_t depth) -> Status {
    input.take_if(token::kKwUnsafe);
    if (input.take_if(token::kKwExtern)) {
        input.take_if(token::kStrLiteral);
    }
    TRY(input.parse_keyword(token::kKwFn));
    TRY_ASSIGN(Delimited params, input.parse_group(token::kParen));
    ParseStream& content = params.content;
    while (!content.is_empty()) {
        TRY(parse_outer_attributes(content));
        const auto name = content.cursor().ident();
        if (name && (!is_reserved_keyword(name->token->text) || name->token->text == "_") &&
            detail::peek_lone_colon(name->after)) {
            content.advance(name->after);
            content.take_if(token::kColon);
        }
        TRY(parse_type_at(content, true, depth + 1));
        if (content.is_empty()) {
            break;
        }
        TRY(content.parse(token::kComma));
    }
    if (input.take_if(token::kRArrow)) {
        TRY(parse_type_at(input, false, depth + 1));
    }
    return Unit{};
}

auto peek_bare_fn(const ParseStream& input) -> bool {
    return input.peek(token::kKwFn) || input.peek(token::kKwUnsafe) || input.peek(token::kKwExtern);
}

// TypePath, MacroInvocation, or a bare trait object `Trait + Send`.
auto parse_path_type(ParseStream& input, bool allow_plus, std::size_t depth) -> Result<TypePtr> {
    const Cursor begin = input.cursor();
    TRY_ASSIGN(detail::QPath qpath, detail::parse_qpath_at(input, false, depth));
    if (!qpath.qself) {
        bool mod_style = true;
        for (const PathSegment& segment : qpath.path.segments) {
            mod_style = mod_style && segment.arguments.kind == PathArguments::Kind::None;
        }
        if (mod_style && !input.peek(token::kNe) && input.take_if(token::kBang)) {
            TRY(input.parse_one_of({&token::kParen, &token::kBracket, &token::kBrace}));
            TypePtr ty = make_type(Type::Kind::Macro, begin, input);
            ty->path = MOVE(qpath.path);
            return ty;
        }
        if (allow_plus && input.peek(token::kAdd)) {
            TRY(parse_more_bounds(input, depth));
            return make_type(Type::Kind::TraitObject, begin, input);
        }
    }
    // The path covers the whole type: its tokens become the type's, not a copy.
    auto ty = make_rc<Type>();
    ty->kind = Type::Kind::Path;
    ty->tokens = MOVE(qpath.path.tokens);
    ty->qself = MOVE(qpath.qself);
    ty->path = MOVE(qpath.path);
    return ty;
}

// ReferenceType:
//     `&` Lifetime? `mut`? TypeNoBounds
// A `&&` token pair is two references.
auto parse_reference_type(ParseStream& input, std::size_t depth) -> Result<TypePtr> {
    const Cursor begin = input.cursor();
    TRY(input.parse(token::kAnd));
    Option<Lifetime> lifetime;
    if (input.peek(token::kLifetime)) {
        TRY_ASSIGN(lifetime, parse_lifetime(input));
    }
    input.take_if(token::kKwMut);
    TRY_ASSIGN(TypePtr elem, parse_type_at(input, false, depth + 1));
    TypePtr ty = make_type(Type::Kind::Reference, begin, input);
    ty->lifetime = MOVE(lifetime);
    ty->elems.push_back(MOVE(elem));
    return ty;
}

// RawPointerType:
//     `*` (`const` | `mut`) TypeNoBounds
auto parse_ptr_type(ParseStream& input, std::size_t depth) -> Result<TypePtr> {
    const Cursor begin = input.cursor();
    TRY(input.parse(token::kStar));
    TRY(input.parse_one_of({&token::kKwConst, &token::kKwMut}));
    TRY_ASSIGN(TypePtr elem, parse_type_at(input, false, depth + 1));
    TypePtr ty = make_type(Type::Kind::Ptr, begin, input);
    ty->elems.push_back(MOVE(elem));
    return ty;
}

// SliceType | ArrayType:
//     `[` Type `]` | `[` Type `;` Expression `]`
auto parse_slice_type(ParseStream& input, std::size_t depth) -> Result<TypePtr> {
    const Cursor begin = input.cursor();
    TRY_ASSIGN(Delimited group, input.parse_group(token::kBracket));
    ParseStream& content = group.content;
    TRY_ASSIGN(TypePtr elem, parse_type_at(content, true, depth + 1));
    Type::Kind kind = Type::Kind::Slice;
    if (!content.is_empty()) {
        TRY(content.parse(token::kSemi));
        if (content.is_empty()) {
            return content.error("expected an expression");
        }
        content.parse_rest();
        kind = Type::Kind::Array;
    }
    TypePtr ty = make_type(kind, begin, input);
    ty->elems.push_back(MOVE(elem));
    return ty;
}

// TraitObjectType | ImplTraitType:
//     (`dyn` | `impl`) TypeParamBounds
auto parse_dyn_or_impl(ParseStream& input, bool allow_plus, std::size_t depth) -> Result<TypePtr> {
    const Cursor begin = input.cursor();
    const bool is_impl = input.peek(token::kKwImpl);
    TRY(input.parse_any_ident());
    TRY_ASSIGN(const bool has_trait, parse_object_bounds(input, allow_plus, depth));
    TypePtr ty = make_type(is_impl ? Type::Kind::ImplTrait : Type::Kind::TraitObject, begin, input);
    if (!has_trait) {
        return Error::new_spanned(ty->tokens,
                                  is_impl ? "at least one trait must be specified"
                                          : "at least one trait is required for an object type");
    }
    return ty;
}

// A type after ForLifetimes:
//     `for` `<` ... `>` (BareFunctionType | TypePath (`+` TypeParamBound)*)
auto parse_for_type(ParseStream& input, bool allow_plus, std::size_t depth) -> Result<TypePtr> {
    const Cursor begin = input.cursor();
    TRY(detail::parse_bound_lifetimes(input));
    if (peek_bare_fn(input)) {
        TRY(parse_bare_fn_rest(input, depth));
        return make_type(Type::Kind::BareFn, begin, input);
    }
    if (!detail::peek_path_start(input.cursor()) || input.peek(token::kLt)) {
        return input.error("expected `fn` or a trait");
    }
    TRY(detail::parse_path_at(input, false, depth));
    if (allow_plus) {
        TRY(parse_more_bounds(input, depth));
    }
    return make_type(Type::Kind::TraitObject, begin, input);
}

// A trait object without `dyn` that starts with a lifetime: `'a + Trait`.
auto parse_bare_object(ParseStream& input, bool allow_plus, std::size_t depth) -> Result<TypePtr> {
    const Cursor begin = input.cursor();
    TRY_ASSIGN(const bool has_trait, parse_object_bounds(input, allow_plus, depth));
    TypePtr ty = make_type(Type::Kind::TraitObject, begin, input);
    if (!has_trait) {
        return Error::new_spanned(ty->tokens, "at least one trait is required for an object type");
    }
    return ty;
}

}  // namespace

namespace detail {

// Type:
//     TypeNoBounds | TraitObjectType | ImplTraitType
// With `allow_plus` false no top-level `+` is taken.
auto parse_type_at(ParseStream& input, bool allow_plus, std::size_t depth) -> Result<TypePtr> {
    const Cursor begin = input.cursor();
    if (depth >= kMaxTypeRecursion) {
        TRY(skip_type(input, allow_plus, depth));
        return make_type(Type::Kind::Verbatim, begin, input);
    }
    if (const auto group = begin.group(Delimiter::None)) {
        return parse_group_type(input, *group, depth);
    }
    if (input.peek(token::kParen)) {
        return parse_paren_type(input, allow_plus, depth);
    }
    if (input.peek(token::kKwFor)) {
        return parse_for_type(input, allow_plus, depth);
    }
    if (peek_bare_fn(input)) {
        TRY(parse_bare_fn_rest(input, depth));
        return make_type(Type::Kind::BareFn, begin, input);
    }
    if (peek_path_start(begin)) {
        return parse_path_type(input, allow_plus, depth);
    }
    if (input.peek(token::kKwDyn) || input.peek(token::kKwImpl)) {
        return parse_dyn_or_impl(input, allow_plus, depth);
    }
    if (input.peek(token::kBracket)) {
        return parse_slice_type(input, depth);
    }
    if (input.peek(token::kStar)) {
        return parse_ptr_type(input, depth);
    }
    if (input.peek(token::kAnd)) {
        return parse_reference_type(input, depth);
    }
    if (!input.peek(token::kNe) && input.take_if(token::kBang)) {
        return make_type(Type::Kind::Never, begin, input);
    }
    if (input.take_if(token::kKwUnderscore)) {
        return make_type(Type::Kind::Infer, begin, input);
    }
    if (input.peek(token::kLifetime)) {
        return parse_bare_object(input, allow_plus, depth);
    }
    return input.error("expected type");
}

namespace {

// QualifiedPath:
//     `<` Type (`as` TypePath)? `>` `::` PathSegment (`::` PathSegment)*
auto parse_qualified_path(ParseStream& input, bool expr_style, std::size_t depth) -> Result<QPath> {
    const Cursor begin = input.cursor();
    TRY(input.parse(token::kLt));
    TRY_ASSIGN(TypePtr self_ty, parse_type_at(input, true, depth + 1));
    Path path;
    std::size_t position = 0;
    if (input.take_if(token::kKwAs)) {
        TRY_ASSIGN(path, parse_path_at(input, false, depth));
        position = path.segments.size();
    } else if (!input.peek(token::kGt)) {
        return input.error("expected `as` or `>`");
    }
    TRY(input.parse(token::kGt));
    TRY(input.parse(token::kPathSep));
    if (position == 0) {
        path.leading_colon = true;
    }
    TRY(parse_path_segments(input, path, expr_style, depth));
    path.tokens = tokens_between(begin, input.cursor());
    return QPath{
        .qself = make_rc<const QSelf>(QSelf{.ty = MOVE(self_ty), .position = position}),
        .path = MOVE(path),
    };
}

}  // namespace

// QualifiedPath | Path
auto parse_qpath_at(ParseStream& input, bool expr_style, std::size_t depth) -> Result<QPath> {
    if (input.peek(token::kLt)) {
        return parse_qualified_path(input, expr_style, depth);
    }
    TRY_ASSIGN(Path path, parse_path_at(input, expr_style, depth));
    return QPath{.qself = nullptr, .path = MOVE(path)};
}

// TypeParamBounds:
//     TypeParamBound (`+` TypeParamBound)* `+`?
auto parse_bounds_at(ParseStream& input, std::size_t depth) -> Status {
    // Bounds this deep are stepped over as the type they would be of.
    if (depth >= kMaxTypeRecursion && !at_bounds_end(input)) {
        return skip_type(input, true, depth);
    }
    while (!at_bounds_end(input)) {
        TRY(parse_bound(input, depth));
        if (!input.take_if(token::kAdd)) {
            break;
        }
    }
    return Unit{};
}

namespace {

// The state of skip_type's walk. Its levels are the type's own level, then
// each invisible group entered: where the walk goes on after it (unused at
// the type's level), and the angle brackets open in it.
struct TypeWalk {
    struct Level {
        Cursor after;
        std::size_t angles;
    };
    Vec<Level> levels;
    // The angle brackets open and invisible groups entered: how far inside
    // the type the walk is.
    std::size_t nesting = 0;
    // A brace group after `!` holds a macro type's arguments.
    bool after_bang = false;
    bool allow_plus;
    std::size_t depth;

    // Only tokens at the type's own level can end it.
    auto outside() const -> bool { return levels.size() == 1 && levels.back().angles == 0; }
};

// Steps over the group at `cursor`, or into it when it is invisible; true
// when the group ends the type instead.
auto walk_group(TypeWalk& walk, Cursor& cursor) -> Result<bool> {
    const auto group = cursor.any_group();
    const Delimiter delimiter = group->group->delimiter;
    if (walk.outside() && delimiter == Delimiter::Brace && !walk.after_bang) {
        return true;
    }
    walk.after_bang = false;
    if (delimiter != Delimiter::None) {
        cursor = group->after;
        return false;
    }
    walk.nesting += 1;
    if (walk.depth + walk.nesting > kMaxTypeDepth) {
        return Error::new_at(group->inside.span(), type_too_deep_message());
    }
    walk.levels.push_back(TypeWalk::Level{.after = group->after, .angles = 0});
    cursor = group->inside;
    return false;
}

// Steps over the punctuation at `cursor`, counting angle brackets; true
// when it ends the type instead.
auto walk_punct(TypeWalk& walk, Cursor& cursor) -> Result<bool> {
    const auto punct = cursor.punct();
    if (const auto after = cursor.punct_seq("->")) {
        cursor = *after;
    } else if (const auto after = cursor.punct_seq("::")) {
        cursor = *after;
    } else {
        const char ch = punct->token->ch;
        if (walk.outside() && (ch == ',' || ch == ';' || ch == '=' || ch == ':' || ch == '>' ||
                               (ch == '+' && !walk.allow_plus))) {
            return true;
        }
        TypeWalk::Level& level = walk.levels.back();
        if (ch == '<') {
            level.angles += 1;
            walk.nesting += 1;
            if (walk.depth + walk.nesting > kMaxTypeDepth) {
                return Error::new_at(punct->after.span(), type_too_deep_message());
            }
        } else if (ch == '>' && level.angles > 0) {
            level.angles -= 1;
            walk.nesting -= 1;
        }
        cursor = punct->after;
    }
    walk.after_bang = punct->token->ch == '!';
    return false;
}

}  // namespace

auto skip_type(ParseStream& input, bool allow_plus, std::size_t depth) -> Status {
    TypeWalk walk{
        .levels = {TypeWalk::Level{.after = input.cursor(), .angles = 0}},
        .nesting = 0,
        .after_bang = false,
        .allow_plus = allow_plus,
        .depth = depth,
    };
    const Cursor begin = input.cursor();
    Cursor cursor = begin;
    while (true) {
        if (cursor.eof()) {
            if (walk.levels.size() == 1) {
                break;
            }
            walk.nesting -= 1 + walk.levels.back().angles;
            cursor = walk.levels.back().after;
            walk.levels.pop_back();
            walk.after_bang = false;
            continue;
        }
        if (cursor.any_group()) {
            TRY_ASSIGN(const bool ends, walk_group(walk, cursor));
            if (ends) {
                break;
            }
            continue;
        }
        if (cursor.punct()) {
            TRY_ASSIGN(const bool ends, walk_punct(walk, cursor));
            if (ends) {
                break;
            }
            continue;
        }
        if (walk.outside() && token::kKwAs.peek(cursor)) {
            break;
        }
        walk.after_bang = false;
        cursor = cursor.token_tree()->after;
    }
    if (cursor == begin) {
        return input.error("expected type");
    }
    input.advance(cursor);
    return Unit{};
}

// LifetimeBounds:
//     (Lifetime `+`)* Lifetime?
auto parse_lifetime_bounds(ParseStream& input) -> Status {
    while (input.peek(token::kLifetime)) {
        TRY(parse_lifetime(input));
        if (!input.take_if(token::kAdd)) {
            break;
        }
    }
    return Unit{};
}

// ForLifetimes:
//     `for` `<` (OuterAttribute* Lifetime (`:` LifetimeBounds)? `,`)* ... `>`
auto parse_bound_lifetimes(ParseStream& input) -> Status {
    TRY(input.parse_keyword(token::kKwFor));
    TRY(input.parse(token::kLt));
    while (!input.peek(token::kGt)) {
        TRY(parse_outer_attributes(input));
        TRY(parse_lifetime(input));
        if (take_lone_colon(input)) {
            TRY(parse_lifetime_bounds(input));
        }
        TRY_ASSIGN(const auto comma, detail::angle_list_separator(input));
        if (!comma) {
            break;
        }
    }
    TRY(input.parse(token::kGt));
    return Unit{};
}

}  // namespace detail

auto parse_type(ParseStream& input) -> Result<Type> {
    TRY_ASSIGN(Rc<Type> ty, detail::parse_type_at(input, true, 0));
    return MOVE(*ty);
}

auto parse_type_no_plus(ParseStream& input) -> Result<Type> {
    TRY_ASSIGN(Rc<Type> ty, detail::parse_type_at(input, false, 0));
    return MOVE(*ty);
}

// Every `<` is matched in one walk over all the tokens, groups entered
// with an explicit stack. A `>` of `->` closes nothing.
TypeTokens::TypeTokens(const TokenStream& tokens)
    : buffer_(tokens), first_(buffer_.begin().position()) {
    // The `<` still open, an empty entry where a group's tokens begin.
    Vec<Option<Cursor>> open;
    Vec<Cursor> exits;
    Cursor cursor = buffer_.begin();
    while (true) {
        if (cursor.eof()) {
            if (exits.empty()) {
                break;
            }
            while (open.back()) {
                open.pop_back();
            }
            open.pop_back();
            cursor = exits.back();
            exits.pop_back();
            continue;
        }
        if (const auto group = cursor.any_group()) {
            open.push_back(None);
            exits.push_back(group->after);
            cursor = group->inside;
            continue;
        }
        if (const auto arrow = cursor.punct_seq("->")) {
            cursor = *arrow;
            continue;
        }
        const auto punct = cursor.punct();
        if (punct && punct->token->ch == '<') {
            open.push_back(cursor);
        } else if (punct && punct->token->ch == '>' && !open.empty() && open.back()) {
            const auto index = static_cast<std::size_t>(open.back()->position() - first_);
            while (index >= closing_.size()) {
                closing_.push_back(None);
            }
            closing_[index] = cursor;
            open.pop_back();
        }
        cursor = cursor.token_tree()->after;
    }
}

auto TypeTokens::closing(const Cursor& open) const -> Option<Cursor> {
    const auto index = static_cast<std::size_t>(open.position() - first_);
    return index < closing_.size() ? closing_[index] : None;
}

auto TypeTokens::step(const Cursor& cursor) const -> Cursor {
    if (cursor.any_group()) {
        return cursor.token_tree()->after;
    }
    if (const auto arrow = cursor.punct_seq("->")) {
        return *arrow;
    }
    if (const auto path_sep = cursor.punct_seq("::")) {
        return *path_sep;
    }
    if (const auto close = cursor.punct_seq("<") ? closing(cursor) : None) {
        return close->token_tree()->after;
    }
    return cursor.token_tree()->after;
}

// Reads as parse_path_segments does in type position: a segment's `<...>`
// or `(...) -> T`; a parenthesized segment ends the path.
auto TypeTokens::read_segments(Cursor cursor, const TypeRange& ty, TypeShape& shape) const
    -> Cursor {
    while (!ty.at_end(cursor)) {
        const auto ident = cursor.ident();
        if (!ident) {
            return cursor;
        }
        cursor = ident->after;
        const auto path_sep = cursor.punct_seq("::");
        const Cursor args = path_sep ? *path_sep : cursor;
        if (detail::peek_args_open(cursor, false)) {
            const auto close = closing(args);
            if (!close) {
                return cursor;
            }
            shape.segments.push_back(read_arguments(args, *close));
            cursor = close->token_tree()->after;
        } else if (const auto group = args.group(Delimiter::Parenthesis)) {
            // `Fn(A) -> B`: the path ends with it, its output type included,
            // unless a `+` makes the whole a trait object.
            shape.segments.emplace_back();
            cursor = group->after;
            if (cursor.punct_seq("->")) {
                while (!ty.at_end(cursor) && !cursor.eof() && !cursor.punct_seq("+")) {
                    cursor = step(cursor);
                }
            }
            return cursor;
        } else {
            shape.segments.emplace_back();
        }
        const auto next = cursor.punct_seq("::");
        if (!next || !next->ident()) {
            return cursor;
        }
        cursor = *next;
    }
    return cursor;
}

// Reads as parse_angle_args_at and parse_generic_argument do.
auto TypeTokens::read_arguments(const Cursor& open, const Cursor& close) const
    -> Vec<TypeShape::Argument> {
    Vec<TypeShape::Argument> arguments;
    Cursor cursor = open.punct_seq("<").value();
    while (!(cursor == close) && !cursor.eof()) {
        const Cursor begin = cursor;
        // `Name = T` and `Name: Bound` are bindings, whatever the name.
        bool binding = false;
        while (!(cursor == close) && !cursor.eof() && !cursor.punct_seq(",")) {
            const auto punct = cursor.any_group() ? None : cursor.punct();
            binding = binding || (punct && punct->token->ch == '=') ||
                      (punct && punct->token->ch == ':' && !cursor.punct_seq("::"));
            cursor = step(cursor);
        }
        TypeShape::Argument argument;
        if (const auto lifetime = begin.lifetime(); lifetime && lifetime->after == cursor) {
            argument.kind = TypeShape::Argument::Kind::Lifetime;
            argument.lifetime = lifetime->ident;
        } else if (!binding && !detail::peek_const_arg(begin)) {
            argument.kind = TypeShape::Argument::Kind::Type;
            argument.ty = TypeRange{.begin = begin, .end = cursor};
        }
        arguments.push_back(argument);
        if (const auto comma = cursor.punct_seq(",")) {
            cursor = *comma;
        }
    }
    return arguments;
}

// Reads as parse_type_at does, as far as the shape goes.
auto TypeTokens::shape(TypeRange ty) const -> TypeShape {
    // A `$t:ty` fragment: the type inside.
    while (const auto group = ty.begin.any_group()) {
        if (group->group->delimiter != Delimiter::None || !ty.at_end(group->after)) {
            break;
        }
        ty = TypeRange{.begin = group->inside, .end = {}};
    }
    TypeShape shape;
    const Cursor begin = ty.begin;
    if (ty.at_end(begin)) {
        return shape;
    }
    if (const auto reference = begin.punct(); reference && reference->token->ch == '&') {
        shape.kind = TypeShape::Kind::Reference;
        if (const auto lifetime = reference->after.lifetime()) {
            shape.lifetime = lifetime->ident;
        }
        return shape;
    }
    if (!detail::peek_path_start(begin)) {
        return shape;
    }
    Cursor cursor = begin;
    const bool qself = begin.punct_seq("<").has_value();
    if (qself) {
        // `<T as Trait>::Rest`: the trait's segments, then the rest.
        const auto close = closing(begin);
        if (!close) {
            return shape;
        }
        cursor = begin.punct_seq("<").value();
        while (!(cursor == *close) && !cursor.eof() && !token::kKwAs.peek(cursor)) {
            cursor = step(cursor);
        }
        if (const auto as = token::kKwAs.after(cursor)) {
            read_segments(*as, TypeRange{.begin = *as, .end = close}, shape);
        }
        const auto path_sep = close->token_tree()->after.punct_seq("::");
        if (!path_sep) {
            return TypeShape{};
        }
        cursor = *path_sep;
    } else if (const auto path_sep = begin.punct_seq("::")) {
        cursor = *path_sep;
    }
    const std::size_t before = shape.segments.size();
    cursor = read_segments(cursor, ty, shape);
    // Anything after the path (`+ Send`, `!(...)`) makes another kind of type.
    if (!ty.at_end(cursor) || shape.segments.size() == before) {
        return TypeShape{};
    }
    shape.kind = TypeShape::Kind::Path;
    // One segment, and nothing after its identifier: no arguments.
    if (!qself && !begin.punct_seq("::") && shape.segments.size() == 1 &&
        ty.at_end(begin.ident()->after)) {
        shape.ident = begin.ident()->token;
    }
    return shape;
}

}  // namespace causeway::syntax
