// The same item always expands to the same tokens, spans included, also when
// several expansions run at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "derive/lib.h"
#include "lex/lexer.h"
#include "support.h"

namespace causeway {
namespace {

constexpr std::string_view kItems[] = {
    R"rust(
        #[error("{a:?} {b} {c:#x}")]
        struct S<T, U> where T: Clone { a: T, b: U, #[source] c: Option<Box<dyn std::error::Error + Send + Sync>> }
    )rust",
    R"rust(
        enum E<T> {
            #[error(transparent)] A(T),
            #[error("b {0}")] B(#[from] std::io::Error, std::backtrace::Backtrace),
            #[error("c {x} {}", .y.len(), z = 1)] C { x: T, y: String },
        }
    )rust",
    R"rust(
        #[error("x")] #[error("y")] struct Refused;
    )rust",
};

// Every token's text and span id, so that a difference in either shows.
void append_fingerprint(const TokenStream& tokens, std::string& out) {
    for (const TokenTree& tree : tokens) {
        out += std::to_string(tree.span().id);
        out += ':';
        if (tree.is_group()) {
            out += '(';
            append_fingerprint(tree.group().contents(), out);
            out += ')';
        } else {
            out += std_string(to_string(tree));
        }
        out += ' ';
    }
}

auto expand_all(const std::vector<TokenStream>& inputs) -> std::string {
    std::string out;
    for (const TokenStream& input : inputs) {
        append_fingerprint(value_of(derive_error(input)).tokens, out);
        out += '\n';
    }
    return out;
}

// The items lexed afresh, with span ids from source maps of their own. Each
// thread expands tokens of its own, as each call of the C ABI does: tokens
// and the nodes they share belong to one thread.
auto lex_items() -> std::vector<TokenStream> {
    std::vector<TokenStream> inputs;
    for (const std::string_view source : kItems) {
        SourceMap map(source);
        auto tokens = lex(source, &map);
        EXPECT_TRUE(tokens.ok());
        inputs.push_back(tokens.ok() ? tokens.value() : TokenStream());
    }
    return inputs;
}

TEST(Determinism, ConcurrentExpansionsGiveIdenticalOutput) {
    const std::string expected = expand_all(lex_items());
    ASSERT_NE(expected.find("compile_error"), std::string::npos);

    constexpr int kThreads = 8;
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 20; ++round) {
                results[i] = expand_all(lex_items());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& result : results) {
        EXPECT_EQ(result, expected);
    }
}

}  // namespace
}  // namespace causeway
