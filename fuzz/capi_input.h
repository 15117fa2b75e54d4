// The byte layout of a capi_fuzz input, shared by the target and the seed
// writer:
//
//     bytes 0..1   the pool length N, little-endian (cut to what follows)
//     N bytes      the string pool
//     the rest     whole cw_token records in the native layout (a partial
//                  record at the end is ignored)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "causeway/engine.h"

namespace causeway::fuzz {

struct CapiInput {
    std::string pool;
    std::vector<cw_token> records;

    auto view() const -> cw_input {
        return cw_input{
            .tokens = records.empty() ? nullptr : records.data(),
            .count = records.size(),
            .pool = pool.empty() ? nullptr : pool.data(),
            .pool_len = pool.size(),
        };
    }
};

inline auto decode(const std::uint8_t* data, std::size_t size) -> CapiInput {
    CapiInput input;
    if (size < 2) {
        return input;
    }
    std::size_t pool_len = data[0] | (std::size_t{data[1]} << 8);
    pool_len = pool_len < size - 2 ? pool_len : size - 2;
    input.pool.assign(reinterpret_cast<const char*>(data + 2), pool_len);
    const std::uint8_t* rest = data + 2 + pool_len;
    const std::size_t count = (size - 2 - pool_len) / sizeof(cw_token);
    input.records.resize(count);
    if (count > 0) {
        std::memcpy(input.records.data(), rest, count * sizeof(cw_token));
    }
    return input;
}

// The bytes of an input; a pool over 65535 bytes does not fit, and gives
// nothing.
inline auto encode(std::string_view pool, const cw_token* records, std::size_t count)
    -> std::string {
    if (pool.size() > 0xffff) {
        return {};
    }
    std::string bytes;
    bytes += static_cast<char>(pool.size() & 0xff);
    bytes += static_cast<char>(pool.size() >> 8);
    bytes += pool;
    bytes.append(reinterpret_cast<const char*>(records), count * sizeof(cw_token));
    return bytes;
}

}  // namespace causeway::fuzz
