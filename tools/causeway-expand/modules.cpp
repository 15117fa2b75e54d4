#include "modules.h"

#include <deque>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "lex/literal.h"
#include "tree_lexer.h"

namespace causeway::tool {

namespace {

namespace fs = std::filesystem;

// A file may be the module of many declarations (`#[path]` to one file from
// several places), so a few files can make a tree of modules that grows
// exponentially with its depth. The walk stops far beyond any real crate.
constexpr std::size_t kMaxModuleFiles = 10000;

// Where the files of a module's children are looked up: rustc's directory of
// the module, and for a file `foo.rs` that is neither a crate root nor a
// `mod.rs`, the `foo` that its children's paths start with.
struct ModuleDir {
    fs::path dir;
    std::optional<std::string> relative;

    // The directory that `mod name;` and `mod name { }` start from.
    auto children_dir() const -> fs::path { return relative ? dir / *relative : dir; }
};

// `[#[attr]]* [pub [(..)]] mod NAME ;` or `... mod NAME { BODY }`.
struct ModDecl {
    // The tokens [begin, end) of the whole declaration, attributes included.
    std::size_t begin;
    std::size_t end;
    // The name without `r#`, as the file name spells it.
    std::string name;
    // The value of `#[path = "..."]`.
    std::optional<std::string> path;
    // The body of an inline module; none for `mod name;`.
    const TokenStream* body;
    // From `mod` through `;` or the body: where diagnostics point.
    Span first;
    Span last;
};

auto is_outer_attribute_at(const TokenStream& tokens, std::size_t hash) -> bool {
    return hash + 1 < tokens.size() && tokens[hash].is_punct('#') && tokens[hash + 1].is_group() &&
           tokens[hash + 1].group().delimiter == Delimiter::Bracket;
}

// The string of a `path = "..."` attribute body.
auto path_attribute(const TokenStream& body) -> std::optional<std::string> {
    if (body.size() != 3 || !body[0].is_ident("path") || !body[1].is_punct('=') ||
        !body[2].is_literal()) {
        return std::nullopt;
    }
    const causeway::Option<causeway::String> value = string_value(body[2].literal().text);
    if (!value) {
        return std::nullopt;
    }
    return std::string(*value);
}

// The module declaration whose `mod` keyword is `tokens[at]`, if it is one.
auto mod_decl_at(const TokenStream& tokens, std::size_t at) -> std::optional<ModDecl> {
    if (!tokens[at].is_ident("mod") || at + 2 >= tokens.size() || !tokens[at + 1].is_ident()) {
        return std::nullopt;
    }
    const TokenTree& after = tokens[at + 2];
    const bool is_file = after.is_punct(';');
    const bool is_inline = after.is_group() && after.group().delimiter == Delimiter::Brace;
    if (!is_file && !is_inline) {
        return std::nullopt;
    }
    // Step back over the visibility and the outer attributes.
    std::size_t begin = at;
    if (begin >= 2 && tokens[begin - 1].is_group() &&
        tokens[begin - 1].group().delimiter == Delimiter::Parenthesis &&
        tokens[begin - 2].is_ident("pub")) {
        begin -= 2;
    } else if (begin >= 1 && tokens[begin - 1].is_ident("pub")) {
        begin -= 1;
    }
    std::optional<std::string> path;
    while (begin >= 2 && is_outer_attribute_at(tokens, begin - 2)) {
        begin -= 2;
        if (auto value = path_attribute(tokens[begin + 1].group().contents())) {
            path = std::move(value);
        }
    }
    return ModDecl{
        .begin = begin,
        .end = at + 3,
        .name = std::string(tokens[at + 1].ident().unraw()),
        .path = std::move(path),
        .body = is_inline ? &after.group().contents() : nullptr,
        .first = tokens[at].span(),
        .last = after.span(),
    };
}

auto join_path(const std::string& module, std::string_view name) -> std::string {
    if (module.empty()) {
        return std::string(name);
    }
    return module + "::" + std::string(name);
}

// Tokens [begin, end) of `tokens`.
auto slice(const TokenStream& tokens, std::size_t begin, std::size_t end) -> TokenStream {
    TokenStream out;
    for (std::size_t i = begin; i < end; ++i) {
        out.push_back(tokens[i]);
    }
    return out;
}

auto file_exists(const fs::path& path) -> bool {
    std::error_code error;
    return fs::exists(path, error);
}

// A file on the chain of modules being walked, for finding cycles.
struct ChainLink {
    fs::path identity;
    std::string name;
};

// The same file however it was named, so that `#[path]` cycles are found.
auto identity_of(const fs::path& path) -> fs::path {
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    if (error) {
        return fs::absolute(path, error).lexically_normal();
    }
    return canonical;
}

// Whether a top-level tree ends a run of trees that the walk reads in one
// piece: a `;` or a brace group ends one, except inside the header of a
// `struct`, `enum` or `union` (from its name to its body or `;`), whose
// angle brackets may hold either (`<const N: usize = { 3 }>`). The item
// scan ends an item at the first `;` or brace group outside its angle
// brackets, counted by the same AngleDepth, and a module declaration ends at
// its `;` or body, so neither spans two runs: the walk finds run by run what
// it would find in the whole file. A header where no item is only makes a run longer.
class RunBoundary {
public:
    auto ends_run(const TokenTree& tree) -> bool {
        const bool after_keyword = after_item_keyword_;
        after_item_keyword_ = is_item_keyword(tree);
        if (!in_header_) {
            in_header_ = after_keyword && tree.is_ident();
            angles_ = AngleDepth();
            return ends_item(tree);
        }
        if (angles_.outside(tree) && ends_item(tree)) {
            in_header_ = false;
            return true;
        }
        return false;
    }

private:
    bool after_item_keyword_ = false;
    bool in_header_ = false;
    AngleDepth angles_;
};

// Some top-level trees of a file, with the map of their spans.
struct Run {
    TokenStream tokens;
    SourceMap map;
};

// A file's top-level trees, run by run, so that each run's tokens and spans
// can go once it is walked.
class Runs {
public:
    explicit Runs(std::string_view text) : text_(text) {}

