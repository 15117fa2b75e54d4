#include "derive/lib.h"

#include "derive/expand.h"
#include "parse/cursor.h"
#include "syntax/derive_input.h"

namespace causeway {

auto derive_error(const TokenStream& input, const DeriveOptions& options) -> Expansion {
    const TokenBuffer buffer(input);
    ParseStream stream(buffer.begin());
    auto parsed = parse_derive_input(stream);
    if (!parsed.ok()) {
        return Expansion{.tokens = parsed.error().to_compile_error(), .refused = true};
    }
    return derive::derive(parsed.value(), options);
}

}  // namespace causeway
