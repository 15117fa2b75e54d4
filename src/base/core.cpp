/*
 * Wraps malloc and free so that callers get usable memory or the process ends, and need no null
 * checks.
 */
#include "base/core.h"

#include <cstdio>
#include <cstdlib>

namespace causeway {

auto allocate(std::size_t bytes) -> void* {
    // malloc may return null for zero bytes, which would look like a failure.
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (memory == nullptr) {
        out_of_memory();
    }
    return memory;
}

auto allocate_array(std::size_t count, std::size_t size) -> void* {
    if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
        out_of_memory();
    }
    return allocate(count * size);
}

void deallocate(void* memory) {
    std::free(memory);
}

void out_of_memory() {
    std::fputs("causeway: out of memory: the engine needs more than this process may allocate\n",
               stderr);
    std::abort();
}

}  // namespace causeway
