// Str: a view of characters that someone else owns.
#pragma once

#include <cstddef>
#include <cstring>

namespace causeway {

// The length of a nul-terminated string, usable in constant expressions.
constexpr auto length_of(const char* text) -> std::size_t {
    std::size_t size = 0;
    while (text[size] != '\0') {
        ++size;
    }
    return size;
}

// A pointer and a size, trivially copyable; the characters must outlive it.
// Any contiguous text converts to it: a String, a token's Text, a literal, or
// a string type of the tools and tests (anything with data() and size()).
class Str {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    constexpr Str() = default;
    constexpr Str(const char* text) : data_(text), size_(length_of(text)) {}
    constexpr Str(const char* data, std::size_t size) : data_(data), size_(size) {}
    template <class Text>
    requires requires(const Text& text) {
        static_cast<const char*>(text.data());
        static_cast<std::size_t>(text.size());
    }
    constexpr Str(const Text& text) : data_(text.data()), size_(text.size()) {}

    // A string type of the tools or tests, built from these characters.
    template <class Text>
    requires requires(const char* data, std::size_t size) { Text(data, size); }
    explicit operator Text() const { return Text(data_, size_); }

    constexpr auto data() const -> const char* { return data_; }
    constexpr auto size() const -> std::size_t { return size_; }
    constexpr auto empty() const -> bool { return size_ == 0; }
    constexpr auto begin() const -> const char* { return data_; }
    constexpr auto end() const -> const char* { return data_ + size_; }
    constexpr auto operator[](std::size_t index) const -> char { return data_[index]; }
    constexpr auto front() const -> char { return data_[0]; }
    constexpr auto back() const -> char { return data_[size_ - 1]; }

    // The characters from `offset` (at most the size) on, at most `count` of them.
    constexpr auto substr(std::size_t offset, std::size_t count = npos) const -> Str {
        const std::size_t rest = size_ - offset;
        return Str(data_ + offset, count < rest ? count : rest);
    }
    constexpr void remove_prefix(std::size_t count) {
        data_ += count;
        size_ -= count;
    }
    constexpr void remove_suffix(std::size_t count) { size_ -= count; }

    auto starts_with(Str prefix) const -> bool;
    auto starts_with(char c) const -> bool { return size_ > 0 && data_[0] == c; }
    auto ends_with(Str suffix) const -> bool;
    auto ends_with(char c) const -> bool { return size_ > 0 && data_[size_ - 1] == c; }

    // The offset of the first `c` (or `text`) from `from` on, or npos.
    auto find(char c, std::size_t from = 0) const -> std::size_t;
    auto find(Str text, std::size_t from = 0) const -> std::size_t;
    // The offset of the last `c` at or before `before`, or npos.
    auto rfind(char c, std::size_t before = npos) const -> std::size_t;
    // The offset of the first character from `from` on that is not in `set`, or npos.
    auto find_first_not_of(Str set, std::size_t from = 0) const -> std::size_t;

    // Byte-wise comparison: negative, zero or positive.
    auto compare(Str other) const -> int;

private:
    const char* data_ = "";
    std::size_t size_ = 0;
};

// Sizes first: they settle most comparisons without reading a character.
// (The size is read once: an unoptimised build calls the accessor at each
// use.)
inline auto operator==(Str a, Str b) -> bool {
    const std::size_t size = a.size();
    return size == b.size() && (size == 0 || std::memcmp(a.data(), b.data(), size) == 0);
}
inline auto operator<(Str a, Str b) -> bool {
    return a.compare(b) < 0;
}

}  // namespace causeway
