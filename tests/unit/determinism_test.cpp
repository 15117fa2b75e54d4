// The same item always expands to the same tokens, spans included, also when
// several expansions run at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "derive/lib.h"
#include "lex/lexer.h"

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
            out += to_string(tree);
        }
        out += ' ';
    }
}

auto expand_all(const std::vector<TokenStream>& inputs) -> std::string {
    std::string out;
    for (const TokenStream& input : inputs) {
        append_fingerprint(derive_error(input).tokens, out);
        out += '\n';
    }
    return out;
}

TEST(Determinism, ConcurrentExpansionsGiveIdenticalOutput) {
    std::vector<std::string> sources(std::begin(kItems), std::end(kItems));
    std::vector<SourceMap> maps;
    maps.reserve(sources.size());
    std::vector<TokenStream> inputs;
    for (const std::string& source : sources) {
        maps.emplace_back(source);
        auto tokens = lex(source, &maps.back());
        ASSERT_TRUE(tokens.ok());
        inputs.push_back(tokens.value());
    }
    const std::string expected = expand_all(inputs);
    ASSERT_NE(expected.find("compile_error"), std::string::npos);

    constexpr int kThreads = 8;
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 20; ++round) {
                results[i] = expand_all(inputs);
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
