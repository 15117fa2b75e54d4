// Validation: refuses attribute combinations the generators cannot serve.
#pragma once

#include "derive/ast.h"

namespace causeway::derive {

// The first attribute combination in the item that no impl can be generated
// for, as an error; else nothing.
auto validate(const Input& input) -> Status;

}  // namespace causeway::derive
