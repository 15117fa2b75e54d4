// Generic bound inference: which fields mention a type parameter, and the
// where-clause predicates a generated impl needs.
#pragma once

#include "base/sorted_set.h"
#include "base/string.h"
#include "base/vec.h"
#include "quote/quote.h"
#include "syntax/generics.h"

namespace causeway::derive {

class ParamsInScope {
public:
    explicit ParamsInScope(const syntax::Generics& generics);

    // Whether the type mentions one of the item's type parameters.
    auto intersects(const syntax::Type& ty) const -> bool;
    auto contains(const Ident& ident) const -> bool {
        return param_names_.contains(ident.text.view());
    }

private:
    // Looked up by an identifier's text, which is not copied.
    SortedSet<String> param_names_;
};

// Whether `ty` names one of the scope's type parameters, as itself or in a
// type argument of its path. It reads the type's tokens level by level
// with a stack, whatever the depth of the type.
auto crawl(const ParamsInScope& scope, const syntax::Type& ty) -> bool;

class InferredBounds {
public:
    // Records `bound` for `ty`; types keep first-insertion order, each type's
    // bounds insertion order with repeats dropped. Both are taken by value,
    // so that the tokens built for the call are moved, not copied.
    void insert(TokenStream ty, TokenStream bound);
    template <class Ty, class Bound>
    void insert(const Ty& ty, const Bound& bound) {
        insert(into_tokens(ty), into_tokens(bound));
    }

    auto empty() const -> bool { return types_.empty(); }

    // The item's where clause with one `TYPE: BOUNDS` predicate per recorded type appended.
    auto augment_where_clause(const syntax::Generics& generics) const -> syntax::WhereClause;

private:
    // One type's bounds: the text of each part, and the parts joined by `+`.
    struct TypeBounds {
        TokenStream ty;
        SortedSet<String> texts;
        TokenStream tokens;
    };
    // In first-insertion order.
    Vec<TypeBounds> types_;
    // Each type's place in types_, by the text of its tokens.
    SortedMap<String, std::size_t> positions_;
};

}  // namespace causeway::derive
