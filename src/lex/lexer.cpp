#include "lex/lexer.h"

#include "base/ascii.h"
#include "base/limits.h"
#include "base/option.h"
#include "base/rc.h"
#include "base/string.h"
#include "base/vec.h"
#include "lex/literal.h"
#include "lex/unescape.h"
#include "token/walk.h"

namespace causeway {

namespace {

// A stray character as messages show it: printable ASCII as itself, any
// other character as `\u{..}`.
auto escaped_char(char c) -> String {
    if (c >= 0x20 && c <= 0x7e) {
        return String(1, c);
    }
    const auto byte = static_cast<unsigned char>(c);
    String out = "\\u{";
    if (byte >= 16) {
        out += hex_digit(byte >> 4);
    }
    out += hex_digit(byte);
    out += '}';
    return out;
}

// Literal text as the compiler sees it: it normalises CRLF to LF first.
auto normalize_newlines(Str text) -> String {
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// Lexes one source text.
class Lexer {
public:
    // The tokens view `copy`, one copy of the source that they share, or
    // with none the source itself, which must outlive them.
    Lexer(Str source, Rc<const String> copy, SourceMap* map, std::size_t offset)
        : copy_(MOVE(copy)), src_(copy_ ? copy_->view() : source), map_(map), pos_(offset) {}

    // Lexes to the end of the source.
    auto run() -> Expected<TokenStream, LexError>;
    // Lexes the next top-level tree (see `lex_next`); empty at the end.
    auto next() -> Expected<LexedTrees, LexError>;

private:
    using Status = Expected<Unit, LexError>;

    auto at(std::size_t pos) const -> char { return pos < src_.size() ? src_[pos] : '\0'; }
    auto has(std::size_t pos) const -> bool { return pos < src_.size(); }

    auto span(std::size_t begin, std::size_t end) -> Span {
        return map_ ? map_->add(begin, end) : Span::call_site();
    }
    auto fail(std::size_t offset, String message) const -> LexError {
        return LexError{.message = MOVE(message), .offset = offset};
    }
    void push(TokenTree tree) { built_.push(MOVE(tree)); }

    auto scan_suffix(std::size_t pos) const -> std::size_t { return ident_end(src_, pos); }
    auto joint_after(std::size_t pos) const -> bool;

    auto start() -> Status;
    auto top_level_tree() -> Expected<bool, LexError>;
    auto lex_token() -> Status;
    void skip_shebang();
    auto skip_trivia() -> Status;
    auto line_comment() -> Status;
    auto block_comment() -> Status;
    void push_doc(std::size_t begin, std::size_t end, bool inner, Str text);

    auto open_group(Delimiter delimiter) -> Status;
    auto close_group(Delimiter delimiter) -> Status;
    auto char_or_lifetime() -> Status;
    auto word() -> Status;
    // A number's integer digits: where they end, and the base.
    struct Digits {
        std::size_t end;
        int base;
    };
    auto integer_digits() -> Expected<Digits, LexError>;
    auto float_part(std::size_t pos) -> Expected<std::size_t, LexError>;
    auto number() -> Status;
    auto quoted(std::size_t start, std::size_t quote, EscapeMode mode) -> Status;
    auto raw_quoted(std::size_t start, std::size_t hashes, EscapeMode mode) -> Status;
    auto single_quoted(std::size_t start, std::size_t quote, EscapeMode mode) -> Status;
    auto push_escaped(std::size_t start, std::size_t quote, std::size_t close, EscapeMode mode)
        -> Status;
    auto push_literal(std::size_t start, std::size_t end) -> Status;

    // The text of the tokens from `begin` to `end`, viewing the copy, or
    // the source when there is none.
    auto text(std::size_t begin, std::size_t end) const -> Text {
        const Str part = src_.substr(begin, end - begin);
        return copy_ ? Text::shared(copy_, part) : Text::borrowed(part);
    }

    Rc<const String> copy_;
    Str src_;
    SourceMap* map_;
    std::size_t pos_ = 0;
    // Each open group's mark is the offset of its opening delimiter.
    StreamBuilder built_;
};

// Punctuation is joint when the next character is punctuation too. A comment
// counts as whitespace, and `'` always starts a lifetime or a char literal,
// which are not punctuation tokens to the compiler.
auto Lexer::joint_after(std::size_t pos) const -> bool {
    const char c = at(pos);
    if (!has(pos) || c == '\'' || !is_punct_char(c)) {
        return false;
    }
    return !(c == '/' && (at(pos + 1) == '/' || at(pos + 1) == '*'));
}

// A first line `#!...` that does not open an inner attribute is a shebang.
void Lexer::skip_shebang() {
    if (!src_.substr(pos_).starts_with("#!")) {
        return;
    }
    std::size_t next = pos_ + 2;
    while (has(next) &&
           (at(next) == ' ' || at(next) == '\t' || at(next) == '\n' || at(next) == '\r')) {
        ++next;
    }
    if (at(next) == '[') {
        return;
    }
    while (has(pos_) && at(pos_) != '\n') {
        ++pos_;
    }
}

// At the start of the source: the whole source must be UTF-8, and a BOM and
// a shebang are skipped.
auto Lexer::start() -> Status {
    if (pos_ == 0) {
        if (const auto bad = find_invalid_utf8(src_)) {
            return fail(*bad, "stream did not contain valid UTF-8");
        }
        if (src_.starts_with("\xef\xbb\xbf")) {
            pos_ = 3;
        }
        skip_shebang();
    }
    return Unit{};
}

auto Lexer::run() -> Expected<TokenStream, LexError> {
    TRY(start());
    while (true) {
        TRY_ASSIGN(const bool more, top_level_tree());
        if (!more) {
            return built_.finish();
        }
    }
}

auto Lexer::next() -> Expected<LexedTrees, LexError> {
    TRY(start());
    TRY(top_level_tree());
    return LexedTrees{.trees = built_.finish(), .end = pos_};
}

// Lexes until the top level holds one more tree, or the trees of a run of
// doc comments; false when the source ends first. Trivia after the tree is left
// for the next call, so that lexing stops right after the tree.
auto Lexer::top_level_tree() -> Expected<bool, LexError> {
    const std::size_t before = built_.tokens().size();
    while (true) {
        TRY(skip_trivia());
        if (built_.depth() == 0 && built_.tokens().size() > before) {
            return true;
        }
        if (!has(pos_)) {
            break;
        }
        TRY(lex_token());
        if (built_.depth() == 0) {
            return true;
        }
    }
    if (built_.depth() > 0) {
        const StreamBuilder::Open& group = built_.innermost();
        return fail(group.mark, "unclosed delimiter `" + String(open_text(group.delimiter)) + "`");
    }
    return false;
}

// The token that starts at `pos_`: a group opens or closes, or a token is
// pushed.
auto Lexer::lex_token() -> Status {
    const char c = src_[pos_];
    if (const auto delimiter = delimiter_opened_by(c)) {
        return open_group(*delimiter);
    }
    if (const auto closing = delimiter_closed_by(c)) {
        return close_group(*closing);
    }
    if (c == '\'') {
        return char_or_lifetime();
    }
    if (c == '"') {
        return quoted(pos_, pos_, EscapeMode::Str);
    }
    if (is_ascii_digit(c)) {
        return number();
    }
    if (is_ident_start(src_, pos_)) {
        return word();
    }
    if (is_punct_char(c)) {
        const Span punct_span = span(pos_, pos_ + 1);
        ++pos_;
        push(Punct{
            .ch = c,
            .spacing = joint_after(pos_) ? Spacing::Joint : Spacing::Alone,
            .span = punct_span,
        });
        return Unit{};
    }
    return fail(pos_, "unknown start of token: " + escaped_char(c));
}

auto Lexer::skip_trivia() -> Status {
    while (has(pos_)) {
        const char c = src_[pos_];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            ++pos_;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            const Utf8Char ch = decode_utf8(src_, pos_);
            if (!is_unicode_space(ch.code_point)) {
                return Unit{};
            }
            pos_ += ch.length;
            continue;
        }
        if (c == '/' && at(pos_ + 1) == '/') {
            TRY(line_comment());
            continue;
        }
        if (c == '/' && at(pos_ + 1) == '*') {
            TRY(block_comment());
            continue;
        }
        return Unit{};
    }
    return Unit{};
}

// `//` comment; `///` (not `////`) is an outer doc comment, `//!` an inner one.
auto Lexer::line_comment() -> Status {
    const std::size_t begin = pos_;
    std::size_t end = src_.find('\n', begin);
    if (end == Str::npos) {
        end = src_.size();
    }
    pos_ = end;
    if (end > begin && src_[end - 1] == '\r') {
        --end;
    }
    const Str body = src_.substr(begin + 2, end - begin - 2);
    const bool outer = body.starts_with('/') && !body.starts_with("//");
    const bool inner = body.starts_with('!');
    if (!outer && !inner) {
        return Unit{};
    }
    const Str text = body.substr(1);
    if (const auto cr = text.find('\r'); cr != Str::npos) {
        return fail(begin + 3 + cr, "bare CR not allowed in doc-comment");
    }
    push_doc(begin, end, inner, text);
    return Unit{};
}

// `/* */` comment, nested; `/**` (not `/***` or `/**/`) is an outer doc
// comment, `/*!` an inner one.
auto Lexer::block_comment() -> Status {
    const std::size_t begin = pos_;
    const bool inner = at(begin + 2) == '!';
    const bool outer = at(begin + 2) == '*' && at(begin + 3) != '*' && at(begin + 3) != '/';
    std::size_t pos = begin + 2;
    std::size_t depth = 1;
    while (has(pos)) {
        if (at(pos) == '/' && at(pos + 1) == '*') {
            ++depth;
            pos += 2;
        } else if (at(pos) == '*' && at(pos + 1) == '/') {
            --depth;
            pos += 2;
            if (depth == 0) {
                break;
            }
        } else {
            ++pos;
        }
    }
    if (depth != 0) {
        return fail(begin, outer || inner ? "unterminated block doc-comment"
                                          : "unterminated block comment");
    }
    pos_ = pos;
    if (!outer && !inner) {
        return Unit{};
    }
    const Str text = src_.substr(begin + 3, pos - 2 - (begin + 3));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            return fail(begin + 3 + i, "bare CR not allowed in block doc-comment");
        }
    }
    push_doc(begin, pos, inner, normalize_newlines(text));
    return Unit{};
}

