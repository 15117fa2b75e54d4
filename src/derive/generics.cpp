#include "derive/generics.h"

#include "base/string.h"
#include "base/vec.h"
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
    // Without parameters there is nothing to find, however deep the type.
    return !param_names_.empty() && crawl(*this, ty);
}

auto crawl(const ParamsInScope& scope, const syntax::Type& ty) -> bool {
    const syntax::TypeTokens tokens(ty.tokens);
    Vec<syntax::TypeRange> pending{tokens.whole()};
    while (!pending.empty()) {
        const syntax::TypeShape shape = tokens.shape(pending.back());
        pending.pop_back();
        // Only path types are looked into: a parameter behind a reference,
        // pointer, tuple or trait object needs no bound of its own.
        if (shape.kind != syntax::TypeShape::Kind::Path) {
            continue;
        }
        if (shape.ident != nullptr && scope.contains(*shape.ident)) {
            return true;
        }
        for (const Vec<syntax::TypeShape::Argument>& arguments : shape.segments) {
            for (const syntax::TypeShape::Argument& argument : arguments) {
                if (argument.kind == syntax::TypeShape::Argument::Kind::Type) {
                    pending.push_back(*argument.ty);
                }
            }
        }
    }
    return false;
}

void InferredBounds::insert(TokenStream ty, TokenStream bound) {
    const auto inserted = positions_.insert(type_key(ty), types_.size());
    if (inserted.added) {
        types_.push_back(TypeBounds{.ty = MOVE(ty), .texts = {}, .tokens = {}});
    }
    TypeBounds& bounds = types_[inserted.value];
    // A bound of several parts (`::core::error::Error + 'static`) adds the
    // parts the type lacks, so that `Error` and `Error + 'static` together
    // are written `Error + 'static`, not with `Error` twice. The bounds
    // inserted here have no `+` inside brackets.
    TokenStream part;
    const auto add_part = [&bounds](TokenStream&& part) {
        if (part.empty() || !bounds.texts.insert(type_key(part))) {
            return;
        }
        if (!bounds.tokens.empty()) {
            bounds.tokens.push_back(
                Punct{.ch = '+', .spacing = Spacing::Alone, .span = Span::call_site()});
        }
        bounds.tokens.extend(MOVE(part));
    };
    for (const TokenTree& tree : bound) {
        if (tree.is_punct('+')) {
            add_part(MOVE(part));
            part = TokenStream();
            continue;
        }
        part.push_back(tree);
    }
    add_part(MOVE(part));
}

auto InferredBounds::augment_where_clause(const syntax::Generics& generics) const
    -> syntax::WhereClause {
    syntax::WhereClause where_clause = generics.where_clause.value_or(
        syntax::WhereClause{.where_span = Span::call_site(), .predicates = {}});
    for (const TypeBounds& bounds : types_) {
        TokenStream predicate = bounds.ty;
        predicate.push_back(Punct{.ch = ':', .spacing = Spacing::Alone, .span = Span::call_site()});
        predicate.extend(bounds.tokens);
        syntax::push_predicate(where_clause, MOVE(predicate));
    }
    return where_clause;
}

}  // namespace causeway::derive
