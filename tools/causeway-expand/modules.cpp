#include "modules.h"

#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "lex/lexer.h"
#include "lex/literal.h"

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

class Loader {
public:
    Loader(ModuleTree& tree, Follow follow) : tree_(tree), follow_(follow) {}

    void load(std::unique_ptr<SourceFile> source, const std::optional<fs::path>& path,
              const ModuleDir& dir, const std::string& module);

private:
    void walk(const SourceFile& file, const TokenStream& body, const ModuleDir& dir,
              const std::string& module);
    void file_module(const SourceFile& file, const ModDecl& decl, const ModuleDir& dir,
                     const std::string& module);
    void add_items(const SourceFile& file, const TokenStream& tokens, const std::string& module);
    void report(const SourceFile& file, const ModDecl& decl, Level level, std::string message,
                std::string help);

    ModuleTree& tree_;
    Follow follow_;
    std::vector<ChainLink> chain_;
    bool stopped_ = false;
};

void Loader::load(std::unique_ptr<SourceFile> source, const std::optional<fs::path>& path,
                  const ModuleDir& dir, const std::string& module) {
    SourceFile& file = *source;
    auto lexed = lex(file.text(), &file.map());
    tree_.files.push_back(ModuleFile{.source = std::move(source), .tokens = std::nullopt});
    if (!lexed.ok()) {
        const LexError& error = lexed.error();
        tree_.diagnostics.push_back(Diagnostic{
            .level = Level::Error,
            .message = std::string(error.message),
            .file = file,
            .range = {.begin = error.offset, .end = error.offset + 1},
            .help = {},
        });
        return;
    }
    // The tokens are kept for `--tokens`. The walk reads its own copy (cheap:
    // groups share their contents), as the files vector may grow under it.
    const TokenStream tokens = lexed.value();
    tree_.files.back().tokens = std::move(lexed).value();
    if (path) {
        chain_.push_back(ChainLink{.identity = identity_of(*path), .name = file.name()});
    }
    walk(file, tokens, dir, module);
    if (path) {
        chain_.pop_back();
    }
}

void Loader::walk(const SourceFile& file, const TokenStream& body, const ModuleDir& dir,
                  const std::string& module) {
    // The items between two module declarations form one run, so that each
    // module's items come out where the module is declared.
    std::size_t run_begin = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const std::optional<ModDecl> decl = mod_decl_at(body, i);
        if (!decl) {
            continue;
        }
        add_items(file, slice(body, run_begin, decl->begin), module);
        run_begin = decl->end;
        i = decl->end - 1;
        const std::string child = join_path(module, decl->name);
        if (decl->body == nullptr) {
            if (follow_ == Follow::FileModules) {
                file_module(file, *decl, dir, child);
            }
            continue;
        }
        // An inline module's directory is its name, or its `#[path]`, below
        // the directory of the module around it (`foo/` within `foo.rs`).
        const ModuleDir inner{
            .dir = dir.children_dir() / (decl->path ? *decl->path : decl->name),
            .relative = std::nullopt,
        };
        walk(file, *decl->body, inner, child);
    }
    add_items(file, slice(body, run_begin, body.size()), module);
}

void Loader::file_module(const SourceFile& file, const ModDecl& decl, const ModuleDir& dir,
                         const std::string& module) {
    fs::path found;
    ModuleDir inner;
    if (decl.path) {
        // A `#[path]` file is relative to the directory of the module's
        // file, and its children sit beside it, as beside a `mod.rs`.
        found = dir.dir / *decl.path;
        inner = ModuleDir{.dir = found.parent_path(), .relative = std::nullopt};
    } else {
        const fs::path base = dir.children_dir();
        const fs::path flat = base / (decl.name + ".rs");
        const fs::path nested = base / decl.name / "mod.rs";
        const bool has_flat = file_exists(flat);
        const bool has_nested = file_exists(nested);
        if (has_flat && has_nested) {
            report(file, decl, Level::Warning,
                   "file for module `" + decl.name + "` found at both \"" + flat.string() +
                       "\" and \"" + nested.string() + "\"",
                   "delete or rename one of them to remove the ambiguity");
            return;
        }
        if (!has_flat && !has_nested) {
            report(file, decl, Level::Warning, "file not found for module `" + decl.name + "`",
                   "to create the module `" + decl.name + "`, create file \"" + flat.string() +
                       "\" or \"" + nested.string() + "\"");
            return;
        }
        found = has_flat ? flat : nested;
        inner = has_flat ? ModuleDir{.dir = base, .relative = decl.name}
                         : ModuleDir{.dir = base / decl.name, .relative = std::nullopt};
    }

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
        report(file, decl, Level::Warning, "circular modules: " + cycle, {});
        return;
    }

    if (tree_.files.size() >= kMaxModuleFiles) {
        // Said once; every later declaration is skipped in silence.
        if (!stopped_) {
            report(file, decl, Level::Error,
                   "more than " + std::to_string(kMaxModuleFiles) +
                       " module files: this one and those after it are not read",
                   {});
            stopped_ = true;
        }
        return;
    }
    auto text = read_file(found);
    if (!text.ok()) {
        report(file, decl, Level::Error,
               "couldn't read " + found.string() + ": " + text.error().reason, {});
        return;
    }
    load(std::make_unique<SourceFile>(found.string(), std::move(text).value()), found, inner,
         module);
}

void Loader::add_items(const SourceFile& file, const TokenStream& tokens,
                       const std::string& module) {
    for (DeriveItem& item : find_derive_items(tokens)) {
        std::string path = join_path(module, item.name);
        tree_.items.push_back(
            ModuleItem{.file = file, .path = std::move(path), .item = std::move(item)});
    }
}

void Loader::report(const SourceFile& file, const ModDecl& decl, Level level, std::string message,
                    std::string help) {
    const auto first = file.map().range(decl.first);
    const auto last = file.map().range(decl.last);
    tree_.diagnostics.push_back(Diagnostic{
        .level = level,
        .message = std::move(message),
        .file = file,
        .range = {.begin = first->begin, .end = last->end},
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

}  // namespace causeway::tool
