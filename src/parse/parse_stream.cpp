#include "parse/parse_stream.h"

#include "lex/literal.h"

namespace causeway {

// Lengths are compared first: that settles almost every test without
// comparing characters.
auto is_reserved_keyword(std::string_view text) -> bool {
#define KEYWORD(name, spelling, reserved)                                            \
    if (reserved && text.size() == sizeof(spelling) - 1 && text == spelling) { \
        return true;                                                                 \
    }
#include "parse/keyword.def"
#undef KEYWORD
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
            return ident && !is_reserved_keyword(ident->first->text);
        }
        case Test::Lifetime:
            return cursor.lifetime().has_value();
        case Test::Literal:
            return cursor.literal().has_value();
        case Test::StrLiteral: {
            const auto literal = cursor.literal();
            return literal && literal_kind(literal->first->text) == LiteralKind::Str;
        }
        case Test::IntLiteral: {
            const auto literal = cursor.literal();
            return literal && literal_kind(literal->first->text) == LiteralKind::Int;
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
            cursor_ = cursor_.ident()->second;
            break;
        case TokenKind::Test::Literal:
        case TokenKind::Test::StrLiteral:
        case TokenKind::Test::IntLiteral:
            cursor_ = cursor_.literal()->second;
            break;
    }
    return span;
}

auto ParseStream::parse_ident() -> Result<Ident> {
    const auto ident = cursor_.ident();
    if (!ident || is_reserved_keyword(ident->first->text)) {
        return error("expected identifier");
    }
    cursor_ = ident->second;
    return *ident->first;
}

auto ParseStream::parse_any_ident() -> Result<Ident> {
    const auto ident = cursor_.ident();
    if (!ident) {
        return error("expected identifier");
    }
    cursor_ = ident->second;
    return *ident->first;
}

auto ParseStream::parse_keyword(const TokenKind& kind) -> Result<Ident> {
    const auto ident = cursor_.ident();
    if (!ident || !kind.peek(cursor_)) {
        return error("expected " + std::string(kind.display));
    }
    cursor_ = ident->second;
    return *ident->first;
}

auto ParseStream::parse_literal() -> Result<Literal> {
    const auto literal = cursor_.literal();
    if (!literal) {
        return error("expected literal");
    }
    cursor_ = literal->second;
    return *literal->first;
}

auto ParseStream::parse_token_tree() -> Result<TokenTree> {
    const auto tree = cursor_.token_tree();
    if (!tree) {
        return error("expected token tree");
    }
    cursor_ = tree->second;
    return *tree->first;
}

auto ParseStream::parse_rest() -> TokenStream {
    TokenStream out;
    while (const auto tree = cursor_.token_tree()) {
        out.push_back(*tree->first);
        cursor_ = tree->second;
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
