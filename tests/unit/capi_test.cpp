/*
 * Exercises the C record interface in both directions: flat token records become a token stream
 * and go back, and the derive entry point takes and returns such records. Inputs are assembled as
 * a pre-order array of records plus one shared text pool, and are viewed as a `cw_input` only once
 * building is finished. Results sit in an owner that releases them through the engine's free call.
 * The tests then compare records field by field, or read an output back as tokens to look at its
 * text and spans.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/limits.h"
#include "capi/records.h"
#include "causeway/engine.h"
#include "support.h"

namespace causeway {
namespace {

// Builds an input record array the way the bridge does.
class RecordArray {
public:
    // The text goes into the pool without the `r#` prefix; rawness travels in the flag alone, so
    // `u8` with `raw` set stands for `r#u8`.
    void ident(std::string_view text, std::uint32_t span, bool raw = false) {
        cw_token record = blank(CW_IDENT, span);
        record.raw = raw ? 1 : 0;
        add_text(record, text);
    }
    void literal(std::string_view text, std::uint32_t span) {
        add_text(blank(CW_LITERAL, span), text);
    }
    void punct(char ch, cw_spacing spacing, std::uint32_t span) {
        cw_token record = blank(CW_PUNCT, span);
        // The step through unsigned char keeps a character with its high bit set from being
        // sign-extended into a huge code where char is signed.
        record.ch = static_cast<unsigned char>(ch);
        record.spacing = static_cast<std::uint8_t>(spacing);
        tokens.push_back(record);
    }
    // Opens a group; close() fills in its length.
    void open(cw_delimiter delimiter, std::uint32_t span, std::uint32_t span_open,
              std::uint32_t span_close) {
        cw_token record = blank(CW_GROUP, span);
        record.delimiter = static_cast<std::uint8_t>(delimiter);
        record.span_open = span_open;
        record.span_close = span_close;
        // An index is kept rather than a pointer, because later `push_back` calls may reallocate
        // `tokens`.
        open_.push_back(tokens.size());
        tokens.push_back(record);
    }
    // Needs a group that is still open, since `back()` on an empty vector is undefined. The
    // innermost open group is closed first.
    void close() {
        const std::size_t group = open_.back();
        open_.pop_back();
        // The length counts the records nested at any depth, not just direct children. In
        // `sample()` the undelimited group is record 9 and closes when there are 12 records, so 12
        // - 9 - 1 = 2: the brace group and the `b` inside it.
        tokens[group].len = static_cast<std::uint32_t>(tokens.size() - group - 1);
    }

    // The result only points into `tokens` and `pool`. Adding records afterwards may reallocate
    // either one and leave it dangling, so call this when the array is complete and keep the
    // builder alive while the view is used.
    auto input() const -> cw_input {
        return cw_input{.tokens = tokens.data(),
                        .count = tokens.size(),
                        .pool = pool.data(),
                        .pool_len = pool.size()};
    }

    // Public so that a test can damage single records or pool bytes after building, and compare
    // the records with an output.
    std::vector<cw_token> tokens;
    std::string pool;

private:
    // Zeroes everything except kind and span, so that each builder sets just the fields its kind
    // of record uses.
    static auto blank(cw_kind kind, std::uint32_t span) -> cw_token {
        return cw_token{.kind = static_cast<std::uint8_t>(kind),
                        .delimiter = 0,
                        .spacing = 0,
                        .raw = 0,
                        .ch = 0,
                        .span = span,
                        .span_open = 0,
                        .span_close = 0,
                        .len = 0,
                        .offset = 0};
    }
    void add_text(cw_token record, std::string_view text) {
        // The offset has to be read before the text is appended. With `a` already in the pool,
        // `u8` gets offset 1 and length 2.
        record.offset = static_cast<std::uint32_t>(pool.size());
        record.len = static_cast<std::uint32_t>(text.size());
        pool += text;
        tokens.push_back(record);
    }

    // Indices of the groups still open, innermost last.
    std::vector<std::size_t> open_;
};

// Owns an engine output and frees it with the engine's own call.
struct Output {
    Output() = default;
    // Not copyable: two copies would hold the same arrays and both destructors would free them.
    Output(const Output&) = delete;
    auto operator=(const Output&) -> Output& = delete;
    ~Output() { cw_free_output(&out); }

    // The output read back as an input, as the bridge would rebuild it.
    auto tokens() const -> TokenStream {
        // Conversion applies the input rules, the nesting limit among them, so an output nested
        // deeper than an input may be cannot be read back this way.
        const auto read = from_records(cw_input{
            .tokens = out.tokens, .count = out.count, .pool = out.pool, .pool_len = out.pool_len});
        EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
        return read.ok() ? read.value() : TokenStream{};
    }

    // Zeroed from the start, because the destructor also runs when a test returns early and
    // nothing has filled it.
    cw_output out{};
};

// `#[a] r#u8 :: "s\n" ( 'x' ) <none>{ b }`, every span distinct.
auto sample() -> RecordArray {
    // The other tests rely on two numberings. As flat records: 0 `#`, 1 the bracket group, 2 `a`,
    // 3 `u8`, 4 and 5 the colons, 6 the string, 7 the parentheses, 8 `'x'`, 9 the undelimited
    // group, 10 the braces, 11 `b`. As top-level trees the bracket group is one tree, so `r#u8` is
    // tree 2 and the string is tree 5.
    RecordArray r;
    r.punct('#', CW_ALONE, 1);
    r.open(CW_BRACKET, 2, 3, 4);
    r.ident("a", 5);
    r.close();
    r.ident("u8", 6, /*raw=*/true);
    r.punct(':', CW_JOINT, 7);
    r.punct(':', CW_ALONE, 8);
    r.literal("\"s\\n\"", 9);
    r.open(CW_PARENTHESIS, 10, 11, 12);
    r.literal("'x'", 13);
    r.close();
    r.open(CW_NONE, 14, 15, 16);
    r.open(CW_BRACE, 17, 18, 19);
    r.ident("b", 20);
    r.close();
    r.close();
    return r;
}

