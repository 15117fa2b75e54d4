#include "derive/generics.h"

#include "base/string.h"
#include "derive/type_key.h"

namespace causeway::derive {

ParamsInScope::ParamsInScope(const syntax::Generics& generics) {
    for (const syntax::GenericParam& param : generics.params) {
        if (param.kind == syntax::GenericParam::Kind::Type && param.ident) {
            param_names_.insert(String(param.ident->text));
        }
    }
}

auto ParamsInScope::intersects(const syntax::Type& ty) const -> bool {
    return crawl(*this, ty);
}

auto crawl(const ParamsInScope& scope, const syntax::Type& ty) -> bool {
    // Only path types are looked into: a parameter behind a reference,
    // pointer, tuple or trait object needs no bound of its own.
    if (ty.kind != syntax::Type::Kind::Path) {
        return false;
    }
    if (!ty.qself) {
        if (const Ident* ident = ty.path.get_ident(); ident && scope.contains(*ident)) {
            return true;
        }
    }
    for (const syntax::PathSegment& segment : ty.path.segments) {
        if (segment.arguments.kind != syntax::PathArguments::Kind::AngleBracketed) {
            continue;
        }
        for (const syntax::GenericArgument& arg : segment.arguments.args) {
            if (arg.kind == syntax::GenericArgument::Kind::Type && arg.ty &&
                crawl(scope, *arg.ty)) {
                return true;
            }
        }
    }
    return false;
}

void InferredBounds::insert(TokenStream ty, TokenStream bound) {
    auto [bounds, is_new_type] = bounds_by_type_.insert(type_key(ty), Bounds());
    if (is_new_type) {
        types_in_order_.push_back(move(ty));
    }
    if (!bounds.texts.insert(type_key(bound))) {
        return;
    }
    if (!bounds.tokens.empty()) {
        bounds.tokens.push_back(
            Punct{.ch = '+', .spacing = Spacing::Alone, .span = Span::call_site()});
    }
    bounds.tokens.extend(move(bound));
}

auto InferredBounds::augment_where_clause(const syntax::Generics& generics) const
    -> Result<syntax::WhereClause> {
    syntax::WhereClause where_clause = generics.where_clause.value_or(
        syntax::WhereClause{.where_span = Span::call_site(), .predicates = {}});
    for (const TokenStream& ty : types_in_order_) {
        TokenStream predicate = ty;
        predicate.push_back(Punct{.ch = ':', .spacing = Spacing::Alone, .span = Span::call_site()});
        const Bounds* bounds = bounds_by_type_.find(type_key(ty));
        CHECK(bounds != nullptr);
        predicate.extend(bounds->tokens);
        syntax::push_predicate(where_clause, move(predicate));
    }
    return where_clause;
}

}  // namespace causeway::derive
