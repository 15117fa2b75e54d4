// Arbitrary bytes through the lexer, and whatever lexes through the derive as
// one item. A failed CHECK surfaces as an
// uncaught exception, which stops the run like a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "derive/lib.h"
#include "lex/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    causeway::SourceMap map(source);
    const auto tokens = causeway::lex(source, &map);
    if (!tokens.ok()) {
        return 0;
    }
    (void)causeway::derive_error(tokens.value());
    return 0;
}