TEST(CapiRecords, RoundTripKeepsEveryTokenAndSpan) {
    const RecordArray in = sample();
    const auto tokens = from_records(in.input());
    // Reading `error()` here is fine on success too, since the streamed message is evaluated only
    // when the assertion fails.
    ASSERT_TRUE(tokens.ok()) << tokens.error().message;
    // The undelimited group leaves no trace in the text, so its survival shows only in the record
    // comparison below.
    EXPECT_EQ(to_string(tokens.value()), "# [ a ] r#u8 :: \"s\\n\" ( 'x' ) { b }");
    ASSERT_TRUE(tokens.value()[2].is_ident());
    EXPECT_TRUE(tokens.value()[2].ident().is_raw());

    Output output;
    ASSERT_TRUE(to_output(tokens.value(), output.out).ok());
    ASSERT_EQ(output.out.count, in.tokens.size());
    for (std::size_t i = 0; i < in.tokens.size(); ++i) {
        SCOPED_TRACE(i);
        const cw_token& a = in.tokens[i];
        const cw_token& b = output.out.tokens[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.span, b.span);
        // Only the fields that a record's kind uses are compared; the others carry no meaning for
        // it.
        if (a.kind == CW_GROUP) {
            EXPECT_EQ(a.delimiter, b.delimiter);
            EXPECT_EQ(a.span_open, b.span_open);
            EXPECT_EQ(a.span_close, b.span_close);
            EXPECT_EQ(a.len, b.len);
        }
        if (a.kind == CW_PUNCT) {
            EXPECT_EQ(a.ch, b.ch);
            EXPECT_EQ(a.spacing, b.spacing);
        }
        if (a.kind == CW_IDENT || a.kind == CW_LITERAL) {
            EXPECT_EQ(a.raw, b.raw);
            // The texts are compared instead of the offsets, because the two pools need not be
            // laid out alike.
            EXPECT_EQ(std::string_view(in.pool).substr(a.offset, a.len),
                      std::string_view(output.out.pool + b.offset, b.len));
        }
    }
}

// A span located at an input span leaves as that id with the located bit.
TEST(CapiRecords, LocatedSpansKeepTheirBit) {
    TokenStream tokens;
    // Both identifiers point at input span 5, but only the first resolves at the call site, and
    // the bit in the outgoing id is what tells them apart.
    tokens.push_back(make_ident("self", Span::call_site_at(Span{5})));
    tokens.push_back(make_ident("x", Span{5}));
    Output output;
    ASSERT_TRUE(to_output(tokens, output.out).ok());
    ASSERT_EQ(output.out.count, 2u);
    EXPECT_EQ(output.out.tokens[0].span, 5 | CW_SPAN_CALL_SITE_AT);
    EXPECT_EQ(output.out.tokens[1].span, 5u);
}

