// Arbitrary token records straight into the C ABI: shapes the lexer never
// makes (invisible groups, any spacing, odd literals, broken nesting).
//
// Input layout: one byte of pool length N, N bytes of pool, then records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "causeway/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t pool_len = data[0] < size - 1 ? data[0] : size - 1;
    const char* pool = reinterpret_cast<const char*>(data + 1);
    const std::uint8_t* records = data + 1 + pool_len;
    const std::size_t count = (size - 1 - pool_len) / sizeof(cw_token);
    std::vector<cw_token> tokens(count);
    if (count > 0) {
        std::memcpy(tokens.data(), records, count * sizeof(cw_token));
    }
    const cw_input input{
        .tokens = tokens.data(),
        .count = count,
        .pool = pool,
        .pool_len = pool_len,
        .flags = static_cast<std::uint32_t>(pool_len & 1),
    };
    cw_output output{};
    (void)cw_derive_error(&input, &output);
    cw_free_output(&output);
    return 0;
}
