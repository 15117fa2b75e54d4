// Walking a crate's modules the way rustc finds them, and the derive items
// each module holds.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostic.h"
#include "input.h"
#include "items.h"
#include "token/token.h"

namespace causeway::tool {

// A file that was read, with its tokens; none when it does not lex.
struct ModuleFile {
    std::unique_ptr<SourceFile> source;
    std::optional<TokenStream> tokens;
};

// An item deriving `Error` and where it is declared.
struct ModuleItem {
    const SourceFile& file;
    // The module path and the name: `config::error::ConfigError`; the name
    // alone at the top of the crate.
    std::string path;
    DeriveItem item;
};

// Everything read so far. Files stay in place once loaded, so the items and
// diagnostics that refer to them remain valid.
struct ModuleTree {
    // In the order they were read: a module's file before its children's.
    std::vector<ModuleFile> files;
    // In module order: a module declaration's items come where it stands.
    std::vector<ModuleItem> items;
    // Files that do not lex, module files that are missing, ambiguous,
    // unreadable or circular; in the order they were met.
    std::vector<Diagnostic> diagnostics;
};

// Whether `mod name;` declarations are followed to their files (crate mode)
// or skipped (a file on its own). Inline modules are always walked.
enum class Follow { InlineOnly, FileModules };

// Lexes `source` as the top of a crate (or a file on its own) and walks its
// modules into `tree`. `path` is where `source` was read from, none for
// stdin: module files are looked up beside it, as rustc looks them up beside
// a crate root. `cfg` attributes are ignored, so every module is read.
void load_modules(ModuleTree& tree, std::unique_ptr<SourceFile> source,
                  const std::optional<std::filesystem::path>& path, Follow follow);

}  // namespace causeway::tool
