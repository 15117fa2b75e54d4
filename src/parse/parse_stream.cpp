#include "parse/parse_stream.h"

#include <cstring>

#include "lex/literal.h"

namespace causeway {

namespace {

// A keyword's spelling as raw characters; the size is 0 for a contextual
// keyword, which never matches.
struct ReservedWord {
    const char* text;
    std::size_t size;
};

constexpr ReservedWord kReservedWords[] = {
#define KEYWORD(name, spelling, reserved) {spelling, (reserved) ? sizeof(spelling) - 1 : 0},
#include "parse/keyword.def"
#undef KEYWORD
};

constexpr auto longest_reserved_word() -> std::size_t {
    std::size_t longest = 0;
    for (const ReservedWord& word : kReservedWords) {
        longest = word.size > longest ? word.size : longest;
    }
    return longest;
}

constexpr std::size_t kLongestReservedWord = longest_reserved_word();
constexpr std::size_t kWordCount = sizeof(kReservedWords) / sizeof(kReservedWords[0]);

// The reserved keywords grouped by size, so that a lookup compares only the
// words of the text's own size: those of size N are words[start[N]] up to
// words[start[N + 1]].
struct WordsBySize {
    ReservedWord words[kWordCount];
    std::size_t start[kLongestReservedWord + 2];
};

constexpr auto words_by_size() -> WordsBySize {
    WordsBySize out{};
    std::size_t next = 0;
    for (std::size_t size = 1; size <= kLongestReservedWord; ++size) {
        out.start[size] = next;
        for (const ReservedWord& word : kReservedWords) {
            if (word.size == size) {
                out.words[next] = word;
                ++next;
            }
        }
    }
    out.start[kLongestReservedWord + 1] = next;
    return out;
}

constexpr WordsBySize kWordsBySize = words_by_size();

// Per first character, a bit for each size of reserved word that starts with
// it: most identifiers are told apart from every keyword by this alone.
struct SizesByFirst {
    std::uint64_t sizes[256];
};

constexpr auto sizes_by_first() -> SizesByFirst {
    static_assert(kLongestReservedWord < 64);
    SizesByFirst out{};
    for (const ReservedWord& word : kReservedWords) {
        if (word.size != 0) {
            out.sizes[static_cast<unsigned char>(word.text[0])] |= std::uint64_t{1} << word.size;
        }
    }
    return out;
}

constexpr SizesByFirst kSizesByFirst = sizes_by_first();

}  // namespace

auto is_reserved_keyword(std::string_view text) -> bool {
    const std::size_t size = text.size();
    if (size == 0 || size > kLongestReservedWord) {
        return false;
    }
    const char* chars = text.data();
    if ((kSizesByFirst.sizes[static_cast<unsigned char>(chars[0])] >> size & 1) == 0) {
        return false;
    }
    for (std::size_t i = kWordsBySize.start[size]; i < kWordsBySize.start[size + 1]; ++i) {
        const ReservedWord& word = kWordsBySize.words[i];
        if (word.text[0] == chars[0] && std::memcmp(word.text, chars, size) == 0) {
            return true;
        }
    }
    return false;
}

auto TokenKind::peek(Cursor cursor) const -> bool {
    switch (test) {
        case Test::PunctSeq:
            return cursor.punct_seq(text).has_value();
        case Test::Keyword:
            return cursor.keyword(text).has_value();
        case Test::Ident: {
            const auto ident = cursor.ident();
            return ident && !is_reserved_keyword(ident->token->text);
        }
        case Test::Lifetime:
            return cursor.lifetime().has_value();
        case Test::Literal:
            return cursor.literal().has_value();
        case Test::StrLiteral: {
            const auto literal = cursor.literal();
            return literal && literal_kind(literal->token->text) == LiteralKind::Str;
        }
        case Test::IntLiteral: {
            const auto literal = cursor.literal();
            return literal && literal_kind(literal->token->text) == LiteralKind::Int;
        }
        case Test::Group:
            return cursor.group(delimiter).has_value();
    }
    return false;
}

auto ParseStream::error(std::string_view message) const -> Error {
    if (cursor_.eof()) {
        return Error::new_at(cursor_.scope_close_span(),
                             "unexpected end of input, " + std::string(message));
    }
    return Error::new_at(cursor_.span(), std::string(message));
}

auto ParseStream::peek2(const TokenKind& kind) const -> bool {
    const auto next = cursor_.skip();
    return next && kind.peek(*next);
}

auto ParseStream::peek3(const TokenKind& kind) const -> bool {
    const auto next = cursor_.skip();
    if (!next) {
        return false;
    }
    const auto third = next->skip();
    return third && kind.peek(*third);
}

auto ParseStream::lookahead1() const -> Lookahead1 { return Lookahead1(cursor_); }

auto ParseStream::parse(const TokenKind& kind) -> Result<Span> {
    if (!kind.peek(cursor_)) {
        return error("expected " + std::string(kind.display));
    }
    const Span span = cursor_.span();
    switch (kind.test) {
        case TokenKind::Test::PunctSeq:
            cursor_ = *cursor_.punct_seq(kind.text);
            break;
        case TokenKind::Test::Lifetime:
            cursor_ = cursor_.lifetime()->after;
            break;
        case TokenKind::Test::Group:
            cursor_ = cursor_.group(kind.delimiter)->after;
            break;
        case TokenKind::Test::Keyword:
        case TokenKind::Test::Ident:
            cursor_ = cursor_.ident()->after;
            break;
        case TokenKind::Test::Literal:
        case TokenKind::Test::StrLiteral:
        case TokenKind::Test::IntLiteral:
            cursor_ = cursor_.literal()->after;
            break;
    }
    return span;
}

auto ParseStream::parse_ident() -> Result<Ident> {
    const auto ident = cursor_.ident();
    if (!ident || is_reserved_keyword(ident->token->text)) {
        return error("expected identifier");
    }
    cursor_ = ident->after;
    return *ident->token;
}

auto ParseStream::parse_any_ident() -> Result<Ident> {
    const auto ident = cursor_.ident();
    if (!ident) {
        return error("expected identifier");
    }
    cursor_ = ident->after;
    return *ident->token;
}

auto ParseStream::parse_keyword(const TokenKind& kind) -> Result<Ident> {
    const auto ident = cursor_.ident();
    if (!ident || !kind.peek(cursor_)) {
        return error("expected " + std::string(kind.display));
    }
    cursor_ = ident->after;
    return *ident->token;
}

auto ParseStream::parse_literal() -> Result<Literal> {
    const auto literal = cursor_.literal();
    if (!literal) {
        return error("expected literal");
    }
    cursor_ = literal->after;
    return *literal->token;
}

auto ParseStream::parse_token_tree() -> Result<TokenTree> {
    const auto tree = cursor_.token_tree();
    if (!tree) {
        return error("expected token tree");
    }
    cursor_ = tree->after;
    return *tree->token;
}

auto ParseStream::parse_rest() -> TokenStream {
    TokenStream out;
    while (const auto tree = cursor_.token_tree()) {
        out.push_back(*tree->token);
        cursor_ = tree->after;
    }
    return out;
}

auto ParseStream::parse_group(const TokenKind& kind) -> Result<Delimited> {
    const auto group = cursor_.group(kind.delimiter);
    if (!group) {
        return error("expected " + std::string(kind.display));
    }
    cursor_ = group->after;
    return Delimited{.group = group->group, .content = ParseStream(group->inside)};
}

auto ParseStream::expect_empty() const -> Status {
    if (!cursor_.eof()) {
        return Error::new_at(cursor_.span(), "unexpected token");
    }
    return Unit{};
}

auto Lookahead1::peek(const TokenKind& kind) -> bool {
    if (kind.peek(cursor_)) {
        return true;
    }
    comparisons_.push_back(kind.display);
    return false;
}

auto Lookahead1::error() const -> Error {
    std::string message;
    switch (comparisons_.size()) {
        case 0:
            return cursor_.eof() ? Error::new_at(cursor_.scope_close_span(), "unexpected end of input")
                                 : Error::new_at(cursor_.span(), "unexpected token");
        case 1:
            message = "expected " + std::string(comparisons_[0]);
            break;
        case 2:
            message = "expected " + std::string(comparisons_[0]) + " or " +
                      std::string(comparisons_[1]);
            break;
        default:
            message = "expected one of: ";
            for (std::size_t i = 0; i < comparisons_.size(); ++i) {
                if (i > 0) {
                    message += ", ";
                }
                message += comparisons_[i];
            }
    }
    return ParseStream(cursor_).error(message);
}

}  // namespace causeway