// A doc comment as the compiler hands it to a macro: `#` (`!`) `[doc = "..."]`,
// every token at the comment's span.
void Lexer::push_doc(std::size_t begin, std::size_t end, bool inner, Str text) {
    const Span doc_span = span(begin, end);
    push(Punct{.ch = '#', .spacing = Spacing::Alone, .span = doc_span});
    if (inner) {
        push(Punct{.ch = '!', .spacing = Spacing::Alone, .span = doc_span});
    }
    TokenStream body;
    body.push_back(make_ident("doc", doc_span));
    body.push_back(Punct{.ch = '=', .spacing = Spacing::Alone, .span = doc_span});
    body.push_back(Literal{.text = "\"" + escape_debug(text) + "\"", .span = doc_span});
    push(make_group(Delimiter::Bracket, MOVE(body), doc_span, doc_span, doc_span));
}

// The lexer itself keeps groups on the heap, but the trees it builds are
// destroyed recursively, so nesting is bounded by the engine's one limit.
auto Lexer::open_group(Delimiter delimiter) -> Status {
    if (built_.depth() >= kMaxNesting) {
        return fail(pos_, nesting_too_deep_message());
    }
    built_.open(StreamBuilder::Open{
        .delimiter = delimiter,
        .span = Span::call_site(),
        .span_open = span(pos_, pos_ + 1),
        .span_close = Span::call_site(),
        .mark = pos_,
        .tokens = {},
    });
    ++pos_;
    return Unit{};
}

