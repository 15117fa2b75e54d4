// causeway-expand [OPTIONS] FILE...  |  causeway-expand [OPTIONS] --crate ROOT...
//
// Runs the derive on every item of the inputs that derives `Error` and
// prints the generated code; compile errors also go to stderr as
// diagnostics. Exit status: 0 when every item expanded, 1 when some item was
// refused, 2 for usage errors, unreadable inputs, source that does not lex
// and memory that runs out. `options.cpp` holds the usage text.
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
#include <new>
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
#include "tree_lexer.h"

namespace causeway::tool {

namespace {

constexpr int kClean = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

constexpr std::string_view kOutOfMemory =
    "out of memory: the inputs need more than this process may allocate";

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

// Prints the message that ends a run. The memory that ran out is free again
// once the run has unwound, but should the message not fit either, it goes
// out plain.
void report_failure(std::string_view message, std::string_view detail, const Palette& palette) {
    std::cout.flush();
    try {
        std::cerr << render_message(Level::Error, std::string(message) + std::string(detail),
                                    palette);
    } catch (const std::bad_alloc&) {
        std::cerr << "error: " << message << detail << "\n";
    }
}

// Whether `--item` chose `item`: by its name or its module path, with or
// without a leading `crate::`.
auto chosen_by(std::string_view choice, const ModuleItem& item) -> bool {
    constexpr std::string_view kCrate = "crate::";
    if (choice.starts_with(kCrate)) {
        choice.remove_prefix(kCrate.size());
    }
    return choice == item.name || choice == item.path;
}

// Prints the diagnostic of an error that the derive refused an item with.
void report_refusal(const Error& error, const SourceFile& file, const SourceMap& map,
                    const DeriveItem& item, const Palette& palette) {
    const SourceMap::Range start = resolve(map, error.start, item);
    const SourceMap::Range end = resolve(map, error.end, item);
    std::cerr << render_diagnostic(
        Diagnostic{
            .level = Level::Error,
            .message = std::string(error.message),
            .file = file,
            .range = {.begin = start.begin, .end = end.end >= start.begin ? end.end : start.end},
            .help = {},
        },
        palette);
}

// Expands one item; prints the code to stdout and its errors to stderr. The
// item's tokens, lexed again here, go when it is printed.
auto expand(const ModuleItem& placed, bool header, const Palette& palette) -> int {
    const SourceFile& file = placed.file;
    SourceMap map(file.text());
    const auto item = lex_item(placed, map);
    if (!item.ok()) {
        std::cerr << render_diagnostic(lex_error_diagnostic(file, item.error()), palette);
        return kUsage;
    }
    if (header) {
        std::cout << "// " << file.name() << ": " << placed.path << "\n";
    }
    auto expanded = derive_error(item.value().tokens);
    if (!expanded.ok()) {
        // An engine bug: report it at the derive and go on with the others.
        std::cerr << render_diagnostic(
            Diagnostic{
                .level = Level::Error,
                .message = "internal error in the derive: " + std::string(expanded.error().message),
                .file = file,
                .range = resolve(map, Span::call_site(), item.value()),
                .help = {},
            },
            palette);
        return kRefused;
    }
    const Expansion& expansion = expanded.value();
    std::cout << pretty_print(expansion.tokens) << "\n";
    if (expansion.error) {
        report_refusal(*expansion.error, file, map, item.value(), palette);
    }
    return expansion.refused ? kRefused : kClean;
}

// Prints the tokens of every file that lexes, lexing each again a few trees
// at a time.
void print_tokens(const ModuleTree& tree, bool headers) {
    for (const ModuleFile& file : tree.files) {
        if (!file.lexes) {
            continue;
        }
        if (headers) {
            std::cout << "// " << file.source->name() << "\n";
        }
        TreeLexer lexer(file.source->text(), nullptr);
        StreamPrinter printer;
        while (true) {
            auto trees = lexer.next();
            if (!trees.ok() || trees.value().empty()) {
                break;
            }
            printer.push(trees.value());
            std::cout << printer.take();
        }
        std::cout << printer.finish();
    }
}

// Reads every input and walks its modules, printing what the walk reports.
auto load_inputs(const Options& options, ModuleTree& tree, const Palette& palette) -> int {
    int status = kClean;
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
    return status;
}

// Expands the items that `--item` chose, or all of them.
auto expand_chosen(const Options& options, const ModuleTree& tree, bool headers,
                   const Palette& palette) -> int {
    int status = kClean;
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
            status = std::max(status, expand(item, headers, palette));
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

// Reads and walks every input first, so that the walk's diagnostics come
// before any item's, then prints item by item.
auto run_inputs(const Options& options, const Palette& palette) -> int {
    ModuleTree tree;
    const int status = load_inputs(options, tree, palette);
    const bool headers = options.crate || options.inputs.size() > 1;
    if (options.tokens) {
        print_tokens(tree, headers);
        return status;
    }
    return std::max(status, expand_chosen(options, tree, headers, palette));
}

// Runs the inputs; memory that runs out, wherever it does, ends the run
// with one message, as does a broken invariant of the tool.
auto run(const Options& options, const Palette& palette) -> int {
    try {
        return run_inputs(options, palette);
    } catch (const std::bad_alloc&) {
        report_failure(kOutOfMemory, "", palette);
    } catch (const std::exception& fault) {
        report_failure("internal error in causeway-expand: ", fault.what(), palette);
    }
    return kUsage;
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
