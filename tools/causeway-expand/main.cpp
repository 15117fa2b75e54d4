// causeway-expand [OPTIONS] FILE...  |  causeway-expand [OPTIONS] --crate ROOT...
//
// Runs the derive on every item of the inputs that derives `Error` and
// prints the generated code; compile errors also go to stderr as
// diagnostics. Exit status: 0 when every item expanded, 1 when some item was
// refused, 2 for usage errors, unreadable inputs and source that does not
// lex. `options.cpp` holds the usage text.
//
// One FILE prints the expansions alone. Several inputs, or `--crate`, put a
// header before each expansion: `// FILE: module::path::Name`.
//
// `causeway-expand --tokens FILE` prints FILE's tokens in the same layout,
// which lets tests compare two texts token by token.

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour.h"
#include "derive/lib.h"
#include "diagnostic.h"
#include "input.h"
#include "items.h"
#include "modules.h"
#include "options.h"
#include "print.h"
#include "terminal.h"

namespace causeway::tool {

namespace {

constexpr int kClean = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

// A crate root or a single file, read.
struct Root {
    std::unique_ptr<SourceFile> source;
    // None for stdin.
    std::optional<std::filesystem::path> path;
};

// The root file of a package directory, as cargo finds it.
auto package_root(const std::filesystem::path& dir) -> std::optional<std::filesystem::path> {
    for (const char* candidate : {"src/lib.rs", "src/main.rs"}) {
        const std::filesystem::path path = dir / candidate;
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            return path;
        }
    }
    return std::nullopt;
}

auto read_root(const std::string& input, bool crate) -> Expected<Root, std::string> {
    if (input == "-") {
        auto text = read_stdin();
        if (!text.ok()) {
            return "couldn't read stdin: " + text.error().reason;
        }
        return Root{.source = std::make_unique<SourceFile>("<stdin>", std::move(text).value()),
                    .path = std::nullopt};
    }
    std::filesystem::path path = input;
    std::error_code error;
    if (crate && std::filesystem::is_directory(path, error)) {
        const auto root = package_root(path);
        if (!root) {
            return "couldn't find a crate root in " + input +
                   ": neither src/lib.rs nor src/main.rs exists there";
        }
        path = *root;
    }
    auto text = read_file(path);
    if (!text.ok()) {
        return "couldn't read " + path.string() + ": " + text.error().reason;
    }
    return Root{.source = std::make_unique<SourceFile>(path.string(), std::move(text).value()),
                .path = path};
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

// Whether `--item` chose `item`: by its name or its module path, with or
// without a leading `crate::`.
auto chosen_by(std::string_view choice, const ModuleItem& item) -> bool {
    constexpr std::string_view kCrate = "crate::";
    if (choice.starts_with(kCrate)) {
        choice.remove_prefix(kCrate.size());
    }
    return choice == item.item.name || choice == item.path;
}

// Expands one item; prints the code to stdout and its errors to stderr.
auto expand(const ModuleItem& placed, const Options& options, bool header, const Palette& palette)
    -> int {
    const SourceFile& file = placed.file;
    const DeriveItem& item = placed.item;
    if (header) {
        std::cout << "// " << file.name() << ": " << placed.path << "\n";
    }
    // An engine bug, or no memory left for the expansion: reported at the
    // derive, and the other items go on.
    const auto internal_error = [&](std::string_view what) {
        std::cerr << render_diagnostic(
            Diagnostic{
                .level = Level::Error,
                .message = "internal error in the derive: " + std::string(what),
                .file = file,
                .range = resolve(file.map(), Span::call_site(), item),
                .help = {},
            },
            palette);
        return kRefused;
    };
    Expansion expansion;
    try {
        auto expanded = derive_error(item.tokens, DeriveOptions{.provide = options.provide});
        if (!expanded.ok()) {
            return internal_error(std::string_view(expanded.error().message));
        }
        expansion = causeway::move(expanded).value();
    } catch (const OutOfMemory&) {
        return internal_error("out of memory");
    }
    std::cout << pretty_print(expansion.tokens) << "\n";
    for (const CompileError& error : find_compile_errors(expansion.tokens)) {
        const SourceMap::Range start = resolve(file.map(), error.start, item);
        const SourceMap::Range end = resolve(file.map(), error.end, item);
        std::cerr << render_diagnostic(
            Diagnostic{
                .level = Level::Error,
                .message = error.message,
                .file = file,
                .range = {.begin = start.begin,
                          .end = end.end >= start.begin ? end.end : start.end},
                .help = {},
            },
            palette);
    }
    return expansion.refused ? kRefused : kClean;
}

auto run(const Options& options, const Palette& palette) -> int {
    int status = kClean;
    ModuleTree tree;
    for (const std::string& input : options.inputs) {
        auto root = read_root(input, options.crate);
        if (!root.ok()) {
            std::cerr << render_message(Level::Error, root.error(), palette);
            status = kUsage;
            continue;
        }
        const std::size_t reported = tree.diagnostics.size();
        load_modules(tree, std::move(root.value().source), root.value().path,
                     options.crate ? Follow::FileModules : Follow::InlineOnly);
        for (std::size_t i = reported; i < tree.diagnostics.size(); ++i) {
            std::cerr << render_diagnostic(tree.diagnostics[i], palette);
            if (tree.diagnostics[i].level == Level::Error) {
                status = kUsage;
            }
        }
    }

    const bool headers = options.crate || options.inputs.size() > 1;
    if (options.tokens) {
        for (const ModuleFile& file : tree.files) {
            if (!file.tokens) {
                continue;
            }
            if (headers) {
                std::cout << "// " << file.source->name() << "\n";
            }
            std::cout << pretty_print(*file.tokens);
        }
        return status;
    }

    std::vector<bool> choice_used(options.items.size(), false);
    for (const ModuleItem& item : tree.items) {
        bool chosen = options.items.empty();
        for (std::size_t i = 0; i < options.items.size(); ++i) {
            if (chosen_by(options.items[i], item)) {
                choice_used[i] = true;
                chosen = true;
            }
        }
        if (chosen) {
            status = std::max(status, expand(item, options, headers, palette));
        }
    }
    for (std::size_t i = 0; i < options.items.size(); ++i) {
        if (!choice_used[i]) {
            std::cerr << render_message(Level::Error, "no item matches `" + options.items[i] + "`",
                                        palette);
            status = kUsage;
        }
    }
    return status;
}

}  // namespace

}  // namespace causeway::tool

auto main(int argc, char** argv) -> int {
    using namespace causeway::tool;
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const auto command = parse_args(args);
    if (!command.ok()) {
        std::cerr << "error: " << command.error().message << "\n\n" << usage_text();
        return kUsage;
    }
    switch (command.value().action) {
        case Action::Help:
            std::cout << usage_text();
            return kClean;
        case Action::Version:
            std::cout << version_text();
            return kClean;
        case Action::Run:
            break;
    }
    const Options& options = command.value().options;
    const char* no_color = std::getenv("NO_COLOR");
    const Palette palette(use_colour(
        options.colour, no_color ? std::optional<std::string_view>(no_color) : std::nullopt,
        stderr_is_terminal()));
    return run(options, palette);
}
