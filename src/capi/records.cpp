// Token records to TokenStreams and back.
#include "capi/records.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/check.h"
#include "base/limits.h"

namespace causeway {
namespace {

// The characters a punctuation token may hold.
constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
auto is_utf8(std::string_view text) -> bool {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            i += 1;
            continue;
        }
        std::size_t extra = 0;
        std::uint32_t code = 0;
        std::uint32_t min = 0;
        if ((lead & 0xe0) == 0xc0) {
            extra = 1;
            code = lead & 0x1f;
            min = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2;
            code = lead & 0x0f;
            min = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3;
            code = lead & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i <= extra) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3f);
        }
        if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// An identifier's text: ASCII letters, digits and `_` (not starting with a
// digit), or non-ASCII characters, which the compiler has checked already.
auto is_ident_text(std::string_view text) -> bool {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) {
        return false;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!word && byte < 0x80) {
            return false;
        }
    }
    return is_utf8(text);
}

// The text of an identifier or literal record; nothing when it does not lie
// in the pool.
auto pool_text(const cw_input& in, const cw_token& record) -> std::optional<std::string_view> {
    if (record.offset > in.pool_len || record.len > in.pool_len - record.offset) {
        return std::nullopt;
    }
    return std::string_view(in.pool + record.offset, record.len);
}

auto malformed(std::string message) -> Records {
    return RecordsError{
        .kind = RecordsError::Kind::Malformed,
        .message = std::move(message),
        .span = {},
    };
}

auto malformed(std::size_t index, std::string_view what) -> Records {
    return malformed("malformed token record " + std::to_string(index) + ": " + std::string(what));
}

}  // namespace

// Groups are built with an explicit stack, so that nesting costs heap, not
// native stack; the depth is bounded all the same, as the trees built are
// destroyed recursively.
auto from_records(const cw_input& in) -> Records {
    if (in.count > 0 && in.tokens == nullptr) {
        return malformed("malformed token records: the record array is missing");
    }
    if (in.pool_len > 0 && in.pool == nullptr) {
        return malformed("malformed token records: the string pool is missing");
    }
    struct Frame {
        // One past the frame's last record.
        std::size_t end;
        Delimiter delimiter;
        Span span;
        Span span_open;
        Span span_close;
        TokenStream tokens;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{
        .end = in.count,
        .delimiter = Delimiter::None,
        .span = Span::call_site(),
        .span_open = Span::call_site(),
        .span_close = Span::call_site(),
        .tokens = {},
    });
    std::size_t i = 0;
    while (true) {
        if (i == stack.back().end) {
            if (stack.size() == 1) {
                break;
            }
            Frame done = std::move(stack.back());
            stack.pop_back();
            stack.back().tokens.push_back(make_group(done.delimiter, std::move(done.tokens),
                                                     done.span, done.span_open, done.span_close));
            continue;
        }
        const std::size_t index = i;
        const cw_token& record = in.tokens[i];
        i += 1;
        const Span span{record.span};
        switch (record.kind) {
            case CW_GROUP: {
                if (record.delimiter > CW_NONE) {
                    return malformed(index, "invalid delimiter");
                }
                if (record.len > stack.back().end - i) {
                    return malformed(index, "group runs past its enclosing group");
                }
                // The stack holds the top level besides every open group.
                if (stack.size() > kMaxNesting) {
                    return RecordsError{
                        .kind = RecordsError::Kind::TooDeep,
                        .message = nesting_too_deep_message(),
                        .span = Span{record.span_open},
                    };
                }
                stack.push_back(Frame{
                    .end = i + record.len,
                    .delimiter = static_cast<Delimiter>(record.delimiter),
                    .span = span,
                    .span_open = Span{record.span_open},
                    .span_close = Span{record.span_close},
                    .tokens = {},
                });
                break;
            }
            case CW_IDENT: {
                const std::optional<std::string_view> text = pool_text(in, record);
                if (!text) {
                    return malformed(index, "text outside the string pool");
                }
                if (record.raw > 1 || !is_ident_text(*text)) {
                    return malformed(index, "invalid identifier");
                }
                std::string full = record.raw == 1 ? "r#" : "";
                full += *text;
                stack.back().tokens.push_back(Ident{.text = std::move(full), .span = span});
                break;
            }
            case CW_PUNCT: {
                if (record.ch > 0x7f || record.ch == 0 ||
                    kPunctChars.find(static_cast<char>(record.ch)) == std::string_view::npos) {
                    return malformed(index, "invalid punctuation character");
                }
                if (record.spacing > CW_JOINT) {
                    return malformed(index, "invalid spacing");
                }
                stack.back().tokens.push_back(Punct{
                    .ch = static_cast<char>(record.ch),
                    .spacing = static_cast<Spacing>(record.spacing),
                    .span = span,
                });
                break;
            }
            case CW_LITERAL: {
                const std::optional<std::string_view> text = pool_text(in, record);
                if (!text) {
                    return malformed(index, "text outside the string pool");
                }
                if (text->empty() || !is_utf8(*text)) {
                    return malformed(index, "invalid literal");
                }
                stack.back().tokens.push_back(Literal{.text = std::string(*text), .span = span});
                break;
            }
            default:
                return malformed(index, "invalid kind");
        }
    }
    return std::move(stack.back().tokens);
}

