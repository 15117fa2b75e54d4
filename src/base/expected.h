// A value or an error, the one failure channel of the engine.
#pragma once

#include <utility>
#include <variant>

#include "base/check.h"

namespace causeway {

// Holds either a T or an E. Fallible functions return it instead of throwing;
// TRY and TRY_ASSIGN propagate the error to the caller.
template <class T, class E>
class [[nodiscard]] Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    auto ok() const -> bool { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    auto value() & -> T& {
        CHECK(ok());
        return std::get<0>(state_);
    }
    auto value() const& -> const T& {
        CHECK(ok());
        return std::get<0>(state_);
    }
    auto value() && -> T&& {
        CHECK(ok());
        return std::get<0>(std::move(state_));
    }
    auto error() const& -> const E& {
        CHECK(!ok());
        return std::get<1>(state_);
    }
    auto error() && -> E&& {
        CHECK(!ok());
        return std::get<1>(std::move(state_));
    }

private:
    std::variant<T, E> state_;
};

// The value type of a function that only succeeds or fails.
struct Unit {};

}  // namespace causeway

#define CAUSEWAY_CONCAT_INNER(a, b) a##b
#define CAUSEWAY_CONCAT(a, b) CAUSEWAY_CONCAT_INNER(a, b)

// Evaluates an Expected and returns its error from the enclosing function.
#define TRY(expr)                                          \
    do {                                                   \
        auto&& causeway_try_result = (expr);               \
        if (!causeway_try_result.ok()) {                   \
            return std::move(causeway_try_result).error(); \
        }                                                  \
    } while (false)

#define TRY_ASSIGN_IMPL(tmp, lhs, expr)   \
    auto tmp = (expr);                    \
    if (!tmp.ok()) {                      \
        return std::move(tmp).error();    \
    }                                     \
    lhs = std::move(tmp).value()

// Declares or assigns `lhs` from an Expected, returning its error on failure:
// TRY_ASSIGN(auto ty, parse_type(input));
#define TRY_ASSIGN(lhs, expr) \
    TRY_ASSIGN_IMPL(CAUSEWAY_CONCAT(causeway_try_, __LINE__), lhs, expr)
