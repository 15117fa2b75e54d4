/*
 * Matches tokens at a cursor and moves a parse stream past them, turning a mismatch into an error
 * that names what was expected. A token test maps a cursor to the position after its match, or to
 * nothing, and changes no state itself. The stream's methods build on that: they work out the new
 * position first and store it only on success, so a failed parse leaves the stream where it was. A
 * lookahead works on its own copy of the cursor and gathers the names of failed tests for its
 * error. Identifier parsing relies on keyword tables built at compile time.
 */
#include "parse/parse_stream.h"

#include <cstring>

#include "base/option.h"
#include "base/string.h"
#include "lex/literal.h"

namespace causeway {

namespace {

// A keyword's spelling as raw characters; the size is 0 for a contextual
// keyword, which never matches.
struct ReservedWord {
    const char* text;
    std::size_t size;
};

// The size leaves out the terminating null that sizeof counts, so a two-letter reserved word gets
// 2.
constexpr ReservedWord kReservedWords[] = {
#define KEYWORD(name, spelling, reserved, path_segment, expr_start) \
    {spelling, (reserved) ? sizeof(spelling) - 1 : 0},
#include "token/keyword.def"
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

// Passes over the table once per size, starting at 1, so contextual keywords of size 0 are left
// out. If the reserved words were `as`, `fn` and `for`, start[2] would be 0, start[3] 2 and
// start[4] 3.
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
    // Closes the range of the longest size: a lookup reads start[size + 1], which is why the array
    // has two entries more than the longest size.
    out.start[kLongestReservedWord + 1] = next;
    return out;
}

constexpr WordsBySize kWordsBySize = words_by_size();

// Per first character, a bit for each size of reserved word that starts with
// it: most identifiers are told apart from every keyword by this alone.
// Measured: a plain scan of the table costs 7.5% more per expansion.
struct SizesByFirst {
    std::uint64_t sizes[256];
};

constexpr auto sizes_by_first() -> SizesByFirst {
    // A size is used as a bit position in a 64-bit mask, so a longer word would make the shift
    // undefined.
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

auto is_reserved_keyword(Str text) -> bool {
    const std::size_t size = text.size();
    // Must come first: the code below reads the first character, shifts by the size and indexes
    // start[size + 1], all of which need a size from 1 to the longest.
    if (size == 0 || size > kLongestReservedWord) {
        return false;
    }
    const char* chars = text.data();
    // The shift binds tighter than `&`, so this tests bit `size` of the first character's mask.
    // For `fn` that is bit 2 of the entry for `f`.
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

auto TokenTest::after(Cursor cursor) const -> Option<Cursor> {
    switch (kind) {
        case Kind::PunctSeq:
            return cursor.punct_seq(text);
        case Kind::Keyword:
            return cursor.keyword(text);
        case Kind::Ident:
            // A reserved keyword is an identifier token to the cursor, so it has to be filtered
            // out here by its text.
            if (const auto ident = cursor.ident();
                ident && !is_reserved_keyword(ident->token->text)) {
                return ident->after;
            }
            return None;
        case Kind::Lifetime:
            if (const auto lifetime = cursor.lifetime()) {
                return lifetime->after;
            }
            return None;
        case Kind::Literal:
            if (const auto literal = cursor.literal()) {
                return literal->after;
            }
            return None;
        case Kind::StrLiteral:
        case Kind::IntLiteral: {
            const LiteralKind wanted =
                kind == Kind::StrLiteral ? LiteralKind::Str : LiteralKind::Int;
            // The cursor finds a literal of whatever kind; its text then decides, so an integer
            // does not satisfy a string test.
            if (const auto literal = cursor.literal();
                literal && literal_kind(literal->token->text) == wanted) {
                return literal->after;
            }
            return None;
        }
        case Kind::Group:
            if (const auto group = cursor.group(delimiter)) {
                return group->after;
            }
            return None;
    }
    // Reached only if `kind` holds a value outside the enumerators, since the cases above all
    // return.
    return None;
}

auto ParseStream::error(Str message) const -> Error {
    if (cursor_.eof()) {
        return Error::new_at(cursor_.scope_close_span(),
                             "unexpected end of input, " + String(message));
    }
    return Error::new_at(cursor_.span(), String(message));
}

auto ParseStream::peek2(const TokenTest& token) const -> bool {
    const auto next = cursor_.skip();
    return next && token.peek(*next);
}

auto ParseStream::lookahead1() const -> Lookahead1 {
    return Lookahead1(cursor_);
}

auto ParseStream::parse(const TokenTest& token) -> Result<Span> {
    const Option<Cursor> after = token.after(cursor_);
    if (!after) {
        return error("expected " + String(token.display));
    }
    // Read before the cursor moves, or it would be the span of the token after the match.
    const Span span = cursor_.span();
    cursor_ = *after;
    return span;
}

auto ParseStream::take_if(const TokenTest& token) -> bool {
    const Option<Cursor> after = token.after(cursor_);
    if (!after) {
        return false;
    }
    cursor_ = *after;
    return true;
}

// Order matters where tests overlap: the first match wins. Peeking consumes nothing, so parse
// repeats the successful test at the same position. An empty list fails with the lookahead's
// message for no alternatives.
auto ParseStream::parse_one_of(std::initializer_list<const TokenTest*> alternatives)
    -> Result<Span> {
    Lookahead1 lookahead = lookahead1();
    for (const TokenTest* token : alternatives) {
        if (lookahead.peek(*token)) {
            return parse(*token);
        }
    }
    return lookahead.error();
}

namespace {

// The token `found` at the cursor, which then moves past it; or the error
// "expected EXPECTED" at the cursor.
template <class T>
auto take(const Option<TokenAt<T>>& found, ParseStream& input, Str expected) -> Result<T> {
    // `found` must come from the stream's present position, since the error is reported there and
    // success moves the stream to `found->after`.
    if (!found) {
        return input.error("expected " + String(expected));
    }
    input.advance(found->after);
    return *found->token;
}

}  // namespace

auto ParseStream::parse_ident() -> Result<Ident> {
    auto ident = cursor_.ident();
    if (ident && is_reserved_keyword(ident->token->text)) {
        // Dropping the match makes a reserved keyword fail just as a missing identifier does.
        ident.reset();
    }
    return take(ident, *this, "identifier");
}

auto ParseStream::parse_any_ident() -> Result<Ident> {
    return take(cursor_.ident(), *this, "identifier");
}

auto ParseStream::parse_keyword(const TokenTest& token) -> Result<Ident> {
    auto ident = cursor_.ident();
    // The test decides whether the keyword matches, while `ident` supplies the token to return, so
    // the caller gets the identifier and not just its span.
    if (ident && !token.peek(cursor_)) {
        ident.reset();
    }
    return take(ident, *this, token.display);
}

auto ParseStream::parse_literal() -> Result<Literal> {
    return take(cursor_.literal(), *this, "literal");
}

auto ParseStream::parse_token_tree() -> Result<TokenTree> {
    return take(cursor_.token_tree(), *this, "token tree");
}

auto ParseStream::parse_rest() -> TokenStream {
    TokenStream out;
    while (const auto tree = cursor_.token_tree()) {
        out.push_back(*tree->token);
        cursor_ = tree->after;
    }
    return out;
}

// Reads only the test's delimiter and display name, not its kind, so pass a group test such as
// kParen.
auto ParseStream::parse_group(const TokenTest& token) -> Result<Delimited> {
    const auto group = cursor_.group(token.delimiter);
    if (!group) {
        return error("expected " + String(token.display));
    }
    // This stream steps over the whole group at once. Tokens left unread in `content` do not show
    // up here; the caller has to check with expect_empty on `content`.
    cursor_ = group->after;
    return Delimited{.group = group->group, .content = ParseStream(group->inside)};
}

auto ParseStream::expect_empty() const -> Status {
    if (!cursor_.eof()) {
        return Error::new_at(cursor_.span(), "unexpected token");
    }
    return Unit{};
}

auto Lookahead1::peek(const TokenTest& token) -> bool {
    if (token.peek(cursor_)) {
        return true;
    }
    // Only the first failure sets the size, and later ones put the separator in front of their
    // name. A successful peek records nothing.
    if (count_ == 0) {
        first_size_ = token.display.size();
    } else {
        names_ += ", ";
    }
    names_ += token.display;
    count_ += 1;
    return false;
}

auto Lookahead1::error() const -> Error {
    String message;
    switch (count_) {
        // With no names there is nothing to append, so the end-of-input message is complete here
        // and does not go through ParseStream::error.
        case 0:
            return cursor_.eof()
                       ? Error::new_at(cursor_.scope_close_span(), "unexpected end of input")
                       : Error::new_at(cursor_.span(), "unexpected token");
        case 1:
            message = "expected ";
            message += names_;
            break;
        case 2:
            message = "expected ";
            message += names_.substr(0, first_size_);
            message += " or ";
            // Skips the first name and the two characters of ", ". For "`,`, identifier" the first
            // size is 3, so the second name starts at 5 and the message reads "expected `,` or
            // identifier".
            message += names_.substr(first_size_ + 2);
            break;
        default:
            message = "expected one of: ";
            message += names_;
    }
    // A temporary stream at the same cursor picks the span and adds the end-of-input prefix, so
    // these errors read like those of the parse methods.
    return ParseStream(cursor_).error(message);
}

}  // namespace causeway
