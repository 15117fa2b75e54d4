// Token records to TokenStreams and back.
#include "capi/records.h"

#include <cstddef>
#include <cstring>

#include "base/ascii.h"
#include "base/check.h"
#include "base/limits.h"
#include "base/option.h"
#include "base/string.h"
#include "base/vec.h"
#include "lex/unescape.h"
#include "token/walk.h"

namespace causeway {
namespace {

// Token kinds, delimiters and spacings travel as the C enums' values, and
// the enums of the token model are converted by a cast.
static_assert(static_cast<int>(Delimiter::Parenthesis) == CW_PARENTHESIS);
static_assert(static_cast<int>(Delimiter::Brace) == CW_BRACE);
static_assert(static_cast<int>(Delimiter::Bracket) == CW_BRACKET);
static_assert(static_cast<int>(Delimiter::None) == CW_NONE);
static_assert(static_cast<int>(Spacing::Alone) == CW_ALONE);
static_assert(static_cast<int>(Spacing::Joint) == CW_JOINT);

// Span ids travel as they are, the located bit included.
static_assert(Span::kCallSiteAt == CW_SPAN_CALL_SITE_AT);

// The record layout the bridge mirrors, field by field.
static_assert(sizeof(cw_token) == 28 && alignof(cw_token) == 4);
static_assert(offsetof(cw_token, kind) == 0 && offsetof(cw_token, delimiter) == 1 &&
              offsetof(cw_token, spacing) == 2 && offsetof(cw_token, raw) == 3 &&
              offsetof(cw_token, ch) == 4 && offsetof(cw_token, span) == 8 &&
              offsetof(cw_token, span_open) == 12 && offsetof(cw_token, span_close) == 16 &&
              offsetof(cw_token, len) == 20 && offsetof(cw_token, offset) == 24);
constexpr std::size_t kWord = sizeof(std::size_t);
static_assert(sizeof(void*) == kWord && sizeof(cw_input) == 4 * kWord &&
              offsetof(cw_input, count) == kWord && offsetof(cw_input, pool) == 2 * kWord &&
              offsetof(cw_input, pool_len) == 3 * kWord);
static_assert(sizeof(cw_output) == 4 * kWord && offsetof(cw_output, count) == kWord &&
              offsetof(cw_output, pool) == 2 * kWord && offsetof(cw_output, pool_len) == 3 * kWord);

// An identifier's text: ASCII letters, digits and `_` (not starting with a
// digit), or non-ASCII characters, which the compiler has checked already.
// Plain ASCII text, the usual case, is not scanned a second time.
auto is_ident_text(Str text) -> bool {
    const char* chars = text.data();
    const std::size_t size = text.size();
    if (size == 0 || is_ascii_digit(chars[0])) {
        return false;
    }
    bool ascii = true;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = chars[i];
        const auto byte = static_cast<unsigned char>(c);
        if (!is_ascii_word(c) && byte < 0x80) {
            return false;
        }
        ascii = ascii && byte < 0x80;
    }
    return ascii || !find_invalid_utf8(text);
}

// The text of an identifier or literal record; nothing when it does not lie
// in the pool.
auto pool_text(const cw_input& in, const cw_token& record) -> Option<Str> {
    if (record.offset > in.pool_len || record.len > in.pool_len - record.offset) {
        return None;
    }
    return Str(in.pool + record.offset, record.len);
}

// How many trees records [begin, end) hold at their own level, so that each
// stream is allocated once. Only a reservation: lengths that are malformed
// (refused when their records are read) merely misjudge it.
auto direct_trees(const cw_token* tokens, std::size_t begin, std::size_t end) -> std::size_t {
    std::size_t count = 0;
    for (std::size_t j = begin; j < end; ++count) {
        j += 1 + (tokens[j].kind == CW_GROUP ? std::size_t{tokens[j].len} : 0);
    }
    return count;
}

auto malformed(String message) -> RecordsError {
    return RecordsError{
        .kind = RecordsError::Kind::Malformed,
        .message = MOVE(message),
        .span = {},
    };
}

auto malformed(std::size_t index, Str what) -> RecordsError {
    return malformed("malformed token record " + decimal(index) + ": " + String(what));
}

// Appends the identifier, punctuation or literal of record `index` to `out`,
// its text a view of `pool` (the whole string pool) where it can be.
auto read_leaf(const cw_input& in, const Text& pool, std::size_t index, TokenStream& out)
    -> Expected<Unit, RecordsError> {
    const cw_token& record = in.tokens[index];
    const Span span{record.span};
    switch (record.kind) {
        case CW_IDENT: {
            const Option<Str> text = pool_text(in, record);
            if (!text) {
                return malformed(index, "text outside the string pool");
            }
            if (record.raw > 1 || !is_ident_text(*text)) {
                return malformed(index, "invalid identifier");
            }
            out.push_back(Ident{
                .text = record.raw == 1 ? Text("r#" + String(*text))
                                        : pool.substr(record.offset, record.len),
                .span = span,
            });
            return Unit{};
        }
        case CW_PUNCT: {
            if (record.ch > 0x7f || !is_punct_char(static_cast<char>(record.ch))) {
                return malformed(index, "invalid punctuation character");
            }
            if (record.spacing > CW_JOINT) {
                return malformed(index, "invalid spacing");
            }
            out.push_back(Punct{
                .ch = static_cast<char>(record.ch),
                .spacing = static_cast<Spacing>(record.spacing),
                .span = span,
            });
            return Unit{};
        }
        case CW_LITERAL: {
            const Option<Str> text = pool_text(in, record);
            if (!text) {
                return malformed(index, "text outside the string pool");
            }
            if (text->empty() || find_invalid_utf8(*text)) {
                return malformed(index, "invalid literal");
            }
            out.push_back(Literal{.text = pool.substr(record.offset, record.len), .span = span});
            return Unit{};
        }
        default:
            return malformed(index, "invalid kind");
    }
}

}  // namespace

