// Walking a crate's modules the way rustc finds them, and the derive items
// each module holds.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "diagnostic.h"
#include "input.h"
#include "items.h"
#include "lex/lexer.h"
#include "lex/source_map.h"

namespace causeway::tool {

// A file that was read, and whether it lexes.
struct ModuleFile {
    std::unique_ptr<SourceFile> source;
    bool lexes = false;
};

// An item deriving `Error`, where it is declared and where its text lies.
// The walk keeps no tokens: `lex_item` lexes the item again when it is
// expanded, so that one item's tokens are in memory at a time.
struct ModuleItem {
    const SourceFile& file;
    // The module path and the name: `config::error::ConfigError`; the name
    // alone at the top of the crate.
    std::string path;
    // The item's name as written (`ConfigError`, `r#type`).
    std::string name;
    // Bytes [begin, end) of the file: from the item's first outer attribute
    // through its last token.
    std::size_t begin;
    std::size_t end;
};

// Everything read so far. Files stay in place once loaded, so the items and
// diagnostics that refer to them remain valid.
struct ModuleTree {
    // In the order they were read: a module's file before its children's.
    std::vector<ModuleFile> files;
    // In module order: a module declaration's items come where it stands.
    // A deque, which grows without moving what it holds: a big file has
    // hundreds of thousands.
    std::deque<ModuleItem> items;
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
// a crate root. `cfg` attributes are ignored, so every module is read. A
// file's module declarations are followed, and its items kept, once the
// whole file lexes; a file is lexed a few trees at a time.
void load_modules(ModuleTree& tree, std::unique_ptr<SourceFile> source,
                  const std::optional<std::filesystem::path>& path, Follow follow);

// The item's tokens as the walk found them, lexed again from its text with
// spans in `map` (a map of the item's file).
auto lex_item(const ModuleItem& item, SourceMap& map) -> Expected<DeriveItem, LexError>;

// The diagnostic of a file that does not lex.
auto lex_error_diagnostic(const SourceFile& file, const LexError& error) -> Diagnostic;

}  // namespace causeway::tool