auto Lexer::close_group(Delimiter delimiter) -> Status {
    const char c = src_[pos_];
    if (built_.depth() == 0) {
        return fail(pos_, String("unexpected closing delimiter: `") + c + "`");
    }
    StreamBuilder::Open& group = built_.innermost();
    if (group.delimiter != delimiter) {
        return fail(pos_, String("mismatched closing delimiter: `") + c + "`");
    }
    group.span_close = span(pos_, pos_ + 1);
    group.span = span(group.mark, pos_ + 1);
    ++pos_;
    built_.close();
    return Unit{};
}

// `'`: a char literal (`'a'`, `'\n'`) or a lifetime or label (`'a`), which
// becomes a joint `'` and an identifier, both at the lifetime's span.
auto Lexer::char_or_lifetime() -> Status {
    const std::size_t start = pos_;
    if (!has(start + 1)) {
        return fail(start, "unterminated character literal");
    }
    if (at(start + 1) != '\\' && is_ident_continue(src_, start + 1)) {
        const std::size_t first_length = decode_utf8(src_, start + 1).length;
        if (at(start + 1 + first_length) != '\'') {
            std::size_t name = start + 1;
            if (at(name) == 'r' && at(name + 1) == '#' && is_ident_start(src_, name + 2)) {
                name += 2;
            }
            const std::size_t end = ident_continue_end(src_, name);
            if (at(end) == '\'') {
                return fail(start, "character literal may only contain one codepoint");
            }
            if (is_ascii_digit(at(start + 1))) {
                return fail(start, "lifetimes cannot start with a number");
            }
            const Span lifetime_span = span(start, end);
            push(Punct{.ch = '\'', .spacing = Spacing::Joint, .span = lifetime_span});
            push(Ident{.text = text(start + 1, end), .span = lifetime_span});
            pos_ = end;
            return Unit{};
        }
    }
    return single_quoted(start, start, EscapeMode::Char);
}