// The trees built are destroyed recursively, so their depth is bounded.
auto from_records(const cw_input& in, PoolText holding) -> Expected<TokenStream, RecordsError> {
    if (in.count > 0 && in.tokens == nullptr) {
        return malformed("malformed token records: the record array is missing");
    }
    if (in.pool_len > 0 && in.pool == nullptr) {
        return malformed("malformed token records: the string pool is missing");
    }
    // Every identifier and literal views this one text.
    const Str whole(in.pool, in.pool_len);
    const Text pool = holding == PoolText::Borrow ? Text::borrowed(whole) : Text(whole);
    // Each open group's mark is one past its last record.
    StreamBuilder built;
    built.tokens().reserve(direct_trees(in.tokens, 0, in.count));
    std::size_t i = 0;
    while (true) {
        const std::size_t end = built.depth() == 0 ? in.count : built.innermost().mark;
        if (i == end) {
            if (built.depth() == 0) {
                break;
            }
            built.close();
            continue;
        }
        const std::size_t index = i;
        const cw_token& record = in.tokens[i];
        i += 1;
        if (record.kind != CW_GROUP) {
            TRY(read_leaf(in, pool, index, built.tokens()));
            continue;
        }
        if (record.delimiter > CW_NONE) {
            return malformed(index, "invalid delimiter");
        }
        if (record.len > end - i) {
            return malformed(index, "group runs past its enclosing group");
        }
        if (built.depth() >= kMaxNesting) {
            return RecordsError{
                .kind = RecordsError::Kind::TooDeep,
                .message = nesting_too_deep_message(),
                .span = Span{record.span_open},
            };
        }
        built.open(StreamBuilder::Open{
            .delimiter = static_cast<Delimiter>(record.delimiter),
            .span = Span{record.span},
            .span_open = Span{record.span_open},
            .span_close = Span{record.span_close},
            .mark = i + record.len,
            .tokens = {},
        });
        built.tokens().reserve(direct_trees(in.tokens, i, i + record.len));
    }
    return built.finish();
}

