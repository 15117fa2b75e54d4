// Option<T>: a value or none.
#pragma once

#include "base/core.h"

namespace causeway {

// What an empty Option is made from: `return None;`.
struct NoneType {
    explicit constexpr NoneType(int /*tag*/) {}
};
inline constexpr NoneType None{0};

// Holds a T or nothing, in place.
template <class T>
class Option {
public:
    constexpr Option() {}
    constexpr Option(NoneType /*none*/) {}
    Option(const T& value) : value_(value), full_(true) {}
    Option(T&& value) : value_(MOVE(value)), full_(true) {}
    Option(const Option& other) : full_(other.full_) {
        if (full_) {
            new (&value_) T(other.value_);
        }
    }
    Option(Option&& other) noexcept : full_(other.full_) {
        if (full_) {
            new (&value_) T(MOVE(other.value_));
        }
    }
    auto operator=(const Option& other) -> Option& {
        if (this != &other) {
            reset();
            if (other.full_) {
                new (&value_) T(other.value_);
                full_ = true;
            }
        }
        return *this;
    }
    auto operator=(Option&& other) noexcept -> Option& {
        if (this != &other) {
            reset();
            if (other.full_) {
                new (&value_) T(MOVE(other.value_));
                full_ = true;
            }
        }
        return *this;
    }
    auto operator=(NoneType /*none*/) -> Option& {
        reset();
        return *this;
    }
    constexpr ~Option() {
        if (full_) {
            value_.~T();
        }
    }

    auto has_value() const -> bool { return full_; }
    explicit operator bool() const { return full_; }
    // The value; the Option must hold one.
    auto operator*() const& -> const T& { return value_; }
    auto operator*() & -> T& { return value_; }
    auto operator*() && -> T&& { return MOVE(value_); }
    auto operator->() const -> const T* { return &value_; }
    auto operator->() -> T* { return &value_; }
    auto value() const& -> const T& { return value_; }
    auto value() & -> T& { return value_; }
    auto value() && -> T&& { return MOVE(value_); }
    auto value_or(const T& fallback) const& -> T { return full_ ? value_ : fallback; }
    auto value_or(T&& fallback) && -> T { return full_ ? MOVE(value_) : MOVE(fallback); }

    void reset() {
        if (full_) {
            value_.~T();
            full_ = false;
        }
    }
    template <class... Args>
    auto emplace(Args&&... args) -> T& {
        reset();
        new (&value_) T(static_cast<Args&&>(args)...);
        full_ = true;
        return value_;
    }

private:
    union {
        T value_;
    };
    bool full_ = false;
};

}  // namespace causeway