// A char or byte literal whose opening quote is at `quote`.
auto Lexer::single_quoted(std::size_t start, std::size_t quote, EscapeMode mode) -> Status {
    const char* unterminated =
        mode == EscapeMode::Byte ? "unterminated byte constant" : "unterminated character literal";
    std::size_t pos = quote + 1;
    if (at(pos) == '\'' && at(pos + 1) != '\'') {
        return fail(start,
                    mode == EscapeMode::Byte ? "empty byte literal" : "empty character literal");
    }
    // The first character may be an unescaped `'` (`'''`), refused below.
    bool first = true;
    while (true) {
        if (!has(pos) || at(pos) == '\n') {
            return fail(start, unterminated);
        }
        if (at(pos) == '\\') {
            pos += 2;
        } else if (at(pos) == '\'' && !first) {
            break;
        } else {
            pos += decode_utf8(src_, pos).length;
        }
        first = false;
    }
    return push_escaped(start, quote, pos, mode);
}

// A quoted string whose opening quote is at `quote`.
auto Lexer::quoted(std::size_t start, std::size_t quote, EscapeMode mode) -> Status {
    const std::size_t pos = find_closing_quote(src_, quote + 1);
    if (pos == Str::npos) {
        return fail(start, mode == EscapeMode::ByteStr ? "unterminated double quote byte string"
                           : mode == EscapeMode::CStr  ? "unterminated C string"
                                                       : "unterminated double quote string");
    }
    return push_escaped(start, quote, pos, mode);
}

// A raw string whose `#`s start at `hashes` (right after the `r`).
auto Lexer::raw_quoted(std::size_t start, std::size_t hashes, EscapeMode mode) -> Status {
    const RawStringScan raw = scan_raw_string(src_, hashes);
    const std::size_t count = raw.hashes;
    if (count > 255) {
        return fail(start,
                    "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, "
                    "but found " +
                        decimal(count));
    }
    if (at(raw.quote) != '"') {
        return fail(raw.quote,
                    "found invalid character; only `#` is allowed in raw string delimitation");
    }
    if (raw.close == Str::npos) {
        return fail(start, "unterminated raw string");
    }
    const std::size_t body_begin = raw.body_begin();
    const auto value = raw_body_value(src_.substr(body_begin, raw.close - body_begin), mode);
    if (!value.ok()) {
        return fail(body_begin + value.error().offset, value.error().message);
    }
    return push_literal(start, scan_suffix(raw.end()));
}

// Checks the escapes between the quotes at `quote` and `close`, then pushes
// the literal from `start` with its suffix.
auto Lexer::push_escaped(std::size_t start, std::size_t quote, std::size_t close, EscapeMode mode)
    -> Status {
    const Str body = src_.substr(quote + 1, close - quote - 1);
    const auto value = unescape(body, mode);
    if (!value.ok()) {
        return fail(quote + 1 + value.error().offset, value.error().message);
    }
    return push_literal(start, scan_suffix(close + 1));
}

auto Lexer::push_literal(std::size_t start, std::size_t end) -> Status {
    const Str literal = src_.substr(start, end - start);
    push(Literal{
        .text = literal.find('\r') == Str::npos ? text(start, end) : normalize_newlines(literal),
        .span = span(start, end),
    });
    pos_ = end;
    return Unit{};
}

