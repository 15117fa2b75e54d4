// A value or an error, the one failure channel of the engine.
#pragma once

#include "base/check.h"
#include "base/core.h"

namespace causeway {

// Holds either a T or an E. Fallible functions return it instead of throwing;
// TRY and TRY_ASSIGN propagate the error to the caller. A Fault (a failed
// CHECK) converts to any error type that can carry one, through E's
// `from_fault`, or to a Fault itself.
template <class T, class E>
class [[nodiscard]] Expected {
public:
    // By reference: a returned local is moved once, straight into place.
    // Members are initialised, not placed: an unoptimised build would call
    // the placement operator new.
    Expected(const T& value) : value_(value), ok_(true) {}
    Expected(T&& value) : value_(MOVE(value)), ok_(true) {}
    Expected(const E& error) : error_(error), ok_(false) {}
    Expected(E&& error) : error_(MOVE(error)), ok_(false) {}
    template <class F>
    requires(kSameType<F, Fault> && !kSameType<E, Fault>) Expected(F&& fault) : ok_(false) {
        new (&error_) E(E::from_fault(MOVE(fault)));
    }
    Expected(Expected&& other) : ok_(other.ok_) {
        if (ok_) {
            new (&value_) T(MOVE(other.value_));
        } else {
            new (&error_) E(MOVE(other.error_));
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

    // The value, or the error: the side that ok() names.
    auto value() & -> T& {
        ASSERT(ok_);
        return value_;
    }
    auto value() const& -> const T& {
        ASSERT(ok_);
        return value_;
    }
    auto value() && -> T&& {
        ASSERT(ok_);
        return MOVE(value_);
    }
    auto error() const& -> const E& {
        ASSERT(!ok_);
        return error_;
    }
    auto error() && -> E&& {
        ASSERT(!ok_);
        return MOVE(error_);
    }

private:
    union {
        T value_;
        E error_;
    };
    bool ok_;
};

}  // namespace causeway

#define CAUSEWAY_CONCAT_INNER(a, b) a##b
#define CAUSEWAY_CONCAT(a, b) CAUSEWAY_CONCAT_INNER(a, b)

#define TRY(expr)                                     \
    do {                                              \
        auto&& causeway_try_result = (expr);          \
        if (!causeway_try_result.ok()) {              \
            return MOVE(causeway_try_result).error(); \
        }                                             \
    } while (false)

#define TRY_ASSIGN_IMPL(tmp, lhs, expr) \
    auto tmp = (expr);                  \
    if (!tmp.ok()) {                    \
        return MOVE(tmp).error();       \
    }                                   \
    lhs = MOVE(tmp).value()

#define TRY_ASSIGN(lhs, expr) TRY_ASSIGN_IMPL(CAUSEWAY_CONCAT(causeway_try_, __LINE__), lhs, expr)