// A borrowed pool is viewed, not copied; a copied one outlives the caller's.
TEST(CapiRecords, PoolTextIsBorrowedOrCopied) {
    RecordArray in = sample();
    const auto copied = from_records(in.input(), PoolText::Copy);
    const auto borrowed = from_records(in.input(), PoolText::Borrow);
    ASSERT_TRUE(copied.ok() && borrowed.ok());
    EXPECT_EQ(to_string(borrowed.value()), to_string(copied.value()));
    // Tells whether a text's bytes lie inside the caller's pool, which shows directly whether they
    // were borrowed.
    const auto in_pool = [&](const Text& text) {
        return text.data() >= in.pool.data() && text.data() < in.pool.data() + in.pool.size();
    };
    // `a` inside `#[...]`, and the literal.
    const Text& ident = borrowed.value()[1].group().contents()[0].ident().text;
    EXPECT_TRUE(in_pool(ident));
    EXPECT_TRUE(in_pool(borrowed.value()[5].literal().text));
    EXPECT_FALSE(in_pool(copied.value()[5].literal().text));
    // A raw identifier gets text of its own, with the prefix back.
    EXPECT_FALSE(in_pool(borrowed.value()[2].ident().text));

    // Overwrites the pool in place with the same length. From here on the borrowed stream would
    // read question marks, so only the copied one is checked.
    in.pool.assign(in.pool.size(), '?');
    EXPECT_EQ(to_string(copied.value()), "# [ a ] r#u8 :: \"s\\n\" ( 'x' ) { b }");
}

TEST(CapiRecords, EmptyInputAndOutput) {
    const auto tokens =
        from_records(cw_input{.tokens = nullptr, .count = 0, .pool = nullptr, .pool_len = 0});
    ASSERT_TRUE(tokens.ok());
    EXPECT_TRUE(tokens.value().empty());
    Output output;
    ASSERT_TRUE(to_output(tokens.value(), output.out).ok());
    EXPECT_EQ(output.out.count, 0u);
    EXPECT_EQ(output.out.pool_len, 0u);
}

// Span ids of the nested groups: group k (from 0) has its whole span, its
// opening and its closing delimiter at these bases plus k.
constexpr std::uint32_t kDeepSpan = 1000000;
constexpr std::uint32_t kDeepOpen = 2000000;
constexpr std::uint32_t kDeepClose = 3000000;

// Group 0 is the outermost and group `depth - 1` the innermost. The bases lie a million apart, so
// ids for up to 100000 groups cannot run into the next range.
void open_nested(RecordArray& r, std::size_t depth) {
    for (std::size_t k = 0; k < depth; ++k) {
        const auto id = static_cast<std::uint32_t>(k);
        r.open(CW_PARENTHESIS, kDeepSpan + id, kDeepOpen + id, kDeepClose + id);
    }
}

void close_nested(RecordArray& r, std::size_t depth) {
    for (std::size_t k = 0; k < depth; ++k) {
        r.close();
    }
}

TEST(CapiRecords, NestingIsBoundedWithoutRecursion) {
    // The limit itself, the first depth beyond it, and a depth at which recursion per level could
    // exhaust the stack.
    for (const std::size_t depth : {kMaxNesting, kMaxNesting + 1, std::size_t{100000}}) {
        SCOPED_TRACE(depth);
        RecordArray r;
        open_nested(r, depth);
        r.ident("x", 1);
        close_nested(r, depth);
        const auto tokens = from_records(r.input());
        if (depth > kMaxNesting) {
            // Refused at the first group too deep, before any deeper tree exists.
            ASSERT_FALSE(tokens.ok());
            EXPECT_EQ(tokens.error().kind, RecordsError::Kind::TooDeep);
            EXPECT_EQ(tokens.error().message, nesting_too_deep_message());
            // Groups count from 0, so groups 0 to `kMaxNesting - 1` are within the limit and group
            // `kMaxNesting` is the first refused. The span is the same for both refused depths.
            EXPECT_EQ(tokens.error().span, Span{kDeepOpen + kMaxNesting});
            continue;
        }
        ASSERT_TRUE(tokens.ok()) << tokens.error().message;
        Output output;
        ASSERT_TRUE(to_output(tokens.value(), output.out).ok());
        // One record for each group and one for `x`.
        ASSERT_EQ(output.out.count, depth + 1);
        // The outermost group holds the other `depth - 1` groups and `x`, which makes `depth`
        // records.
        EXPECT_EQ(output.out.tokens[0].len, depth);
        EXPECT_EQ(output.out.tokens[depth - 1].span_close, kDeepClose + depth - 1);
        EXPECT_EQ(output.out.tokens[depth].kind, CW_IDENT);
    }
}

