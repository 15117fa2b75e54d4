/*
 * Searches and compares character views in place, without allocating or relying on a terminating
 * nul. The searches return offsets from the start of the view, not from where the search began,
 * and npos when nothing matches. The text search uses the character search to jump between
 * candidates.
 */
#include "base/str.h"

#include <cstring>

namespace causeway {

auto Str::starts_with(Str prefix) const -> bool {
    return prefix.size_ <= size_ && std::memcmp(data_, prefix.data_, prefix.size_) == 0;
}

auto Str::ends_with(Str suffix) const -> bool {
    return suffix.size_ <= size_ &&
           std::memcmp(data_ + size_ - suffix.size_, suffix.data_, suffix.size_) == 0;
}

auto Str::find(char c, std::size_t from) const -> std::size_t {
    if (from >= size_) {
        return npos;
    }
    const void* found = std::memchr(data_ + from, c, size_ - from);
    return found == nullptr ? npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - data_);
}

auto Str::find(Str text, std::size_t from) const -> std::size_t {
    // Testing `from` first keeps the subtraction from wrapping.
    if (from > size_ || text.size_ > size_ - from) {
        return npos;
    }
    if (text.size_ == 0) {
        return from;
    }
    // The last offset where the text still fits: 5 characters and a text of 2 give 3.
    const std::size_t last = size_ - text.size_;
    for (std::size_t at = from; at <= last; ++at) {
        at = find(text.data_[0], at);
        if (at == npos || at > last) {
            return npos;
        }
        if (std::memcmp(data_ + at, text.data_, text.size_) == 0) {
            return at;
        }
    }
    return npos;
}

auto Str::rfind(char c, std::size_t before) const -> std::size_t {
    if (size_ == 0) {
        return npos;
    }
    // Clamps `before`, npos by default, to the last index.
    std::size_t at = before < size_ ? before : size_ - 1;
    while (true) {
        if (data_[at] == c) {
            return at;
        }
        // Tested before the decrement, because an unsigned `at` would wrap below zero.
        if (at == 0) {
            return npos;
        }
        --at;
    }
}

auto Str::find_first_not_of(Str set, std::size_t from) const -> std::size_t {
    for (std::size_t at = from; at < size_; ++at) {
        if (set.find(data_[at]) == npos) {
            return at;
        }
    }
    return npos;
}

auto Str::compare(Str other) const -> int {
    const std::size_t common = size_ < other.size_ ? size_ : other.size_;
    const int order = common == 0 ? 0 : std::memcmp(data_, other.data_, common);
    if (order != 0) {
        return order;
    }
    // With equal common characters the shorter view sorts first: "ab" before "abc".
    return size_ < other.size_ ? -1 : size_ > other.size_ ? 1 : 0;
}

}  // namespace causeway
