// causeway-expand [--no-provide] FILE
//
// Runs the derive on every item of FILE that derives `Error` and prints the
// generated code; compile errors also go to stderr as diagnostics. Exit
// status: 0 when every item expanded, 1 when some item was refused, 2 for
// usage errors, unreadable files and source that does not lex.
//
// `causeway-expand --tokens FILE` prints FILE's tokens in the same layout,
// which lets tests compare two texts token by token.

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "derive/lib.h"
#include "diagnostic.h"
#include "items.h"
#include "lex/lexer.h"
#include "lex/source_map.h"
#include "print.h"

namespace causeway::tool {

namespace {

constexpr int kClean = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

constexpr std::string_view kUsageText = "usage: causeway-expand [--no-provide] FILE\n";

struct Options {
    bool provide = true;
    bool tokens_only = false;
    std::string file;
};

auto parse_args(int argc, char** argv) -> std::optional<Options> {
    Options options;
    bool have_file = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--no-provide") {
            options.provide = false;
        } else if (arg == "--tokens") {
            options.tokens_only = true;
        } else if (arg.starts_with("-") && arg != "-") {
            return std::nullopt;
        } else if (have_file) {
            return std::nullopt;
        } else {
            options.file = std::string(arg);
            have_file = true;
        }
    }
    if (!have_file) {
        return std::nullopt;
    }
    return options;
}

auto read_file(const std::string& path) -> std::optional<std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

// The source range of a span, or of the item's call site for span 0.
auto resolve(const SourceMap& map, Span span, const DeriveItem& item) -> SourceMap::Range {
    if (const auto range = map.range(span)) {
        return *range;
    }
    const auto begin = map.range(item.call_site_begin);
    const auto end = map.range(item.call_site_end);
    if (begin && end) {
        return SourceMap::Range{.begin = begin->begin, .end = end->end};
    }
    return SourceMap::Range{.begin = 0, .end = 0};
}

auto run(const Options& options) -> int {
    const auto source = read_file(options.file);
    if (!source) {
        std::cerr << "error: couldn't read " << options.file << ": " << std::strerror(errno)
                  << "\n";
        return kUsage;
    }
    SourceMap map(*source);
    auto lexed = lex(*source, &map);
    if (!lexed.ok()) {
        const LexError& error = lexed.error();
        std::cerr << render_diagnostic(error.message, options.file, map,
                                       SourceMap::Range{.begin = error.offset, .end = error.offset + 1});
        return kUsage;
    }
    if (options.tokens_only) {
        std::cout << pretty_print(lexed.value());
        return kClean;
    }

    int status = kClean;
    for (const DeriveItem& item : find_derive_items(lexed.value())) {
        Expansion expansion;
        try {
            expansion = derive_error(item.tokens, DeriveOptions{.provide = options.provide});
        } catch (const std::exception& fault) {
            // An engine bug: report it at the derive and go on with the file.
            const SourceMap::Range at = resolve(map, Span::call_site(), item);
            std::cerr << render_diagnostic(
                std::string("internal error in the derive: ") + fault.what(), options.file, map,
                at);
            status = kRefused;
            continue;
        }
        std::cout << pretty_print(expansion.tokens) << "\n";
        for (const CompileError& error : find_compile_errors(expansion.tokens)) {
            const SourceMap::Range start = resolve(map, error.start, item);
            const SourceMap::Range end = resolve(map, error.end, item);
            const SourceMap::Range range{
                .begin = start.begin,
                .end = end.end >= start.begin ? end.end : start.end,
            };
            std::cerr << render_diagnostic(error.message, options.file, map, range);
        }
        if (expansion.refused) {
            status = kRefused;
        }
    }
    return status;
}

}  // namespace

}  // namespace causeway::tool

auto main(int argc, char** argv) -> int {
    const auto options = causeway::tool::parse_args(argc, argv);
    if (!options) {
        std::cerr << causeway::tool::kUsageText;
        return causeway::tool::kUsage;
    }
    return causeway::tool::run(*options);
}
