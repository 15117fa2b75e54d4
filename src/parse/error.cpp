/*
 * Turns an error into the tokens `::core::compile_error! { "message" }`, which make the compiler
 * report it.
 */
#include "parse/error.h"

namespace causeway {

auto Error::to_compile_error() const -> TokenStream {
    TokenStream out;
    // The path carries `start` and the braced message `end`, so the report covers both.
    append_punct(out, "::", start);
    out.push_back(make_ident("core", start));
    append_punct(out, "::", start);
    out.push_back(make_ident("compile_error", start));
    append_punct(out, "!", start);
    TokenStream message_tokens;
    message_tokens.push_back(make_string_literal(message, end));
    out.push_back(make_group(Delimiter::Brace, MOVE(message_tokens), end));
    return out;
}

}  // namespace causeway