namespace {

constexpr std::size_t kMaxU32 = 0xffffffff;

// The output being built, in buffers that are handed over as they stand
// (the base library's allocations come from malloc), so that cw_free_output
// can release them without knowing C++ types. A builder that is not
// published frees them.
class Builder {
public:
    // Room for what a derive's output most likely holds: a thousand records
    // or two, each identifier a few characters of the pool.
    Builder() {
        records_.reserve(2048);
        pool_.reserve(8192);
    }

    // Appends a record of `kind` at `span`, its other fields zero, for the
    // caller to fill in; it stays valid until the next one.
    auto add(std::uint8_t kind, Span span) -> cw_token& {
        cw_token& record = records_.emplace_back();
        record.kind = kind;
        record.span = span.id;
        return record;
    }

    // Appends `text` to the pool, where `record` refers to it. Offsets and
    // lengths that overflow their 32 bits are caught by fits().
    void add_text(cw_token& record, Str text) {
        record.offset = static_cast<std::uint32_t>(pool_.size());
        record.len = static_cast<std::uint32_t>(text.size());
        pool_.append(text);
    }

    auto count() const -> std::size_t { return records_.size(); }
    auto record(std::size_t index) -> cw_token& { return records_[index]; }

    // Whether every offset and length fits in its 32 bits: none exceeds the
    // pool's size or the count of records.
    auto fits() const -> bool { return pool_.size() <= kMaxU32 && records_.size() <= kMaxU32; }

    // Hands the buffers over to `out`; an empty one stays, and goes with
    // the builder.
    void publish(cw_output& out) {
        const std::size_t count = records_.size();
        const std::size_t pool_len = pool_.size();
        out = cw_output{
            .tokens = count == 0 ? nullptr : records_.release_buffer(),
            .count = count,
            .pool = pool_len == 0 ? nullptr : pool_.release_buffer(),
            .pool_len = pool_len,
        };
    }

private:
    Vec<cw_token> records_;
    String pool_;
};

// Flattens `tokens` into records in pre-order.
void to_records(const TokenStream& tokens, Builder& builder) {
    TreeWalk walk(tokens);
    while (true) {
        const TreeWalk::Step step = walk.next();
        if (step == TreeWalk::Step::Done) {
            return;
        }
        if (step == TreeWalk::Step::Close) {
            // The mark is the group record's index.
            builder.record(walk.mark()).len =
                static_cast<std::uint32_t>(builder.count() - walk.mark() - 1);
            continue;
        }
        const TokenTree& tree = walk.tree();
        if (step == TreeWalk::Step::Open) {
            const Group& group = tree.group();
            const std::size_t index = builder.count();
            cw_token& record = builder.add(CW_GROUP, group.span);
            record.delimiter = static_cast<std::uint8_t>(group.delimiter);
            record.span_open = group.span_open.id;
            record.span_close = group.span_close.id;
            walk.set_mark(index);
        } else if (tree.is_ident()) {
            const Ident& ident = tree.ident();
            cw_token& record = builder.add(CW_IDENT, ident.span);
            // Ident::unraw() spelled out, to test the raw prefix once: as
            // a call on every identifier it costs the check of 1,000
            // derives 6 M instructions.
            Str text = ident.text.view();
            if (ident.is_raw()) {
                record.raw = 1;
                text.remove_prefix(2);
            }
            builder.add_text(record, text);
        } else if (tree.is_punct()) {
            const Punct& punct = tree.punct();
            cw_token& record = builder.add(CW_PUNCT, punct.span);
            record.ch = static_cast<unsigned char>(punct.ch);
            record.spacing = static_cast<std::uint8_t>(punct.spacing);
        } else {
            const Literal& literal = tree.literal();
            builder.add_text(builder.add(CW_LITERAL, literal.span), literal.text);
        }
    }
}

}  // namespace

auto to_output(const TokenStream& tokens, cw_output& out) -> Expected<Unit, Fault> {
    Builder builder;
    to_records(tokens, builder);
    CHECK(builder.fits());
    builder.publish(out);
    return Unit{};
}

}  // namespace causeway
