// Validation: refuses attribute combinations the generators cannot serve.
// The validate methods are declared on the model records (ast.h).
#pragma once

#include "base/vec.h"
#include "derive/ast.h"

namespace causeway::derive {

auto check_non_field_attrs(const Attrs& attrs) -> Status;
auto check_field_attrs(const Vec<Field>& fields) -> Status;
auto same_member(const Field& a, const Field& b) -> Result<bool>;
auto contains_non_static_lifetime(const syntax::Type& ty) -> bool;

}  // namespace causeway::derive
