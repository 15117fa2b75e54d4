// A value or an error, the one failure channel of the engine.
#pragma once

#include <new>
#include <utility>

#include "base/check.h"

namespace causeway {

// Holds either a T or an E. Fallible functions return it instead of throwing;
// TRY and TRY_ASSIGN propagate the error to the caller.
template <class T, class E>
class [[nodiscard]] Expected {
public:
    // By reference: a returned local is moved once, straight into place.
    Expected(const T& value) : ok_(true) { new (&value_) T(value); }
    Expected(T&& value) : ok_(true) { new (&value_) T(std::move(value)); }
    Expected(const E& error) : ok_(false) { new (&error_) E(error); }
    Expected(E&& error) : ok_(false) { new (&error_) E(std::move(error)); }
    Expected(Expected&& other) : ok_(other.ok_) {
        if (ok_) {
            new (&value_) T(std::move(other.value_));
        } else {
            new (&error_) E(std::move(other.error_));
        }
    }
    Expected(const Expected&) = delete;
    auto operator=(const Expected&) -> Expected& = delete;
    auto operator=(Expected&&) -> Expected& = delete;
    ~Expected() {
        if (ok_) {
            value_.~T();
        } else {
            error_.~E();
        }
    }

    auto ok() const -> bool { return ok_; }
    explicit operator bool() const { return ok_; }

    auto value() & -> T& {
        CHECK(ok_);
        return value_;
    }
    auto value() const& -> const T& {
        CHECK(ok_);
        return value_;
    }
    auto value() && -> T&& {
        CHECK(ok_);
        return std::move(value_);
    }
    auto error() const& -> const E& {
        CHECK(!ok_);
        return error_;
    }
    auto error() && -> E&& {
        CHECK(!ok_);
        return std::move(error_);
    }

private:
    union {
        T value_;
        E error_;
    };
    bool ok_;
};

struct Unit {};

}  // namespace causeway

#define CAUSEWAY_CONCAT_INNER(a, b) a##b
#define CAUSEWAY_CONCAT(a, b) CAUSEWAY_CONCAT_INNER(a, b)

#define TRY(expr)                                          \
    do {                                                   \
        auto&& causeway_try_result = (expr);               \
        if (!causeway_try_result.ok()) {                   \
            return std::move(causeway_try_result).error(); \
        }                                                  \
    } while (false)

#define TRY_ASSIGN_IMPL(tmp, lhs, expr) \
    auto tmp = (expr);                  \
    if (!tmp.ok()) {                    \
        return std::move(tmp).error();  \
    }                                   \
    lhs = std::move(tmp).value()

#define TRY_ASSIGN(lhs, expr) TRY_ASSIGN_IMPL(CAUSEWAY_CONCAT(causeway_try_, __LINE__), lhs, expr)
