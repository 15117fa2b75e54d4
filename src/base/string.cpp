/*
 * Manages an owned, growable character buffer that ends in a nul, a byte the capacity leaves out.
 * An empty string may have no buffer at all. Growth happens in grow, which returns the old buffer
 * unfreed: append still reads from it when the text is the string's own, while make_room frees it
 * at once.
 */
#include "base/string.h"

#include <cstring>

namespace causeway {

String::String(Str text) {
    if (text.empty()) {
        return;
    }
    make_room(text.size());
    std::memcpy(data_, text.data(), text.size());
    size_ = text.size();
    data_[size_] = '\0';
}

String::String(std::size_t count, char c) {
    append(count, c);
}

auto String::operator=(const String& other) -> String& {
    if (this != &other) {
        // Only the size is reset, so the buffer is reused when the new text fits.
        size_ = 0;
        append(other.view());
    }
    return *this;
}

auto String::operator=(String&& other) noexcept -> String& {
    if (this != &other) {
        deallocate(data_);
        data_ = other.data_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        // Leaves `other` without a buffer, so that its destructor does not free the one taken
        // here.
        other.data_ = nullptr;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

String::~String() {
    deallocate(data_);
}

void String::reserve(std::size_t capacity) {
    if (capacity > size_) {
        make_room(capacity - size_);
    }
}

void String::make_room(std::size_t more) {
    if (more <= capacity_ - size_ && data_ != nullptr) {
        return;
    }
    deallocate(grow(more));
}

auto String::grow(std::size_t more) -> char* {
    // Bounds the new size to under half the range, so that neither the sum nor the extra nul byte
    // overflows.
    if (more >= static_cast<std::size_t>(-1) / 2 - size_) {
        out_of_memory();
    }
    // Small additions give capacities of 15, 30, 60; a larger need wins. With capacity 15 and 10
    // characters, adding 40 gives 50, not 30.
    std::size_t capacity = capacity_ < 8 ? 15 : 2 * capacity_;
    capacity = capacity < size_ + more ? size_ + more : capacity;
    char* grown = static_cast<char*>(allocate(capacity + 1));
    if (size_ > 0) {
        std::memcpy(grown, data_, size_);
    }
    grown[size_] = '\0';
    char* old = data_;
    data_ = grown;
    capacity_ = capacity;
    return old;
}

void String::resize(std::size_t size) {
    if (size > size_) {
        append(size - size_, '\0');
        return;
    }
    size_ = size;
    // Without a buffer there is nowhere to write the nul.
    if (data_ != nullptr) {
        data_[size_] = '\0';
    }
}

// `text` may view this string's own characters: the old buffer goes only
// once they are copied. Hot (every token text of an output comes through):
// the size is read once, as an unoptimised build calls the accessor at each
// use, and the old buffer is freed only when there is one.
void String::append(Str text) {
    const std::size_t size = text.size();
    if (size == 0) {
        return;
    }
    char* old = nullptr;
    if (size > capacity_ - size_ || data_ == nullptr) {
        old = grow(size);
    }
    std::memmove(data_ + size_, text.data(), size);
    size_ += size;
    data_[size_] = '\0';
    if (old != nullptr) {
        deallocate(old);
    }
}

void String::append(std::size_t count, char c) {
    if (count == 0) {
        return;
    }
    make_room(count);
    std::memset(data_ + size_, c, count);
    size_ += count;
    data_[size_] = '\0';
}

void String::push_back(char c) {
    make_room(1);
    data_[size_] = c;
    ++size_;
    data_[size_] = '\0';
}

void String::prepend(char c) {
    make_room(1);
    // The extra byte carries the nul along.
    std::memmove(data_ + 1, data_, size_ + 1);
    data_[0] = c;
    ++size_;
}

// The caller takes over the buffer, which may be null, and must free it; the string is left empty
// and usable.
auto String::release_buffer() -> char* {
    char* buffer = data_;
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    return buffer;
}

auto operator+(Str a, Str b) -> String {
    String out;
    out.reserve(a.size() + b.size());
    out.append(a);
    out.append(b);
    return out;
}

// A character joins as the one-character text it is.
auto operator+(Str a, char c) -> String {
    return a + Str(&c, 1);
}

auto operator+(char c, Str b) -> String {
    return Str(&c, 1) + b;
}

auto decimal(std::uint64_t value) -> String {
    // The largest 64-bit value has 20 digits.
    char digits[20];
    std::size_t count = 0;
    // Fills the array from its end, lowest digit first: 407 lands at indexes 19, 18 and 17, and
    // the text starts at 20 - 3. Zero still yields one digit.
    do {
        digits[sizeof(digits) - 1 - count] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++count;
    } while (value != 0);
    return String(digits + sizeof(digits) - count, count);
}

}  // namespace causeway