// An identifier, a keyword, a raw identifier, or a literal with a letter
// prefix (`b'x'`, `b"x"`, `br"x"`, `r"x"`, `c"x"`, `cr"x"`).
auto Lexer::word() -> Status {
    const std::size_t start = pos_;
    const char c = src_[start];
    const char next = at(start + 1);
    if (c == 'b' && next == '\'') {
        return single_quoted(start, start + 1, EscapeMode::Byte);
    }
    if ((c == 'b' || c == 'c') && next == '"') {
        return quoted(start, start + 1, c == 'b' ? EscapeMode::ByteStr : EscapeMode::CStr);
    }
    if ((c == 'b' || c == 'c') && next == 'r' && (at(start + 2) == '"' || at(start + 2) == '#')) {
        return raw_quoted(start, start + 2, c == 'b' ? EscapeMode::ByteStr : EscapeMode::CStr);
    }
    if (c == 'r' && next == '"') {
        return raw_quoted(start, start + 1, EscapeMode::Str);
    }
    if (c == 'r' && next == '#') {
        if (!is_ident_start(src_, start + 2)) {
            return raw_quoted(start, start + 1, EscapeMode::Str);
        }
        const std::size_t end = ident_end(src_, start + 2);
        const Str name = src_.substr(start + 2, end - start - 2);
        if (!can_be_raw(name)) {
            return fail(start, "`" + String(name) + "` cannot be a raw identifier");
        }
        push(Ident{.text = text(start, end), .span = span(start, end)});
        pos_ = end;
        return Unit{};
    }
    const std::size_t end = ident_end(src_, start);
    push(Ident{.text = text(start, end), .span = span(start, end)});
    pos_ = end;
    return Unit{};
}

// The digits of an integer literal's value from the lexer's position: `0b`,
// `0o` or `0x` and digits of that base, or decimal digits.
auto Lexer::integer_digits() -> Expected<Digits, LexError> {
    std::size_t pos = pos_;
    if (at(pos) != '0' || (at(pos + 1) != 'b' && at(pos + 1) != 'o' && at(pos + 1) != 'x')) {
        while (is_ascii_digit(at(pos)) || at(pos) == '_') {
            ++pos;
        }
        return Digits{.end = pos, .base = 10};
    }
    const int base = at(pos + 1) == 'b' ? 2 : at(pos + 1) == 'o' ? 8 : 16;
    pos += 2;
    bool has_digits = false;
    if (base == 16) {
        while (is_hex_digit(at(pos)) || at(pos) == '_') {
            has_digits = has_digits || at(pos) != '_';
            ++pos;
        }
    } else {
        while (is_ascii_digit(at(pos)) || at(pos) == '_') {
            if (at(pos) != '_' && at(pos) - '0' >= base) {
                return fail(pos, "invalid digit for a base " + decimal(base) + " literal");
            }
            has_digits = has_digits || at(pos) != '_';
            ++pos;
        }
    }
    if (!has_digits) {
        return fail(pos_, "no valid digits found for number");
    }
    return Digits{.end = pos, .base = base};
}

// The fraction and exponent of a float literal after the integer digits
// ending at `pos`; `pos` itself when there are none (an integer).
auto Lexer::float_part(std::size_t pos) -> Expected<std::size_t, LexError> {
    bool exponent = false;
    if (at(pos) == '.' && at(pos + 1) != '.' && !is_ident_start(src_, pos + 1)) {
        ++pos;
        if (is_ascii_digit(at(pos))) {
            while (is_ascii_digit(at(pos)) || at(pos) == '_') {
                ++pos;
            }
            exponent = at(pos) == 'e' || at(pos) == 'E';
        }
    } else {
        exponent = at(pos) == 'e' || at(pos) == 'E';
    }
    if (!exponent) {
        return pos;
    }
    ++pos;
    if (at(pos) == '+' || at(pos) == '-') {
        ++pos;
    }
    bool has_digits = false;
    while (is_ascii_digit(at(pos)) || at(pos) == '_') {
        has_digits = has_digits || at(pos) != '_';
        ++pos;
    }
    if (!has_digits) {
        return fail(pos_, "expected at least one digit in exponent");
    }
    return pos;
}

// An integer or float literal. After an integer, `.` belongs to a float only
// when neither another `.` (`1..2`) nor an identifier (`1.foo()`) follows;
// `0.1` in `x.0.1` stays one float literal, as the compiler lexes it.
auto Lexer::number() -> Status {
    TRY_ASSIGN(const Digits digits, integer_digits());
    TRY_ASSIGN(const std::size_t end, float_part(digits.end));
    if (end != digits.end && digits.base != 10) {
        return fail(pos_, String(digits.base == 2   ? "binary"
                                 : digits.base == 8 ? "octal"
                                                    : "hexadecimal") +
                              " float literal is not supported");
    }
    return push_literal(pos_, scan_suffix(end));
}

}  // namespace

auto lex(Str source, SourceMap* map) -> Expected<TokenStream, LexError> {
    return Lexer(source, make_rc<const String>(source), map, 0).run();
}

auto lex_next(Str source, std::size_t offset, SourceMap* map) -> Expected<LexedTrees, LexError> {
    return Lexer(source, nullptr, map, offset).next();
}

}  // namespace causeway
