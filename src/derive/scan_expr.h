// The expression-end scanner: steps over one expression's tokens, up to the
// comma that ends it, by constant state tables.
#pragma once

#include "parse/parse_stream.h"

namespace causeway::derive {

auto scan_expr(ParseStream& input) -> Status;

}  // namespace causeway::derive
