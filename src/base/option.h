// Option<T>: a value or none.
#pragma once

#include "base/core.h"

namespace causeway {

// What an empty Option is made from: `return None;`.
struct NoneType {
    explicit constexpr NoneType(int /*tag*/) {}
};
inline constexpr NoneType None{0};

// An Option's T in place and whether it is there. Destroying it destroys the
// T; for a T with nothing to destroy, it has no destructor of its own, so that
// an unoptimised build has nothing to call and no cleanup to lay out where an
// Option of cursors or token pointers goes out of scope. (A destructor
// constrained on T would say this in one class, but clang before 16 cannot
// leave such a class trivially destructible.)
template <class T, bool = kTriviallyDestructible<T>>
class OptionStorage {
protected:
    constexpr OptionStorage() {}
    OptionStorage(const T& value) : value_(value), full_(true) {}
    OptionStorage(T&& value) : value_(MOVE(value)), full_(true) {}
    constexpr ~OptionStorage() {
        if (full_) {
            value_.~T();
        }
    }

    union {
        T value_;
    };
    bool full_ = false;
};

template <class T>
class OptionStorage<T, true> {
protected:
    constexpr OptionStorage() {}
    OptionStorage(const T& value) : value_(value), full_(true) {}
    OptionStorage(T&& value) : value_(MOVE(value)), full_(true) {}

    union {
        T value_;
    };
    bool full_ = false;
};

// Holds a T or nothing, in place.
template <class T>
class Option : OptionStorage<T> {
    using Storage = OptionStorage<T>;
    using Storage::full_;
    using Storage::value_;

public:
    constexpr Option() {}
    constexpr Option(NoneType /*none*/) {}
    Option(const T& value) : Storage(value) {}
    Option(T&& value) : Storage(MOVE(value)) {}
    Option(const Option& other) : Storage() {
        full_ = other.full_;
        if (full_) {
            new (&value_) T(other.value_);
        }
    }
    Option(Option&& other) noexcept : Storage() {
        full_ = other.full_;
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
};

}  // namespace causeway