namespace {

// The output being built: records and pool, moved into malloc'd buffers at
// the end so that cw_free_output can release them without knowing C++ types.
struct Builder {
    std::vector<cw_token> records;
    std::string pool;

    void add_text(cw_token& record, std::string_view text) {
        CHECK(pool.size() <= std::numeric_limits<std::uint32_t>::max());
        CHECK(text.size() <= std::numeric_limits<std::uint32_t>::max() - pool.size());
        record.offset = static_cast<std::uint32_t>(pool.size());
        record.len = static_cast<std::uint32_t>(text.size());
        pool += text;
    }
};

auto blank_record(std::uint8_t kind, Span span) -> cw_token {
    return cw_token{
        .kind = kind,
        .delimiter = 0,
        .spacing = 0,
        .raw = 0,
        .ch = 0,
        .span = span.id,
        .span_open = 0,
        .span_close = 0,
        .len = 0,
        .offset = 0,
    };
}

// Flattens `tokens` into records in pre-order, with an explicit stack.
void to_records(const TokenStream& tokens, Builder& builder) {
    constexpr std::size_t kNoRecord = std::numeric_limits<std::size_t>::max();
    struct Frame {
        const TokenStream* stream;
        std::size_t next;
        // The index of the group record whose contents this frame walks.
        std::size_t record;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{.stream = &tokens, .next = 0, .record = kNoRecord});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.stream->size()) {
            if (top.record != kNoRecord) {
                const std::size_t inside = builder.records.size() - top.record - 1;
                CHECK(inside <= std::numeric_limits<std::uint32_t>::max());
                builder.records[top.record].len = static_cast<std::uint32_t>(inside);
            }
            stack.pop_back();
            continue;
        }
        const TokenTree& tree = (*top.stream)[top.next];
        top.next += 1;
        if (tree.is_group()) {
            const Group& group = tree.group();
            cw_token record = blank_record(CW_GROUP, group.span);
            record.delimiter = static_cast<std::uint8_t>(group.delimiter);
            record.span_open = group.span_open.id;
            record.span_close = group.span_close.id;
            builder.records.push_back(record);
            stack.push_back(Frame{
                .stream = &group.contents(),
                .next = 0,
                .record = builder.records.size() - 1,
            });
            continue;
        }
        if (tree.is_ident()) {
            const Ident& ident = tree.ident();
            cw_token record = blank_record(CW_IDENT, ident.span);
            record.raw = ident.is_raw() ? 1 : 0;
            builder.add_text(record, ident.unraw());
            builder.records.push_back(record);
            continue;
        }
        if (tree.is_punct()) {
            const Punct& punct = tree.punct();
            cw_token record = blank_record(CW_PUNCT, punct.span);
            record.ch = static_cast<unsigned char>(punct.ch);
            record.spacing = static_cast<std::uint8_t>(punct.spacing);
            builder.records.push_back(record);
            continue;
        }
        const Literal& literal = tree.literal();
        cw_token record = blank_record(CW_LITERAL, literal.span);
        builder.add_text(record, literal.text);
        builder.records.push_back(record);
    }
}

// Hands the records and pool over to `out` in malloc'd buffers.
void publish(const Builder& builder, cw_output& out) {
    cw_token* records = nullptr;
    char* pool = nullptr;
    if (!builder.records.empty()) {
        records = static_cast<cw_token*>(std::malloc(builder.records.size() * sizeof(cw_token)));
        if (records == nullptr) {
            throw std::bad_alloc();
        }
        std::memcpy(records, builder.records.data(), builder.records.size() * sizeof(cw_token));
    }
    if (!builder.pool.empty()) {
        pool = static_cast<char*>(std::malloc(builder.pool.size()));
        if (pool == nullptr) {
            std::free(records);
            throw std::bad_alloc();
        }
        std::memcpy(pool, builder.pool.data(), builder.pool.size());
    }
    out = cw_output{
        .tokens = records,
        .count = builder.records.size(),
        .pool = pool,
        .pool_len = builder.pool.size(),
    };
}

}  // namespace

void to_output(const TokenStream& tokens, cw_output& out) {
    Builder builder;
    to_records(tokens, builder);
    publish(builder, out);
}

}  // namespace causeway
