// A value or an error, the one failure channel of the engine.
#pragma once

#include "base/check.h"
#include "base/core.h"

namespace causeway {

// The error side of an Expected and whether it holds one: these members
// depend on E alone, so that every Expected<_, E> shares one copy of them
// (an unoptimised build compiles each instantiation as a function of its own).
template <class E>
class ExpectedError {
public:
    ExpectedError(const ExpectedError&) = delete;
    auto operator=(const ExpectedError&) -> ExpectedError& = delete;

    auto ok() const -> bool { return ok_; }
    explicit operator bool() const { return ok_; }
    // The error, or null when there is a value: what TRY tests and takes.
    auto failure() -> E* { return ok_ ? nullptr : &error_; }

    auto error() const& -> const E& {
        ASSERT(!ok_);
        return error_;
    }
    auto error() && -> E&& {
        ASSERT(!ok_);
        return MOVE(error_);
    }

protected:
    ExpectedError() : ok_(true) {}
    explicit ExpectedError(const E& error) : error_(error), ok_(false) {}
    explicit ExpectedError(E&& error) : error_(MOVE(error)), ok_(false) {}
    ExpectedError(ExpectedError&& other) : ok_(other.ok_) {
        if (!ok_) {
            new (&error_) E(MOVE(other.error_));
        }
    }
    ~ExpectedError() {
        if (!ok_) {
            error_.~E();
        }
    }

    union {
        E error_;
    };
    bool ok_;
};

// Holds either a T or an E. Fallible functions return it instead of throwing;
// TRY and TRY_ASSIGN propagate the error to the caller. A Fault (a failed
// CHECK) converts to any error type that can carry one, through E's
// `from_fault`, or to a Fault itself.
template <class T, class E>
class [[nodiscard]] Expected : public ExpectedError<E> {
    using Base = ExpectedError<E>;

public:
    // By reference: a returned local is moved once, straight into place.
    // Members are initialised, not placed: an unoptimised build would call
    // the placement operator new.
    Expected(const T& value) : value_(value) {}
    Expected(T&& value) : value_(MOVE(value)) {}
    Expected(const E& error) : Base(error) {}
    Expected(E&& error) : Base(MOVE(error)) {}
    template <class F>
    requires(kSameType<F, Fault> && !kSameType<E, Fault>) Expected(F&& fault)
        : Base(E::from_fault(MOVE(fault))) {}
    Expected(Expected&& other) : Base(MOVE(other)) {
        if (this->ok_) {
            new (&value_) T(MOVE(other.value_));
        }
    }
    auto operator=(Expected&&) -> Expected& = delete;
    ~Expected() {
        if (this->ok_) {
            value_.~T();
        }
    }

    // The value; ok() must hold.
    auto value() & -> T& {
        ASSERT(this->ok_);
        return value_;
    }
    auto value() const& -> const T& {
        ASSERT(this->ok_);
        return value_;
    }
    auto value() && -> T&& {
        ASSERT(this->ok_);
        return MOVE(value_);
    }

private:
    union {
        T value_;
    };
};

}  // namespace causeway

#define CAUSEWAY_CONCAT_INNER(a, b) a##b
#define CAUSEWAY_CONCAT(a, b) CAUSEWAY_CONCAT_INNER(a, b)

// The error path is one call: failure() both tests and gives the error.
#define TRY(expr)                                                       \
    do {                                                                \
        auto&& causeway_try_result = (expr);                            \
        if (auto* causeway_try_error = causeway_try_result.failure()) { \
            return MOVE(*causeway_try_error);                           \
        }                                                               \
    } while (false)

#define TRY_ASSIGN_IMPL(tmp, lhs, expr)             \
    auto tmp = (expr);                              \
    if (auto* causeway_try_error = tmp.failure()) { \
        return MOVE(*causeway_try_error);           \
    }                                               \
    lhs = MOVE(tmp).value()

#define TRY_ASSIGN(lhs, expr) TRY_ASSIGN_IMPL(CAUSEWAY_CONCAT(causeway_try_, __LINE__), lhs, expr)
