// String: owned, growable text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/core.h"
#include "base/str.h"

namespace causeway {

// Characters on the heap, always followed by a nul, so that data() is a C
// string too. Copies are deep; an empty String owns no memory. Not a
// template: every member is compiled once, in string.cpp.
class String {
public:
    String() = default;
    String(Str text);
    String(const char* text) : String(Str(text)) {}
    String(const char* data, std::size_t size) : String(Str(data, size)) {}
    // `count` copies of `c`.
    String(std::size_t count, char c);
    String(const String& other) : String(other.view()) {}
    String(String&& other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    auto operator=(const String& other) -> String&;
    auto operator=(String&& other) noexcept -> String&;
    ~String();

    // A string type of the tools or tests, built from these characters.
    template <class Text>
    requires requires(const char* data, std::size_t size) { Text(data, size); }
    explicit operator Text() const { return Text(data(), size_); }

    auto view() const -> Str { return Str(data(), size_); }
    auto data() const -> const char* { return data_ == nullptr ? "" : data_; }
    auto c_str() const -> const char* { return data(); }
    auto size() const -> std::size_t { return size_; }
    auto empty() const -> bool { return size_ == 0; }
    auto begin() const -> const char* { return data(); }
    auto end() const -> const char* { return data() + size_; }
    auto operator[](std::size_t index) const -> char { return data_[index]; }
    auto operator[](std::size_t index) -> char& { return data_[index]; }
    auto back() const -> char { return data_[size_ - 1]; }
    auto substr(std::size_t offset, std::size_t count = Str::npos) const -> Str {
        return view().substr(offset, count);
    }
    auto starts_with(Str prefix) const -> bool { return view().starts_with(prefix); }
    auto ends_with(Str suffix) const -> bool { return view().ends_with(suffix); }
    auto find(char c, std::size_t from = 0) const -> std::size_t { return view().find(c, from); }
    auto find(Str text, std::size_t from = 0) const -> std::size_t {
        return view().find(text, from);
    }

    void reserve(std::size_t capacity);
    void clear() { resize(0); }
    // Drops characters from the end, or appends nuls.
    void resize(std::size_t size);
    void pop_back() { resize(size_ - 1); }

    void append(Str text);
    void append(const char* data, std::size_t size) { append(Str(data, size)); }
    void append(std::size_t count, char c);
    void push_back(char c);
    auto operator+=(Str text) -> String& {
        append(text);
        return *this;
    }
    auto operator+=(const char* text) -> String& {
        append(Str(text));
        return *this;
    }
    auto operator+=(const String& text) -> String& {
        append(text.view());
        return *this;
    }
    auto operator+=(char c) -> String& {
        push_back(c);
        return *this;
    }
    // Puts `c` in front of the text.
    void prepend(char c);
    // Gives the characters (and the nul after them) up to the caller, who
    // frees them with deallocate (the C library's free); null for a String
    // that owns none. The String is left empty.
    auto release_buffer() -> char*;

private:
    // Room for `more` characters past the size (and the nul after them).
    void make_room(std::size_t more);
    // Moves the characters to a buffer with that room, growing geometrically;
    // returns the old buffer, for the caller to free.
    auto grow(std::size_t more) -> char*;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Concatenation, for building messages. A String given up on the left is
// appended to in place (a template only so that text that converts to a
// String never picks it).
auto operator+(Str a, Str b) -> String;
auto operator+(Str a, char c) -> String;
auto operator+(char c, Str b) -> String;
template <class Left>
requires kSameType<Left, String>
auto operator+(Left&& a, Str b) -> String {
    a.append(b);
    return MOVE(a);
}
template <class Left>
requires kSameType<Left, String>
auto operator+(Left&& a, char c) -> String {
    a.push_back(c);
    return MOVE(a);
}

// `value` in decimal digits.
auto decimal(std::uint64_t value) -> String;

}  // namespace causeway