    // The next run; an empty one at the end of the file.
    auto next() -> Expected<Run, LexError> {
        Run run{.tokens = {}, .map = SourceMap(text_)};
        while (true) {
            TRY_ASSIGN(LexedTrees step, lex_next(text_, offset_, &run.map));
            offset_ = step.end;
            bool ends = step.trees.empty();
            for (const TokenTree& tree : step.trees) {
                ends = boundary_.ends_run(tree);
            }
            run.tokens.extend(std::move(step.trees));
            if (ends) {
                return run;
            }
        }
    }

private:
    std::string_view text_;
    std::size_t offset_ = 0;
    RunBoundary boundary_;
};

// A `mod name;` found by the walk, followed once its file has lexed whole.
struct FileModuleDecl {
    std::string name;
    // The value of `#[path = "..."]`.
    std::optional<std::string> path;
    // From `mod` through `;`: where diagnostics point.
    SourceMap::Range where;
    // The directory of the module that declares it.
    ModuleDir dir;
    // The declared module's path.
    std::string module;
};

// What the walk of a file finds, in order.
using Entry = std::variant<ModuleItem, FileModuleDecl>;

// A module's file, and where its children's files are looked up.
struct ModuleFileAt {
    fs::path file;
    ModuleDir children;
};

// A broken invariant of the tool: the run ends with it as an internal error.
void check_invariant(bool holds, const char* condition, const char* file, int line) {
    if (!holds) {
        throw std::logic_error(std::string(file) + ":" + std::to_string(line) +
                               ": check failed: " + condition);
    }
}
#define TOOL_CHECK(condition) check_invariant((condition), #condition, __FILE__, __LINE__)

// The byte range from the start of one span to the end of another.
auto range_of(const SourceMap& map, Span first, Span last) -> SourceMap::Range {
    const auto begin = map.range(first);
    const auto end = map.range(last);
    TOOL_CHECK(begin && end);
    return SourceMap::Range{.begin = begin->begin, .end = end->end};
}

class Loader {
public:
    Loader(ModuleTree& tree, Follow follow) : tree_(tree), follow_(follow) {}

