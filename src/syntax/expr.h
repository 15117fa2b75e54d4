// The parts of the expression grammar the derive needs: expression paths,
// binary operators, literals and an opaque whole expression.
#pragma once

#include "base/option.h"
#include "syntax/ty.h"

namespace causeway::syntax {

// ExprPath:
//     QualifiedPathInExpression | PathInExpression (`::<` GenericArgs `>` after segments)
auto parse_expr_path(ParseStream& input) -> Result<Path>;

// BinaryOperator, the first that follows of:
//     `+=` `-=` `*=` `/=` `%=` `^=` `&=` `|=` `<<=` `>>=` `&&` `||` `<<` `>>`
//     `==` `<=` `!=` `>=` `+` `-` `*` `/` `%` `^` `&` `|` `<` `>`
// Returns the cursor after it.
auto peek_binary_op(Cursor cursor) -> Option<Cursor>;

// LiteralExpression: a literal token, `true`, `false`, or `-` and a numeric literal.
auto peek_literal_expr(Cursor cursor) -> Option<Cursor>;

// Whole expressions are not parsed: an expression is the opaque run of tokens
// up to the next top-level `,` (or the end).
struct OpaqueExpr {
    TokenStream tokens;
};
auto parse_expr(ParseStream& input) -> Result<OpaqueExpr>;

}  // namespace causeway::syntax