// `#[error("{}", ((..(.0)..)))] struct Deep(u8);` with `parens` around `.0`,
// which puts the shorthand `parens + 2` groups deep.
auto deep_format_argument(std::size_t parens) -> RecordArray {
    RecordArray r;
    r.punct('#', CW_ALONE, 1);
    r.open(CW_BRACKET, 2, 3, 4);
    r.ident("error", 5);
    r.open(CW_PARENTHESIS, 6, 7, 8);
    r.literal("\"{}\"", 9);
    r.punct(',', CW_ALONE, 10);
    open_nested(r, parens);
    r.punct('.', CW_ALONE, 11);
    r.literal("0", 12);
    close_nested(r, parens);
    r.close();
    r.close();
    r.ident("struct", 13);
    r.ident("Deep", 14);
    r.open(CW_PARENTHESIS, 15, 16, 17);
    r.ident("u8", 18);
    r.close();
    r.punct(';', CW_ALONE, 19);
    return r;
}

TEST(CapiEntry, DeepItemsExpandUpToTheLimit) {
    // At the limit the item expands, the shorthand rewritten at the bottom.
    // The output nests a few levels deeper (inside the impl and the method),
    // which only an input is refused for; the records are read directly.
    {
        // The attribute's brackets and the parentheses after `error` take two levels, so this many
        // more reach the limit exactly.
        const RecordArray r = deep_format_argument(kMaxNesting - 2);
        const cw_input in = r.input();
        Output output;
        ASSERT_EQ(cw_derive_error(&in, &output.out), CW_OK);
        // Stack of the end positions of the groups around the current record, each one past the
        // group's last record. Its size is the current depth.
        std::vector<std::size_t> ends;
        std::size_t deepest = 0;
        bool saw_local = false;
        for (std::size_t i = 0; i < output.out.count; ++i) {
            // Several groups can end at the same record, hence a loop. An empty group at `i` has
            // its end at `i + 1` and is popped on the next step.
            while (!ends.empty() && ends.back() == i) {
                ends.pop_back();
            }
            const cw_token& record = output.out.tokens[i];
            if (record.kind == CW_GROUP) {
                ends.push_back(i + 1 + record.len);
                deepest = std::max(deepest, ends.size());
            }
            if (record.kind == CW_IDENT) {
                const std::string_view text(output.out.pool + record.offset, record.len);
                EXPECT_NE(text, "compile_error");
                // Id 12 is the `0` of the shorthand `.0`, so this finds the local that replaced
                // it, still pointing at the user's token.
                saw_local = saw_local || (text == "_0" && record.span == 12);
            }
        }
        EXPECT_GT(deepest, kMaxNesting);
        EXPECT_TRUE(saw_local);
    }
    // One level more is the item's own fault: refused (not an internal
    // error) with one compile error at the opening delimiter too deep.
    for (const std::size_t parens : {kMaxNesting - 1, std::size_t{100000}}) {
        SCOPED_TRACE(parens);
        const RecordArray r = deep_format_argument(parens);
        const cw_input in = r.input();
        Output output;
        ASSERT_EQ(cw_derive_error(&in, &output.out), CW_REFUSED);
        const TokenStream tokens = output.tokens();
        EXPECT_EQ(to_string(tokens),
                  ":: core :: compile_error ! { \"" + nesting_too_deep_message() + "\" }");
        // The nested groups start at the third level, so nested group `k` is at level `k + 3`. The
        // first level too deep, `kMaxNesting + 1`, is therefore `k = kMaxNesting - 2`, whichever
        // of the two depths is tried.
        const Span too_deep{kDeepOpen + static_cast<std::uint32_t>(kMaxNesting - 2)};
        for (const TokenTree& tree : tokens) {
            EXPECT_EQ(tree.span(), too_deep);
        }
    }
}