    void load(std::unique_ptr<SourceFile> source, const std::optional<fs::path>& path,
              const ModuleDir& dir, const std::string& module);

private:
    void walk(const SourceFile& file, const TokenStream& body, const SourceMap& map,
              const ModuleDir& dir, const std::string& module, std::deque<Entry>& entries);
    void add_items(const SourceFile& file, const TokenStream& tokens, const SourceMap& map,
                   const std::string& module, std::deque<Entry>& entries);
    void file_module(const SourceFile& file, const FileModuleDecl& decl);
    auto find_module_file(const SourceFile& file, const FileModuleDecl& decl)
        -> std::optional<ModuleFileAt>;
    auto is_circular(const SourceFile& file, const FileModuleDecl& decl, const fs::path& found)
        -> bool;
    auto over_limit(const SourceFile& file, const FileModuleDecl& decl) -> bool;
    void report(const SourceFile& file, SourceMap::Range where, Level level, std::string message,
                std::string help);

    ModuleTree& tree_;
    Follow follow_;
    std::vector<ChainLink> chain_;
    bool stopped_ = false;
};

void Loader::load(std::unique_ptr<SourceFile> source, const std::optional<fs::path>& path,
                  const ModuleDir& dir, const std::string& module) {
    const SourceFile& file = *source;
    const std::size_t index = tree_.files.size();
    tree_.files.push_back(ModuleFile{.source = std::move(source), .lexes = false});
    // A file that does not lex gives its error alone, so what the walk finds
    // is kept aside until the end of the file.
    std::deque<Entry> entries;
    Runs runs(file.text());
    while (true) {
        auto run = runs.next();
        if (!run.ok()) {
            tree_.diagnostics.push_back(lex_error_diagnostic(file, run.error()));
            return;
        }
        if (run.value().tokens.empty()) {
            break;
        }
        walk(file, run.value().tokens, run.value().map, dir, module, entries);
    }
    tree_.files[index].lexes = true;
    if (path) {
        chain_.push_back(ChainLink{.identity = identity_of(*path), .name = file.name()});
    }
    for (; !entries.empty(); entries.pop_front()) {
        if (auto* item = std::get_if<ModuleItem>(&entries.front())) {
            tree_.items.push_back(std::move(*item));
        } else {
            file_module(file, std::get<FileModuleDecl>(entries.front()));
        }
    }
    if (path) {
        chain_.pop_back();
    }
}

void Loader::walk(const SourceFile& file, const TokenStream& body, const SourceMap& map,
                  const ModuleDir& dir, const std::string& module, std::deque<Entry>& entries) {
    // The items between two module declarations form one run, so that each
    // module's items come out where the module is declared.
    std::size_t run_begin = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const std::optional<ModDecl> decl = mod_decl_at(body, i);
        if (!decl) {
            continue;
        }
        add_items(file, slice(body, run_begin, decl->begin), map, module, entries);
        run_begin = decl->end;
        i = decl->end - 1;
        const std::string child = join_path(module, decl->name);
        if (decl->body == nullptr) {
            if (follow_ == Follow::FileModules) {
                entries.emplace_back(FileModuleDecl{
                    .name = decl->name,
                    .path = decl->path,
                    .where = range_of(map, decl->first, decl->last),
                    .dir = dir,
                    .module = child,
                });
            }
            continue;
        }
        // An inline module's directory is its name, or its `#[path]`, below
        // the directory of the module around it (`foo/` within `foo.rs`).
        const ModuleDir inner{
            .dir = dir.children_dir() / (decl->path ? *decl->path : decl->name),
            .relative = std::nullopt,
        };
        walk(file, *decl->body, map, inner, child, entries);
    }
    add_items(file, slice(body, run_begin, body.size()), map, module, entries);
}

void Loader::add_items(const SourceFile& file, const TokenStream& tokens, const SourceMap& map,
                       const std::string& module, std::deque<Entry>& entries) {
    for (const DeriveItem& item : find_derive_items(tokens)) {
        const SourceMap::Range range = range_of(map, item.first, item.last);
        entries.emplace_back(ModuleItem{
            .file = file,
            .path = join_path(module, item.name),
            .name = item.name,
            .begin = range.begin,
            .end = range.end,
        });
    }
}

void Loader::file_module(const SourceFile& file, const FileModuleDecl& decl) {
    const std::optional<ModuleFileAt> found = find_module_file(file, decl);
    if (!found || is_circular(file, decl, found->file) || over_limit(file, decl)) {
        return;
    }
    auto text = read_file(found->file);
    if (!text.ok()) {
        report(file, decl.where, Level::Error,
               "couldn't read " + found->file.string() + ": " + text.error().reason, {});
        return;
    }
    load(std::make_unique<SourceFile>(found->file.string(), std::move(text).value()), found->file,
         found->children, decl.module);
}

// The file of the module and the directory of its children; none, with a
// warning, when neither or both of its possible files exist.
auto Loader::find_module_file(const SourceFile& file, const FileModuleDecl& decl)
    -> std::optional<ModuleFileAt> {
    if (decl.path) {
        // A `#[path]` file is relative to the directory of the module's
        // file, and its children sit beside it, as beside a `mod.rs`.
        const fs::path found = decl.dir.dir / *decl.path;
        return ModuleFileAt{
            .file = found,
            .children = ModuleDir{.dir = found.parent_path(), .relative = std::nullopt},
        };
    }
    const fs::path base = decl.dir.children_dir();
    const fs::path flat = base / (decl.name + ".rs");
    const fs::path nested = base / decl.name / "mod.rs";
    const bool has_flat = file_exists(flat);
    const bool has_nested = file_exists(nested);
    if (has_flat && has_nested) {
        report(file, decl.where, Level::Warning,
               "file for module `" + decl.name + "` found at both \"" + flat.string() +
                   "\" and \"" + nested.string() + "\"",
               "delete or rename one of them to remove the ambiguity");
        return std::nullopt;
    }
    if (!has_flat && !has_nested) {
        report(file, decl.where, Level::Warning, "file not found for module `" + decl.name + "`",
               "to create the module `" + decl.name + "`, create file \"" + flat.string() +
                   "\" or \"" + nested.string() + "\"");
        return std::nullopt;
    }
    if (has_flat) {
        return ModuleFileAt{.file = flat,
                            .children = ModuleDir{.dir = base, .relative = decl.name}};
    }
    return ModuleFileAt{
        .file = nested,
        .children = ModuleDir{.dir = base / decl.name, .relative = std::nullopt},
    };
}

// Whether `found` is a file on the chain being walked; a warning names the
// cycle when it is.
auto Loader::is_circular(const SourceFile& file, const FileModuleDecl& decl, const fs::path& found)
    -> bool {
    const fs::path identity = identity_of(found);
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        if (chain_[i].identity != identity) {
            continue;
        }
        std::string cycle;
        for (std::size_t j = i; j < chain_.size(); ++j) {
            cycle += chain_[j].name + " -> ";
        }
        cycle += found.string();
        report(file, decl.where, Level::Warning, "circular modules: " + cycle, {});
        return true;
    }
    return false;
}

