// The engine alone, per item: derive_error on pre-lexed tokens, and the C ABI
// round trip (records in, TokenStream, derive, records out) that the bridge
// pays for, so the cost of the conversion shows beside the engine's.
//
//   engine_bench [benchmark flags]   the benchmarks, then the size-growth table
//   engine_bench --growth            the size-growth table alone
//   engine_bench --once CASE [--capi] [--repeat K]
//                                    K expansions of one case and nothing else,
//                                    for callgrind (bench/callgrind.sh)
//   engine_bench --file FILE         every deriving item of a Rust file, as
//                                    causeway-expand finds them: the engine's
//                                    share of a whole crate's expansion
//
// Cases: enum10 (a 10-variant enum), generic (a generic struct), enum200,
// enum1000, enum10000, struct100, struct1000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capi/records.h"
#include "causeway/engine.h"
#include "derive/lib.h"
#include "lex/lexer.h"
#include "lex/source_map.h"
#include "tools/causeway-expand/items.h"

namespace causeway::bench {
namespace {

// A realistic enum of ten variants: field and positional placeholders, a
// format spec, a dot-shorthand argument, sources, `#[from]`, transparent.
constexpr std::string_view kEnum10 = R"rust(
/// Errors from loading the configuration.
pub enum ConfigError {
    #[error("config file {path:?} not found")]
    NotFound { path: std::path::PathBuf },
    #[error("cannot read {path:?}")]
    Read {
        path: std::path::PathBuf,
        #[source]
        cause: std::io::Error,
    },
    #[error("invalid value `{value}` for key `{key}` on line {line}")]
    InvalidValue { key: String, value: String, line: usize },
    #[error("unknown key `{0}`")]
    UnknownKey(String),
    #[error("bad mode {mode:#o}")]
    BadMode { mode: u32 },
    #[error("cannot parse an integer")]
    Parse(#[from] std::num::ParseIntError),
    #[error("cannot parse a float: {0}")]
    Float(#[from] std::num::ParseFloatError),
    #[error(transparent)]
    Utf8(#[from] std::str::Utf8Error),
    #[error("limit {limit} exceeded by {}", .used - .limit)]
    Limit { used: u64, limit: u64 },
    #[error("configuration is empty")]
    Empty,
}
)rust";

// A generic struct: a lifetime, an inline bound, a where clause, a generic
// source and a generic field in the format string.
constexpr std::string_view kGeneric = R"rust(
/// A value that failed validation, with the error that says why.
#[error("{context}: invalid value {value:?}")]
pub struct Invalid<'a, T: std::fmt::Debug, E>
where
    E: std::error::Error + 'static,
{
    pub context: &'a str,
    pub value: T,
    #[source]
    pub source: E,
}
)rust";

// An enum of `count` variants cycling through four shapes: unit, named
// fields in the message, a positional field, and a named source.
auto make_enum(int count) -> std::string {
    std::string out = "pub enum Big {\n";
    for (int index = 0; index < count; ++index) {
        const std::string name = "V" + std::to_string(index);
        switch (index % 4) {
            case 0:
                out += "    #[error(\"variant " + name + " failed\")]\n    " + name + ",\n";
                break;
            case 1:
                out += "    #[error(\"cannot open {path:?} ({code:#x})\")]\n    " + name +
                       " { path: std::path::PathBuf, code: u32 },\n";
                break;
            case 2:
                out += "    #[error(\"unknown key `{0}`\")]\n    " + name + "(String),\n";
                break;
            default:
                out += "    #[error(\"read failed on line {line}\")]\n    " + name +
                       " { line: usize, #[source] cause: std::io::Error },\n";
                break;
        }
    }
    out += "}\n";
    return out;
}

// A struct of `count` data fields, every one named in the message, and a
// source.
auto make_struct(int count) -> std::string {
    std::string message;
    std::string fields;
    for (int index = 0; index < count; ++index) {
        const std::string name = "f" + std::to_string(index);
        message += (index == 0 ? "{" : " {") + name + "}";
        fields += "    pub " + name + ": u32,\n";
    }
    return "#[error(\"" + message + "\")]\npub struct Wide {\n" + fields +
           "    #[source]\n    pub cause: std::io::Error,\n}\n";
}

auto case_source(std::string_view name) -> std::optional<std::string> {
    if (name == "enum10") {
        return std::string(kEnum10);
    }
    if (name == "generic") {
        return std::string(kGeneric);
    }
    const std::map<std::string_view, int> enums{
        {"enum200", 200}, {"enum1000", 1000}, {"enum10000", 10000}};
    if (const auto found = enums.find(name); found != enums.end()) {
        return make_enum(found->second);
    }
    const std::map<std::string_view, int> structs{{"struct100", 100}, {"struct1000", 1000}};
    if (const auto found = structs.find(name); found != structs.end()) {
        return make_struct(found->second);
    }
    return std::nullopt;
}

// Tokens as C ABI records; a benchmark input always fits.
void flatten(const TokenStream& tokens, cw_output& out) {
    if (!to_output(tokens, out).ok()) {
        std::fprintf(stderr, "engine_bench: tokens do not fit in records\n");
        std::exit(2);
    }
}

// The derive on tokens; an engine failure stops the benchmark.
auto expand_tokens(const TokenStream& tokens) -> Expansion {
    auto expansion = derive_error(tokens);
    if (!expansion.ok()) {
        std::fprintf(stderr, "engine_bench: internal error: %s\n",
                     expansion.error().message.c_str());
        std::exit(2);
    }
    return causeway::move(expansion).value();
}

// One case, lexed as the tool lexes a file (every token gets its own span),
// and flattened once into the C ABI's input records.
class Case {
public:
    explicit Case(std::string source) : source_(std::move(source)), map_(source_) {
        auto lexed = lex(source_, &map_);
        if (!lexed.ok()) {
            std::fprintf(stderr, "engine_bench: case does not lex: %s\n",
                         lexed.error().message.c_str());
            std::exit(2);
        }
        tokens_ = std::move(lexed).value();
        flatten(tokens_, records_);
    }
    ~Case() { cw_free_output(&records_); }
    Case(const Case&) = delete;
    auto operator=(const Case&) -> Case& = delete;

