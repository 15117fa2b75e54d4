/*
 * Turns the command-line arguments into a `Command`, or a `UsageError` with the message to show,
 * and holds the help and version texts. `parse_args` goes through the arguments once, left to
 * right: inputs are taken first, then `--`, help and version, then flags from a table, and last
 * the options with a value. These steps share the index of the current argument, which moves on
 * when a value stands in an argument of its own. Rules that span several options are checked only
 * after the loop, so the order of options does not affect them.
 */
#include "options.h"

#include <optional>
#include <utility>

namespace causeway::tool {

namespace {

constexpr std::string_view kUsage =
    R"(usage: causeway-expand [OPTIONS] FILE...
       causeway-expand [OPTIONS] --crate ROOT...

Prints the code that `#[derive(Error)]` generates for every item deriving
`Error` in the inputs, and its compile errors as diagnostics on stderr. A FILE
of `-` reads stdin.

options:
  --crate         read each input as a crate root (a file, or a package
                  directory holding src/lib.rs or src/main.rs) and follow its
                  `mod` declarations to their files; a header names the file
                  and module path of each item
  --item NAME     print only the items named NAME or at the module path NAME
                  (`ConfigError`, `config::error::ConfigError`); repeatable
  --tokens        print the inputs' tokens instead of expanding them
  --color WHEN    colour diagnostics: `auto` (when stderr is a terminal and
                  NO_COLOR is not set; the default), `always` or `never`
  -h, --help      print this help
  -V, --version   print the version

exit status: 0 when every item expanded, 1 when some item was refused, 2 for
usage errors, unreadable inputs, source that does not lex and memory that
runs out
)";

// `CAUSEWAY_VERSION` must be a macro that expands to a string literal, since the three pieces are
// joined at compile time.
constexpr std::string_view kVersion = "causeway-expand " CAUSEWAY_VERSION "\n";

// The value of `--name VALUE` or `--name=VALUE` when `args[at]` is that
// option; `at` moves past a separate value.
auto option_value(std::span<const std::string_view> args, std::size_t& at, std::string_view name)
    -> std::optional<Expected<std::string_view, UsageError>> {
    const std::string_view arg = args[at];
    // The `=` must come right after the name, so `--items` is not taken for `--item`. For
    // `--item=Foo` the name has 6 characters, `arg[6]` is `=` and the value starts at 7; `--item=`
    // gives an empty value, not an error.
    if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
        return Expected<std::string_view, UsageError>(arg.substr(name.size() + 1));
    }
    if (arg != name) {
        return std::nullopt;
    }
    if (at + 1 >= args.size()) {
        return Expected<std::string_view, UsageError>(
            UsageError{.message = "`" + std::string(name) + "` needs a value"});
    }
    // The next argument is the value whatever it looks like: `--item --crate` asks for an item
    // named `--crate`.
    ++at;
    return Expected<std::string_view, UsageError>(args[at]);
}

// The options without a value: each sets one field.
struct Flag {
    std::string_view name;
    // A pointer to member, so a new flag needs only a `bool` in `Options` and a row in `kFlags`.
    bool Options::*field;
    bool value;
};

constexpr Flag kFlags[] = {
    {.name = "--tokens", .field = &Options::tokens, .value = true},
    {.name = "--crate", .field = &Options::crate, .value = true},
};

// Sets the flag that `arg` names; false when it names none.
auto set_flag(std::string_view arg, Options& options) -> bool {
    for (const Flag& flag : kFlags) {
        if (arg == flag.name) {
            options.*flag.field = flag.value;
            return true;
        }
    }
    return false;
}

// Sets the option with a value that `args[at]` names (`at` moves past a
// separate value); false when it names none.
auto set_valued_option(std::span<const std::string_view> args, std::size_t& at, Options& options)
    -> Expected<bool, UsageError> {
    if (auto item = option_value(args, at, "--item")) {
        TRY_ASSIGN(const std::string_view name, std::move(*item));
        // Names add up over repeated options, whereas a repeated `--color` keeps the last choice.
        options.items.emplace_back(name);
        return true;
    }
    if (auto colour = option_value(args, at, "--color")) {
        TRY_ASSIGN(const std::string_view when, std::move(*colour));
        const auto choice = parse_colour_choice(when);
        if (!choice) {
            return UsageError{.message = "`--color` takes `auto`, `always` or `never`, not `" +
                                         std::string(when) + "`"};
        }
        options.colour = *choice;
        return true;
    }
    return false;
}

// The options that cannot stand together, or without an input.
auto check_options(const Options& options) -> Expected<Unit, UsageError> {
    if (options.inputs.empty()) {
        return UsageError{.message = "no input given"};
    }
    if (options.tokens && !options.items.empty()) {
        return UsageError{.message = "`--item` chooses items to expand, which `--tokens` does not"};
    }
    return Unit{};
}

}  // namespace

auto parse_args(std::span<const std::string_view> args) -> Expected<Command, UsageError> {
    Command command;
    Options& options = command.options;
    bool only_inputs = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone `-` is tested by itself because it also starts with `-`. An empty argument counts
        // as an input, as does everything after `--`, even a second `--`.
        if (only_inputs || arg == "-" || !arg.starts_with("-")) {
            options.inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            only_inputs = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            // Returns at once with fresh options, so help needs no input and later arguments go
            // unread; an error in an earlier argument still wins.
            return Command{.action = Action::Help, .options = {}};
        }
        if (arg == "-V" || arg == "--version") {
            return Command{.action = Action::Version, .options = {}};
        }
        if (set_flag(arg, options)) {
            continue;
        }
        // May advance `i` to a separate value, which the loop's `++i` then steps over: with
        // `--item Foo a.rs`, `i` goes from 0 to 1 here and the loop resumes at 2.
        TRY_ASSIGN(const bool known, set_valued_option(args, i, options));
        if (!known) {
            return UsageError{.message = "unknown option `" + std::string(arg) + "`"};
        }
    }
    TRY(check_options(options));
    return command;
}

auto usage_text() -> std::string_view {
    return kUsage;
}

auto version_text() -> std::string_view {
    return kVersion;
}

}  // namespace causeway::tool
