#include "base/vec.h"

namespace causeway {

auto grow_buffer(void* data, std::size_t size, std::size_t& capacity, std::size_t needed,
                 std::size_t element, Growth growth,
                 void (*relocate)(void* to, void* from, std::size_t count)) -> void* {
    std::size_t grown = needed;
    // A first buffer of sixteen: a derive builds many streams of a dozen or
    // so trees, and each growth moves every element.
    if (growth == Growth::Geometric) {
        grown = capacity < 8 ? 16 : 2 * capacity;
        grown = grown < needed ? needed : grown;
    }
    void* fresh = allocate_array(grown, element);
    if (data != nullptr) {
        relocate(fresh, data, size);
        deallocate(data);
    }
    capacity = grown;
    return fresh;
}

}  // namespace causeway