    auto tokens() const -> const TokenStream& { return tokens_; }
    auto input() const -> cw_input {
        return cw_input{
            .tokens = records_.tokens,
            .count = records_.count,
            .pool = records_.pool,
            .pool_len = records_.pool_len,
        };
    }

private:
    std::string source_;
    SourceMap map_;
    TokenStream tokens_;
    cw_output records_{};
};

// Every token of a stream, the contents of groups included.
auto count_tokens(const TokenStream& tokens) -> std::size_t {
    std::size_t count = 0;
    for (const TokenTree& tree : tokens) {
        ++count;
        if (tree.is_group()) {
            count += count_tokens(tree.group().contents());
        }
    }
    return count;
}

auto expand(const Case& item) -> Expansion {
    return expand_tokens(item.tokens());
}

auto expand_capi(const Case& item) -> int {
    const cw_input in = item.input();
    cw_output out{};
    const int status = cw_derive_error(&in, &out);
    benchmark::DoNotOptimize(out.tokens);
    cw_free_output(&out);
    return status;
}

void report_refusal(std::string_view name, const Expansion& expansion) {
    if (expansion.refused) {
        std::fprintf(stderr, "engine_bench: the engine refused case %.*s\n",
                     static_cast<int>(name.size()), name.data());
        std::exit(2);
    }
}

void register_benchmarks(const std::vector<std::pair<std::string, const Case*>>& cases) {
    for (const auto& [name, item] : cases) {
        const Case* const pointer = item;
        const std::size_t in_tokens = count_tokens(pointer->tokens());
        const std::size_t out_tokens = count_tokens(expand(*pointer).tokens);
        const auto label =
            std::to_string(in_tokens) + " tokens in, " + std::to_string(out_tokens) + " out";
        benchmark::RegisterBenchmark(("engine/" + name).c_str(), [pointer,
                                                                  label](benchmark::State& state) {
            for (auto _ : state) {
                Expansion expansion = expand(*pointer);
                benchmark::DoNotOptimize(expansion);
            }
            state.SetLabel(label);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("capi/" + name).c_str(), [pointer](benchmark::State& state) {
            for (auto _ : state) {
                benchmark::DoNotOptimize(expand_capi(*pointer));
            }
        })->Unit(benchmark::kMicrosecond);
        // The two conversions alone: records to tokens on the way in, tokens
        // to records on the way out.
        benchmark::RegisterBenchmark(("capi_in/" + name).c_str(), [pointer](
                                                                      benchmark::State& state) {
            const cw_input in = pointer->input();
            for (auto _ : state) {
                auto records = from_records(in);
                benchmark::DoNotOptimize(records);
            }
        })->Unit(benchmark::kMicrosecond);
        const Expansion expansion = expand(*pointer);
        benchmark::RegisterBenchmark(("capi_out/" + name).c_str(), [tokens = expansion.tokens](
                                                                       benchmark::State& state) {
            for (auto _ : state) {
                cw_output out{};
                flatten(tokens, out);
                benchmark::DoNotOptimize(out.tokens);
                cw_free_output(&out);
            }
        })->Unit(benchmark::kMicrosecond);
    }
}

// The best of a few timed expansions, in microseconds.
auto best_time_us(const Case& item) -> double {
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        Expansion expansion = expand(item);
        benchmark::DoNotOptimize(expansion);
        const auto stop = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(stop - start).count();
        best = run == 0 || us < best ? us : best;
    }
    return best;
}

// Expansion size and time of a large item against one ten times smaller. A
// linear expansion gives ratios near 10 (a little less where a fixed part
// weighs in), an exponent log10(ratio) near 1; the status is 1 when the size
// grows faster than linearly (an exponent above 1.1).
auto run_growth() -> int {
    struct Pair {
        std::string_view small;
        std::string_view large;
    };
    const Pair pairs[] = {
        {.small = "enum1000", .large = "enum10000"},
        {.small = "struct100", .large = "struct1000"},
    };
    std::printf("\nsize growth (expansion tokens, best of 5 times)\n");
    std::printf("%-12s %10s %10s %10s %12s %8s %8s %8s\n", "case", "in", "out", "out/in", "us",
                "size x", "exponent", "time x");
    int status = 0;
    for (const Pair& pair : pairs) {
        double small_out = 0;
        double small_us = 0;
        for (const std::string_view name : {pair.small, pair.large}) {
            const Case item(*case_source(name));
            const Expansion expansion = expand(item);
            report_refusal(name, expansion);
            const auto in = static_cast<double>(count_tokens(item.tokens()));
            const auto out = static_cast<double>(count_tokens(expansion.tokens));
            const double us = best_time_us(item);
            const int width = static_cast<int>(name.size());
            if (name == pair.small) {
                small_out = out;
                small_us = us;
                std::printf("%-12.*s %10.0f %10.0f %10.2f %12.1f\n", width, name.data(), in, out,
                            out / in, us);
                continue;
            }
            const double size_ratio = out / small_out;
            const double exponent = std::log10(size_ratio);
            std::printf("%-12.*s %10.0f %10.0f %10.2f %12.1f %8.2f %8.2f %8.2f\n", width,
                        name.data(), in, out, out / in, us, size_ratio, exponent, us / small_us);
            if (exponent > 1.1) {
                status = 1;
            }
        }
    }
    return status;
}

// K expansions of one case, for instruction counting.
auto run_once(std::string_view name, bool capi, int repeat) -> int {
    const auto source = case_source(name);
    if (!source) {
        std::fprintf(stderr, "engine_bench: unknown case %.*s\n", static_cast<int>(name.size()),
                     name.data());
        return 2;
    }
    const Case item(*source);
    for (int run = 0; run < repeat; ++run) {
        if (capi) {
            if (expand_capi(item) != 0) {
                std::fprintf(stderr, "engine_bench: the engine refused the case\n");
                return 1;
            }
            continue;
        }
        Expansion expansion = expand(item);
        report_refusal(name, expansion);
        benchmark::DoNotOptimize(expansion);
    }
    return 0;
}

// The engine over every deriving item of a file, best of three passes, both
// through derive_error and through the C ABI.
auto run_file(const char* path) -> int {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        std::fprintf(stderr, "engine_bench: cannot read %s\n", path);
        return 2;
    }
    const std::string source{std::istreambuf_iterator<char>(stream),
                             std::istreambuf_iterator<char>()};
    SourceMap map(source);
    auto lexed = lex(source, &map);
    if (!lexed.ok()) {
        std::fprintf(stderr, "engine_bench: %s does not lex\n", path);
        return 2;
    }
    const std::vector<tool::DeriveItem> items = tool::find_derive_items(lexed.value());
    std::vector<cw_output> records(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        flatten(items[index].tokens, records[index]);
    }
    double engine_ms = 0;
    double capi_ms = 0;
    std::size_t refused = 0;
    for (int pass = 0; pass < 3; ++pass) {
        auto start = std::chrono::steady_clock::now();
        for (const tool::DeriveItem& item : items) {
            const Expansion expansion = expand_tokens(item.tokens);
            refused += expansion.refused ? 1 : 0;
        }
        const double engine =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        start = std::chrono::steady_clock::now();
        for (const cw_output& record : records) {
            const cw_input in{.tokens = record.tokens,
                              .count = record.count,
                              .pool = record.pool,
                              .pool_len = record.pool_len};
            cw_output out{};
            cw_derive_error(&in, &out);
            cw_free_output(&out);
        }
        const double capi =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        engine_ms = pass == 0 || engine < engine_ms ? engine : engine_ms;
        capi_ms = pass == 0 || capi < capi_ms ? capi : capi_ms;
    }
    for (cw_output& record : records) {
        cw_free_output(&record);
    }
    const auto count = static_cast<double>(items.size());
    std::printf(
        "%zu items (%zu refused): engine %.1f ms (%.1f us/item), C ABI %.1f ms "
        "(%.1f us/item), conversion %.1f%%\n",
        items.size(), refused / 3, engine_ms, 1000 * engine_ms / count, capi_ms,
        1000 * capi_ms / count, 100 * (capi_ms - engine_ms) / capi_ms);
    return refused == 0 ? 0 : 1;
}

auto run(int argc, char** argv) -> int {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t index = 0; index < args.size(); ++index) {
        if (args[index] == "--growth") {
            return run_growth();
        }
        if (args[index] == "--file" && index + 1 < args.size()) {
            return run_file(argv[index + 2]);
        }
        if (args[index] != "--once" || index + 1 >= args.size()) {
            continue;
        }
        bool capi = false;
        int repeat = 1;
        for (std::size_t rest = index + 2; rest < args.size(); ++rest) {
            if (args[rest] == "--capi") {
                capi = true;
            } else if (args[rest] == "--repeat" && rest + 1 < args.size()) {
                repeat = std::atoi(std::string(args[++rest]).c_str());
            }
        }
        return run_once(args[index + 1], capi, repeat);
    }

    const Case enum10(*case_source("enum10"));
    const Case generic(*case_source("generic"));
    const Case enum200(*case_source("enum200"));
    for (const auto& [name, item] : {std::pair{"enum10", &enum10}, std::pair{"generic", &generic},
                                     std::pair{"enum200", &enum200}}) {
        report_refusal(name, expand(*item));
    }
    register_benchmarks({{"enum10", &enum10}, {"generic", &generic}, {"enum200", &enum200}});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return run_growth();
}

}  // namespace
}  // namespace causeway::bench

auto main(int argc, char** argv) -> int {
    return causeway::bench::run(argc, argv);
}