// Whether the walk has read as many files as it reads; said once, and every
// later declaration is skipped in silence.
auto Loader::over_limit(const SourceFile& file, const FileModuleDecl& decl) -> bool {
    if (tree_.files.size() < kMaxModuleFiles) {
        return false;
    }
    if (!stopped_) {
        report(file, decl.where, Level::Error,
               "more than " + std::to_string(kMaxModuleFiles) +
                   " module files: this one and those after it are not read",
               {});
        stopped_ = true;
    }
    return true;
}

void Loader::report(const SourceFile& file, SourceMap::Range where, Level level,
                    std::string message, std::string help) {
    tree_.diagnostics.push_back(Diagnostic{
        .level = level,
        .message = std::move(message),
        .file = file,
        .range = where,
        .help = std::move(help),
    });
}

}  // namespace

void load_modules(ModuleTree& tree, std::unique_ptr<SourceFile> source,
                  const std::optional<std::filesystem::path>& path, Follow follow) {
    // A crate root's children sit beside it, whatever its name.
    const ModuleDir dir{
        .dir = path ? path->parent_path() : fs::path(),
        .relative = std::nullopt,
    };
    Loader(tree, follow).load(std::move(source), path, dir, "");
}

auto lex_item(const ModuleItem& item, SourceMap& map) -> Expected<DeriveItem, LexError> {
    TRY_ASSIGN(const TokenStream tokens, lex_range(item.file.text(), item.begin, item.end, &map));
    // The walk found the item first in these very tokens.
    std::vector<DeriveItem> found = find_derive_items(tokens);
    TOOL_CHECK(found.size() == 1);
    return std::move(found.front());
}

auto lex_error_diagnostic(const SourceFile& file, const LexError& error) -> Diagnostic {
    return Diagnostic{
        .level = Level::Error,
        .message = std::string(error.message),
        .file = file,
        .range = {.begin = error.offset, .end = error.offset + 1},
        .help = {},
    };
}

}  // namespace causeway::tool