TEST(CapiEntry, MalformedRecordsBecomeAnInternalError) {
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    struct Case {
        const char* name;
        std::function<void(RecordArray&)> corrupt;
    };
    // Each entry breaks one rule of the record format, using the record indices of `sample()`.
    // Record 9 with length 3 would end at 9 + 1 + 3 = 13 of 12 records. An offset of `kMax` plus
    // the length 1 of `a` comes to 0 in 32 bits, so a bounds check done in that width would pass
    // it. The code 0x100 + '#' would look like a plain `#` if cut down to a byte.
    const Case cases[] = {
        {"kind", [](RecordArray& r) { r.tokens[0].kind = 4; }},
        {"delimiter", [](RecordArray& r) { r.tokens[1].delimiter = 4; }},
        {"group past the end", [](RecordArray& r) { r.tokens[9].len = 3; }},
        {"group past its parent", [](RecordArray& r) { r.tokens[10].len = 2; }},
        {"offset past the pool", [](RecordArray& r) { r.tokens[2].offset = kMax; }},
        {"length wraps around", [](RecordArray& r) { r.tokens[2].len = kMax; }},
        {"punctuation letter", [](RecordArray& r) { r.tokens[0].ch = 'a'; }},
        {"punctuation beyond ASCII", [](RecordArray& r) { r.tokens[0].ch = 0x100 + '#'; }},
        {"punctuation nul", [](RecordArray& r) { r.tokens[0].ch = 0; }},
        {"spacing", [](RecordArray& r) { r.tokens[0].spacing = 2; }},
        {"raw flag", [](RecordArray& r) { r.tokens[2].raw = 2; }},
        {"empty identifier", [](RecordArray& r) { r.tokens[2].len = 0; }},
        {"identifier with a space", [](RecordArray& r) { r.pool[0] = ' '; }},
        {"identifier with a digit first", [](RecordArray& r) { r.pool[0] = '1'; }},
        {"literal not UTF-8", [](RecordArray& r) { r.pool[r.tokens[6].offset + 1] = '\xff'; }},
        {"empty literal", [](RecordArray& r) { r.tokens[6].len = 0; }},
        {"records missing", [](RecordArray& r) { r.tokens.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sample for each case, so that faults do not add up.
        RecordArray r = sample();
        c.corrupt(r);
        cw_input in = r.input();
        // Clearing the vector alone would give a count of zero, which is a legal empty item; a
        // null pointer with a nonzero count is the malformed form.
        if (r.tokens.empty()) {
            in.tokens = nullptr;
            in.count = 3;
        }
        Output output;
        EXPECT_EQ(cw_derive_error(&in, &output.out), CW_INTERNAL);
        const std::string text = std_string(to_string(output.tokens()));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(text.rfind(":: core :: compile_error ! { \"causeway: internal error in the "
                             "derive (malformed token record",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find("please report a bug with the item that triggered it"),
                  std::string::npos)
            << text;
    }
    // A record count of zero with null pointers is an empty item, not a
    // malformed one: the derive sees no tokens.
    Output output;
    const cw_input none{.tokens = nullptr, .count = 0, .pool = nullptr, .pool_len = 0};
    // Only an internal error is ruled out here; how the derive answers an item without tokens is
    // left open.
    EXPECT_NE(cw_derive_error(&none, &output.out), CW_INTERNAL);
}

// Without an output there is nowhere to write tokens, so the status alone reports the failure.
// With one, the error also arrives as tokens.
TEST(CapiEntry, NullArguments) {
    EXPECT_EQ(cw_derive_error(nullptr, nullptr), CW_INTERNAL);
    Output output;
    EXPECT_EQ(cw_derive_error(nullptr, &output.out), CW_INTERNAL);
    EXPECT_NE(to_string(output.tokens()).find("internal error"), std::string::npos);
    cw_free_output(nullptr);
}

TEST(CapiEntry, RefusedUnionKeepsTheUserSpans) {
    // `pub union U { a: u8 }`
    RecordArray r;
    r.ident("pub", 1);
    r.ident("union", 2);
    r.ident("U", 3);
    r.open(CW_BRACE, 4, 5, 6);
    r.ident("a", 7);
    r.punct(':', CW_ALONE, 8);
    r.ident("u8", 9);
    r.close();
    const cw_input in = r.input();
    Output output;
    ASSERT_EQ(cw_derive_error(&in, &output.out), CW_REFUSED);
    const TokenStream tokens = output.tokens();
    const std::string text = std_string(to_string(tokens));
    EXPECT_NE(text.find("\"union as errors are not supported\""), std::string::npos) << text;
    // The error covers the item: the path at `pub`, the message at the braces.
    EXPECT_EQ(tokens[0].span(), Span{1});
    // In `:: core :: compile_error ! { ... }` each colon is a token of its own, so the braces are
    // token 7.
    ASSERT_TRUE(tokens[7].is_group());
    EXPECT_EQ(tokens[7].group().contents()[0].span(), Span{4});
    // The placeholder impls name `U` with its own span.
    bool saw_name = false;
    // Only top-level tokens are looked at, which is where the name in an impl header stands.
    for (const TokenTree& tree : tokens) {
        if (tree.is_ident("U")) {
            EXPECT_EQ(tree.span(), Span{3});
            saw_name = true;
        }
    }
    EXPECT_TRUE(saw_name) << text;
}

}  // namespace
}  // namespace causeway
