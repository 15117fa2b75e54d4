// Writes fuzz seeds from Rust sources: every item that derives `Error`,
// found as causeway-expand finds it, becomes one seed per target, its text
// for lex_derive_fuzz and its token records for capi_fuzz.
//
//     seed_corpus LEX_DIR CAPI_DIR FILE...
//
// Seeds are named after the file and the item's position; a file that does
// not read or lex is skipped with a note.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "capi/records.h"
#include "capi_input.h"
#include "items.h"
#include "lex/lexer.h"

namespace {

auto read_file(const std::string& path, std::string& text) -> bool {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

auto write_file(const std::string& path, const std::string& bytes) -> bool {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// `dir/to/name.rs` as `to_name`: the last two path components.
auto seed_name(const std::string& path) -> std::string {
    std::string name = path;
    const auto last = name.rfind('/');
    if (last != std::string::npos) {
        const auto before = name.rfind('/', last - 1);
        name = name.substr(before == std::string::npos ? 0 : before + 1);
    }
    for (char& c : name) {
        if (c == '/' || c == '.') {
            c = '_';
        }
    }
    return name;
}

}  // namespace

auto main(int argc, char** argv) -> int {
    using namespace causeway;
    if (argc < 3) {
        std::cerr << "usage: seed_corpus LEX_DIR CAPI_DIR FILE...\n";
        return 2;
    }
    const std::string lex_dir = argv[1];
    const std::string capi_dir = argv[2];
    std::size_t written = 0;
    for (int i = 3; i < argc; ++i) {
        const std::string path = argv[i];
        std::string source;
        if (!read_file(path, source)) {
            std::cerr << "seed_corpus: skipping " << path << ": unreadable\n";
            continue;
        }
        SourceMap map(source);
        const auto tokens = lex(source, &map);
        if (!tokens.ok()) {
            std::cerr << "seed_corpus: skipping " << path << ": " << tokens.error().message.c_str()
                      << "\n";
            continue;
        }
        const std::string name = seed_name(path);
        std::size_t index = 0;
        for (const tool::DeriveItem& item : tool::find_derive_items(tokens.value())) {
            const std::string stem = name + "_" + std::to_string(index);
            index += 1;
            const causeway::String text = to_string(item.tokens);
            if (!write_file(lex_dir + "/" + stem + ".rs", std::string(text))) {
                std::cerr << "seed_corpus: cannot write into " << lex_dir << "\n";
                return 1;
            }
            cw_output records{};
            if (!to_output(item.tokens, records).ok()) {
                std::cerr << "seed_corpus: an item does not fit in records\n";
                return 1;
            }
            const std::string_view pool(records.pool == nullptr ? "" : records.pool,
                                        records.pool_len);
            const std::string bytes = fuzz::encode(pool, records.tokens, records.count);
            if (!bytes.empty() && !write_file(capi_dir + "/" + stem + ".records", bytes)) {
                std::cerr << "seed_corpus: cannot write into " << capi_dir << "\n";
                cw_free_output(&records);
                return 1;
            }
            cw_free_output(&records);
            written += 1;
        }
    }
    std::cout << "seed_corpus: " << written << " items\n";
    return 0;
}
