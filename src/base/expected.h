// A value or an error, the one failure channel of the engine.
#pragma once

#include "base/check.h"
#include "base/core.h"

namespace causeway {

// The error side of an Expected and whether it holds one. These members
// depend on E alone, so that every Expected<_, E> shares one copy of them (an
// unoptimised build compiles each instantiation as a function of its own).
// The error is kept in raw storage, which the Expected constructs and
// destroys: that leaves this base trivial to construct and to destroy, so
// that making or dropping an Expected costs no call to it.
template <class E>
class ExpectedError {
public:
    ExpectedError(const ExpectedError&) = delete;
    auto operator=(const ExpectedError&) -> ExpectedError& = delete;

    auto ok() const -> bool { return ok_; }
    explicit operator bool() const { return ok_; }
    // The error, or null when there is a value: what TRY tests and takes,
    // in one call.
    auto failure() -> E* { return ok_ ? nullptr : std::launder(reinterpret_cast<E*>(error_)); }

    auto error() const& -> const E& {
        ASSERT(!ok_);
        return *std::launder(reinterpret_cast<const E*>(error_));
    }
    auto error() && -> E&& {
        ASSERT(!ok_);
        return MOVE(*failure());
    }

protected:
    ExpectedError() = default;

    alignas(E) unsigned char error_[sizeof(E)];
    bool ok_;
};

// Holds either a T or an E. Fallible functions return it instead of throwing;
// TRY and TRY_ASSIGN propagate the error to the caller. A Fault (a failed
// CHECK) converts to any error type that can carry one, through E's
// `from_fault`, or to a Fault itself.
template <class T, class E>
class [[nodiscard]] Expected : public ExpectedError<E> {
public:
    // By reference: a returned local is moved once, straight into place.
    // The value is initialised, not placed: an unoptimised build would call
    // the placement operator new.
    Expected(const T& value) : value_(value) { this->ok_ = true; }
    Expected(T&& value) : value_(MOVE(value)) { this->ok_ = true; }
    Expected(const E& error) {
        this->ok_ = false;
        new (this->error_) E(error);
    }
    Expected(E&& error) {
        this->ok_ = false;
        new (this->error_) E(MOVE(error));
    }
    template <class F>
    requires(kSameType<F, Fault> && !kSameType<E, Fault>) Expected(F&& fault) {
        this->ok_ = false;
        new (this->error_) E(E::from_fault(MOVE(fault)));
    }
    Expected(Expected&& other) {
        this->ok_ = other.ok_;
        if (this->ok_) {
            new (&value_) T(MOVE(other.value_));
        } else {
            new (this->error_) E(MOVE(*other.failure()));
        }
    }
    auto operator=(Expected&&) -> Expected& = delete;
    ~Expected() {
        if (this->ok_) {
            value_.~T();
        } else {
            this->failure()->~E();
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
