// Engine types in standard and GoogleTest terms, for the tests: a Str,
// String or Text prints through these operators (found by argument-dependent
// lookup), std_string copies one into a std::string, and value_of unwraps a
// result that a test expects to hold a value.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "base/expected.h"
#include "base/option.h"
#include "base/str.h"
#include "base/string.h"
#include "token/token.h"

namespace causeway {

inline auto operator<<(std::ostream& out, Str text) -> std::ostream& {
    return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
inline auto operator<<(std::ostream& out, const String& text) -> std::ostream& {
    return out << text.view();
}
inline auto operator<<(std::ostream& out, const Text& text) -> std::ostream& {
    return out << text.view();
}

inline auto std_string(Str text) -> std::string {
    return std::string(text.data(), text.size());
}

// An engine option against a standard one, for EXPECT_EQ.
template <class T, class U>
auto operator==(const Option<T>& a, const std::optional<U>& b) -> bool {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// The value of `result`; a test failure naming the error, and a default
// value, when it holds none.
template <class T, class E>
auto value_of(Expected<T, E>&& result) -> T {
    if (!result.ok()) {
        ADD_FAILURE() << "unexpected failure: " << result.error().message;
        return T();
    }
    return std::move(result).value();
}

}  // namespace causeway
