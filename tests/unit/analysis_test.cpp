// Field roles, validation and bound inference, checked on items written as
// Rust text and run through the whole chain: lexer, parser, item model.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "derive/ast.h"
#include "derive/generics.h"
#include "derive/prop.h"
#include "derive/type_key.h"
#include "derive/valid.h"
#include "item_fixture.h"
#include "syntax/generics.h"

namespace causeway::derive {
namespace {

using fixture::Item;
using fixture::lexed;
using fixture::parse_type_text;
using fixture::Source;

// How a field is named in test expectations: its identifier or its position.
auto name_of(const Field* field) -> std::string {
    // A missing field gives the empty string, the same value RoleCase members default to, so a row
    // that leaves a role out expects that no field plays it.
    if (field == nullptr) {
        return "";
    }
    // A named field gives its identifier; a tuple field gives its position as digits, so the
    // source of `struct E(#[source] io::Error);` is "0". The identifier goes through Text's
    // explicit conversion, which builds the std::string from data and size.
    return field->member.named ? std::string(field->member.named->text)
                               : std::to_string(field->member.index);
}

// Field roles of a struct's fields; "" stands for no field.
struct RoleCase {
    // Rust text of one struct. It must parse and give a model, or the test stops at this row.
    std::string_view item;
    std::string_view source = "";
    std::string_view from = "";
    std::string_view backtrace = "";
    // The backtrace field again, but empty when that field is also the `#[from]` one: for `#[from]
    // #[backtrace] inner: Inner`, backtrace is "inner" and this stays "".
    std::string_view distinct_backtrace = "";
    // The source field's source_span: the token text, and the context its
    // first occurrence in the item starts with.
    std::string_view span_text = "";
    // Must be long enough that its first match in the item is the wanted token. Searching for
    // `source` alone would find a field of that name before a later attribute.
    std::string_view span_at = "";
};

// Runs all four role lookups on each struct, so a row checks the roles it leaves out as well as
// those it names. The span of the source is looked at only in rows that give a span_text.
TEST(FieldRoles, PickTheFieldForEachRole) {
    const RoleCase cases[] = {
        // An attribute beats the name `source`; the named field plays no role.
        {.item = "struct E { source: io::Error, #[source] cause: Other }",
         .source = "cause",
         .span_text = "source",
         .span_at = "source] cause"},
        {.item = "struct E { source: io::Error }",
         .source = "source",
         .span_text = "source",
         .span_at = "source:"},
        {.item = "struct E { #[source] a: A, source: B }",
         .source = "a",
         .span_text = "source",
         .span_at = "source] a"},
        // Positional fields and raw identifiers are never a source by name.
        {.item = "struct E(io::Error);"},
        {.item = "struct E { r#source: io::Error }"},
        // `#[from]` alone makes the source; the word `source` wins over `from`.
        {.item = "struct E { #[from] inner: io::Error }",
         .source = "inner",
         .from = "inner",
         .span_text = "from",
         .span_at = "from]"},
        {.item = "struct E { #[source] #[from] inner: io::Error }",
         .source = "inner",
         .from = "inner",
         .span_text = "source",
         .span_at = "source]"},
        {.item = "struct E { #[from] #[source] inner: io::Error }",
         .source = "inner",
         .from = "inner",
         .span_text = "source",
         .span_at = "source]"},
        {.item = "#[error(\"{0}\")] struct E(#[source] io::Error);",
         .source = "0",
         .span_text = "source",
         .span_at = "source]"},
        {.item = "#[error(\"x\")] struct E(#[backtrace] io::Error, Backtrace);",
         .backtrace = "0",
         .distinct_backtrace = "0"},
        // Backtraces: the attribute first, then the type's last segment.
        {.item = "struct E { bt: Backtrace, #[backtrace] trace: MyTrace }",
         .backtrace = "trace",
         .distinct_backtrace = "trace"},
        {.item = "struct E { bt: std::backtrace::Backtrace }",
         .backtrace = "bt",
         .distinct_backtrace = "bt"},
        {.item = "struct E { a: u8, bt: Backtrace, other: Backtrace }",
         .backtrace = "bt",
         .distinct_backtrace = "bt"},
        {.item = "struct E { bt: Option<Backtrace> }"},
        {.item = "struct E { bt: &'static Backtrace }"},
        // A converted backtrace field gets no fresh capture.
        {.item = "struct E { #[from] #[backtrace] inner: Inner }",
         .source = "inner",
         .from = "inner",
         .backtrace = "inner",
         .span_text = "from",
         .span_at = "from]"},
        {.item = "struct E { #[from] inner: Inner, bt: Backtrace }",
         .source = "inner",
         .from = "inner",
         .backtrace = "bt",
         .distinct_backtrace = "bt",
         .span_text = "from",
         .span_at = "from]"},
    };
    for (const RoleCase& c : cases) {
        // The rows share one loop body, so the item text is attached to each failure message to
        // tell which row failed.
        SCOPED_TRACE(c.item);
        const Item item(c.item);
        // as_struct() below relies on the model. A failed ASSERT returns from the whole test body,
        // so later rows are not run, while a failed EXPECT lets them go on.
        ASSERT_TRUE(item.model);
        const Struct& data = item.as_struct();
        EXPECT_EQ(name_of(source_field(data.fields)), c.source);
        EXPECT_EQ(name_of(from_field(data.fields)), c.from);
        EXPECT_EQ(name_of(backtrace_field(data.fields)), c.backtrace);
        EXPECT_EQ(name_of(distinct_backtrace_field(data.fields)), c.distinct_backtrace);
        // The null check guards the dereference in source_span. A source that is missing against
        // expectation has already failed the name comparison above, so nothing is lost by skipping
        // the span here.
        if (const Field* source = source_field(data.fields); source && !c.span_text.empty()) {
            const Span span = source_span(*source);
            EXPECT_EQ(item.covered(span), c.span_text);
            // Comparing offsets tells equal words apart. In `struct E { source: io::Error,
            // #[source] cause: Other }` the field name `source` starts at 11 and the attribute's
            // word at 32; searching for `source] cause` gives 32, so a span on the field name
            // would fail even though its text matches.
            EXPECT_EQ(item.offset(span), item.text.find(c.span_at));
        }
    }
}

// The accepted types are paths whose last segment is exactly `Backtrace` with no arguments in it:
// an empty `<>` passes, `Backtrace<T>` does not. Leading segments and a `<T as Trait>::` prefix
// make no difference, whereas wrapping the type in a reference, tuple, parentheses, array or `dyn`
// makes it fail. Case matters too.
TEST(FieldRoles, TypeIsBacktrace) {
    const struct {
        std::string_view ty;
        bool expected;
    } cases[] = {
        {"Backtrace", true},          {"std::backtrace::Backtrace", true},
        {"my::Backtrace", true},      {"::Backtrace", true},
        {"Backtrace<>", true},        {"<T as Trait>::Backtrace", true},
        {"Option<Backtrace>", false}, {"Box<Backtrace>", false},
        {"Backtrace<T>", false},      {"Backtrace::Frame", false},
        {"backtrace", false},         {"&Backtrace", false},
        {"(Backtrace)", false},       {"(Backtrace,)", false},
        {"[Backtrace; 1]", false},    {"dyn Backtrace", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ty);
        // The type is parsed on its own, without a struct around it, so a failure here concerns
        // type_is_backtrace or the type parser and not the choice of field roles.
        const auto ty = parse_type_text(c.ty);
        ASSERT_TRUE(ty);
        EXPECT_EQ(type_is_backtrace(*ty), c.expected);
    }
}

// Checks the three answers an enum gives as a whole. For source and backtrace, one variant that
// has it is enough, as in `enum E { #[error("a")] A, B { source: io::Error } }`, where only B has
// a source.
TEST(FieldRoles, EnumSummaries) {
    const struct {
        std::string_view item;
        // True for an enum with no variants, for a display attribute on the enum or on some
        // variant, and when all variants are transparent. `enum E { A, B(u8) }` has none of these
        // and gives false.
        bool has_display;
        bool has_source;
        // Found by type as well as by attribute: `A(u8, Backtrace)` counts without a marker, and
        // `#[backtrace] trace: Trace` counts whatever its type is called.
        bool has_backtrace;
    } cases[] = {
        {"enum E {}", true, false, false},
        {"enum E { A, B(u8) }", false, false, false},
        {"enum E { #[error(transparent)] A(io::Error), #[error(transparent)] B(fmt::Error) }", true,
         true, false},
        // One transparent variant gives a source but, alone, no display.
        {"enum E { #[error(transparent)] A(io::Error), B }", false, true, false},
        {"#[error(transparent)] enum E { A(io::Error) }", true, true, false},
        {"#[error(\"e\")] enum E { A }", true, false, false},
        {"enum E { #[error(\"a\")] A, B { source: io::Error } }", true, true, false},
        {"enum E { #[error(\"a\")] A(u8, Backtrace) }", true, false, true},
        {"enum E { A { #[backtrace] trace: Trace } }", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const Item item(c.item);
        ASSERT_TRUE(item.model);
        const Enum& data = item.as_enum();
        EXPECT_EQ(has_display(data), c.has_display);
        EXPECT_EQ(has_source(data), c.has_source);
        EXPECT_EQ(has_backtrace(data), c.has_backtrace);
    }
}

// One validation outcome: no message for an accepted item; otherwise the
// message, the text the error covers, and (when that text occurs more than
// once) the context its covered text starts at.
struct ValidationCase {
    std::string_view item;
    // Left empty, the item must validate, and the two members below are not read.
    std::string_view message = "";
    // The exact source text from the start of the error's first span to the end of its last, so a
    // range that is one token too long or too short fails.
    std::string_view covered = "";
    // Left empty, the first occurrence of the covered text is the expected place.
    std::string_view at = "";
};

// These messages are compared whole with the reported one, so a change of wording or punctuation
// in the validator has to be made here as well.
constexpr std::string_view kRequiresOneField = "#[error(transparent)] requires exactly one field";
constexpr std::string_view kBothTransparentAndDisplay =
    "cannot have both #[error(transparent)] and a display attribute";
constexpr std::string_view kFromNotHere =
    "not expected here; the #[from] attribute belongs on a specific field";
constexpr std::string_view kSourceNotHere =
    "not expected here; the #[source] attribute belongs on a specific field";
constexpr std::string_view kBacktraceNotHere =
    "not expected here; the #[backtrace] attribute belongs on a specific field";
// Expected when `#[from]` and `#[source]` sit on different fields, in whichever order the fields
// come. Both on one field are accepted.
constexpr std::string_view kFromOnlyOnSource =
    "#[from] is only supported on the source field, not any other field";
constexpr std::string_view kFromFieldsLimit =
    "deriving From requires no fields other than source and backtrace";
// Adjacent literals are joined by the compiler, so the space that ends the first one is part of
// the expected message.
constexpr std::string_view kNonStaticLifetime =
    "non-static lifetimes are not allowed in the source of an error, because std::error::Error "
    "requires the source is dyn Error + 'static";
constexpr std::string_view kMissingDisplay = "missing #[error(\"...\")] display attribute";
constexpr std::string_view kSameFromType =
    "cannot derive From because another variant has the same source type";

// Runs validate on one item and compares the outcome in three parts: the message, the text the
// error covers, and the offset where that text starts. The validation tests all go through here,
// so their tables differ only in the rows.
void check_validation(const ValidationCase& c) {
    SCOPED_TRACE(c.item);
    const Item item(c.item);
    // An ASSERT returns only from this function, so the caller's loop still goes on to its next
    // row.
    ASSERT_TRUE(item.model);
    const Status status = validate(*item.model);
    if (c.message.empty()) {
        // The streamed message is evaluated only when the expectation fails, so error() is not
        // called on a status that is ok.
        EXPECT_TRUE(status.ok()) << status.error().message;
        return;
    }
    // Needed before error() is read below: an item accepted against expectation has no error to
    // look at.
    ASSERT_FALSE(status.ok());
    const Error& error = status.error();
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(item.covered(error.start, error.end), c.covered);
    // Needed where the covered text repeats. In `struct E { #[source] a: A, #[source] b: B }` the
    // first `#[source]` is at 11 and the duplicate at 27; the longer `#[source] b` is found only
    // at 27, so blaming the first marker would fail.
    const std::string_view at = c.at.empty() ? c.covered : c.at;
    EXPECT_EQ(item.offset(error.start), item.text.find(at));
}

// Transparent items need exactly one field, and that is checked before the ban on `#[source]`:
// `(#[source] A, B)` reports the field count. `#[from]` on the lone field is allowed. A struct's
// count error covers the attribute alone, a variant's covers the whole variant with its
// attributes. When display text and transparent meet, the display attribute is the one covered,
// whichever is written first.
TEST(Validation, TransparentRules) {
    const ValidationCase cases[] = {
        {.item = "#[error(transparent)] struct E { a: A, b: B }",
         .message = kRequiresOneField,
         .covered = "#[error(transparent)]"},
        {.item = "#[error(transparent)] struct E;",
         .message = kRequiresOneField,
         .covered = "#[error(transparent)]"},
        {.item = "#[error(transparent)] struct E(#[source] A, B);",
         .message = kRequiresOneField,
         .covered = "#[error(transparent)]"},
        {.item = "#[error(transparent)] struct E(#[source] Inner);",
         .message = "transparent error struct can't contain #[source]",
         .covered = "#[source]"},
        {.item = "#[error(transparent)] struct E(#[from] Inner);"},
        {.item = "#[error(transparent)] struct E { inner: Inner }"},
        // A variant with an inherited marker is itself the fault.
        {.item = "#[error(transparent)] enum E { A(X), B(X, Y) }",
         .message = kRequiresOneField,
         .covered = "B(X, Y)"},
        {.item = "enum E { #[error(transparent)] A }",
         .message = kRequiresOneField,
         .covered = "#[error(transparent)] A"},
        {.item = "enum E { #[error(transparent)] A(#[source] Inner) }",
         .message = "transparent variant can't contain #[source]",
         .covered = "#[source]"},
        {.item = "#[error(transparent)] #[error(\"x\")] struct E(A);",
         .message = kBothTransparentAndDisplay,
         .covered = "#[error(\"x\")]"},
        {.item = "#[error(\"x\")] #[error(transparent)] struct E(A);",
         .message = kBothTransparentAndDisplay,
         .covered = "#[error(\"x\")]"},
        {.item = "#[error(\"x\")] enum E { #[error(transparent)] A(X) }",
         .message = kBothTransparentAndDisplay,
         .covered = "#[error(\"x\")]"},
        {.item = "struct E { #[error(transparent)] a: A }",
         .message = "#[error(transparent)] needs to go outside the enum or struct, not on an "
                    "individual field",
         .covered = "#[error(transparent)]"},
    };
    for (const ValidationCase& c : cases) {
        check_validation(c);
    }
}

// Field markers are rejected on a struct, an enum and a variant. The variant row also carries a
// display attribute, so that the marker is its only error. The order of reporting does not follow
// the text: `#[backtrace] #[source] #[from]` reports the last one written. The final row is the
// reverse case, display text placed on a field.
TEST(Validation, MarkersOutsideFields) {
    const ValidationCase cases[] = {
        {.item = "#[from] struct E;", .message = kFromNotHere, .covered = "#[from]"},
        {.item = "#[source] enum E {}", .message = kSourceNotHere, .covered = "#[source]"},
        {.item = "enum E { #[backtrace] #[error(\"a\")] A }",
         .message = kBacktraceNotHere,
         .covered = "#[backtrace]"},
        // `from` is reported before `source`, `source` before `backtrace`.
        {.item = "#[backtrace] #[source] #[from] struct E;",
         .message = kFromNotHere,
         .covered = "#[from]"},
        {.item = "#[backtrace] #[source] struct E;",
         .message = kSourceNotHere,
         .covered = "#[source]"},
        {.item = "struct E { #[error(\"x\")] a: A }",
         .message = "not expected here; the #[error(...)] attribute belongs on top of a struct or "
                    "an enum variant",
         .covered = "#[error(\"x\")]"},
    };
    for (const ValidationCase& c : cases) {
        check_validation(c);
    }
}

// A repeated marker is reported at its second use, which is why those rows give a longer context
// in `at`. With `#[from]`, the only other field allowed is a backtrace distinct from the source:
// source, `bt` and `other` make three fields where two fit, and with `#[from] #[backtrace]` on one
// field only that one fits, so an extra `bt: Backtrace` is already too many.
TEST(Validation, FieldAttributes) {
    const ValidationCase cases[] = {
        {.item = "struct E { #[source] a: A, #[source] b: B }",
         .message = "duplicate #[source] attribute",
         .covered = "#[source]",
         .at = "#[source] b"},
        {.item = "struct E { #[from] a: A, #[from] b: B }",
         .message = "duplicate #[from] attribute",
         .covered = "#[from]",
         .at = "#[from] b"},
        {.item = "struct E { #[backtrace] a: A, #[backtrace] b: B }",
         .message = "duplicate #[backtrace] attribute",
         .covered = "#[backtrace]",
         .at = "#[backtrace] b"},
        // Checks run field by field: the first field's marker comes first.
        {.item = "struct E { #[from] a: A, #[from] #[error(transparent)] b: B }",
         .message = "duplicate #[from] attribute",
         .covered = "#[from]",
         .at = "#[from] #[error"},
        {.item = "struct E { #[from] a: A, #[source] b: B }",
         .message = kFromOnlyOnSource,
         .covered = "#[from]"},
        {.item = "struct E { #[source] b: B, #[from] a: A }",
         .message = kFromOnlyOnSource,
         .covered = "#[from]"},
        {.item = "struct E { #[from] #[source] a: A }"},
        {.item = "struct E(#[source] #[from] A);"},
        {.item = "struct E { #[from] source: A, count: u32 }",
         .message = kFromFieldsLimit,
         .covered = "#[from]"},
        {.item = "struct E(#[from] A, u8);", .message = kFromFieldsLimit, .covered = "#[from]"},
        // A backtrace beside the source is allowed, by type or by attribute.
        {.item = "struct E { #[from] source: A, backtrace: Backtrace }"},
        {.item = "struct E { #[from] source: A, #[backtrace] trace: std::backtrace::Backtrace }"},
        {.item = "struct E { #[from] source: A, #[backtrace] trace: Trace }"},
        {.item = "struct E(#[from] A, Backtrace);"},
        // A converted backtrace field leaves room for nothing else.
        {.item = "struct E { #[from] #[backtrace] source: A, bt: Backtrace }",
         .message = kFromFieldsLimit,
         .covered = "#[from]"},
        {.item = "struct E { #[from] source: A, #[backtrace] bt: Trace, other: Backtrace }",
         .message = kFromFieldsLimit,
         .covered = "#[from]"},
        {.item = "struct E { #[from] source: A, bt: Backtrace, other: Backtrace }",
         .message = kFromFieldsLimit,
         .covered = "#[from]"},
        // The field count is checked before the source's lifetimes.
        {.item = "struct E<'a> { #[from] a: &'a A, n: u8 }",
         .message = kFromFieldsLimit,
         .covered = "#[from]"},
    };
    for (const ValidationCase& c : cases) {
        check_validation(c);
    }
}

// The error covers the whole field type, not just the lifetime in it. The search enters references
// and the generic arguments of a path, at any depth the rows try: `Foo<'static, Bar<'a>>` is
// rejected for its inner `'a`. The accepted rows mark where it stops: trait object bounds, tuples,
// earlier path segments and the qualified part of `<u8 as Tr<'a>>::A`. An elided lifetime is
// accepted as well.
TEST(Validation, SourceLifetimes) {
    const ValidationCase cases[] = {
        {.item = "struct E<'a> { #[source] e: &'a dyn Error }",
         .message = kNonStaticLifetime,
         .covered = "&'a dyn Error"},
        {.item = "struct E<'a> { #[source] e: Cow<'a, str> }",
         .message = kNonStaticLifetime,
         .covered = "Cow<'a, str>"},
        {.item = "struct E<'a, T> { #[from] e: Option<&'a T> }",
         .message = kNonStaticLifetime,
         .covered = "Option<&'a T>"},
        {.item = "struct E<'a> { #[source] e: Foo<'static, Bar<'a>> }",
         .message = kNonStaticLifetime,
         .covered = "Foo<'static, Bar<'a>>"},
        {.item = "struct E { #[source] e: &'static str }"},
        {.item = "struct E { #[source] e: &dyn Error }"},
        {.item = "struct E<'a> { #[source] e: Box<dyn Error + 'a> }"},
        {.item = "struct E { #[source] e: Foo<'static> }"},
        // Only the last segment of a path is examined.
        {.item = "struct E<'a> { #[source] e: a::Foo<'a>::Bar }"},
        {.item = "struct E<'a> { #[source] e: (&'a A,) }"},
        {.item = "struct E<'a> { #[source] e: <u8 as Tr<'a>>::A }"},
        // The outer of two references has no lifetime of its own.
        {.item = "struct E<'a> { #[source] e: &&'a A }"},
        {.item = "struct E<'a> { #[source] e: Box<$[&'a A]> }",
         .message = kNonStaticLifetime,
         .covered = "Box<$[&'a A]>"},
        // Only a field made a source by an attribute is checked here.
        {.item = "struct E<'a> { source: &'a dyn Error }"},
    };
    for (const ValidationCase& c : cases) {
        check_validation(c);
    }
}

// Display text is demanded of a variant only when the enum has some already, so `enum E { A, B }`
// passes while `B` beside a labelled `A` does not. Two `#[from]` types clash when their tokens
// match, and the later variant is reported. Names are not resolved, so `io::Error` and
// `std::io::Error` count as different types.
TEST(Validation, EnumRules) {
    const ValidationCase cases[] = {
        {.item = "enum E { #[error(\"a\")] A, B }", .message = kMissingDisplay, .covered = "B"},
        {.item = "enum E { #[error(\"a\")] A, #[doc = \"b\"] B(u8) }",
         .message = kMissingDisplay,
         .covered = "#[doc = \"b\"] B(u8)"},
        {.item = "enum E { A, B }"},
        {.item = "enum E { #[error(transparent)] A(X), #[error(\"b\")] B }"},
        {.item = "enum E { #[error(\"a\")] A(#[from] io::Error), #[error(\"b\")] B(#[from] "
                 "io::Error) }",
         .message = kSameFromType,
         .covered = "#[from] io::Error",
         .at = "#[from] io::Error) }"},
        // Spacing and the way `>` are glued play no part in the key.
        {.item = "enum E { #[error(\"a\")] A(#[from] Box<dyn Error>), #[error(\"b\")] B(#[from] "
                 "Box< dyn Error >) }",
         .message = kSameFromType,
         .covered = "#[from] Box< dyn Error >"},
        {.item = "enum E { #[error(\"a\")] A(#[from] Vec<Box<u8>>), #[error(\"b\")] B(#[from] "
                 "Vec<Box<u8> >) }",
         .message = kSameFromType,
         .covered = "#[from] Vec<Box<u8> >"},
        {.item = "enum E { #[error(\"a\")] A(#[from] io::Error), #[error(\"b\")] B(#[from] "
                 "$[io::Error]) }",
         .message = kSameFromType,
         .covered = "#[from] $[io::Error]"},
        {.item = "enum E { #[error(\"a\")] A(#[from] io::Error), #[error(\"b\")] B(#[from] "
                 "std::io::Error) }"},
    };
    for (const ValidationCase& c : cases) {
        check_validation(c);
    }
}

// Of several faults the first in check order is reported.
TEST(Validation, FirstFaultInCheckOrder) {
    // Each item breaks two rules at once, and the row names the one that must win. Variants are
    // finished one after the other: B's missing display comes before C's duplicate `#[source]`.
    // Inside a single variant the duplicate marker comes before the missing display, as the row
    // with `B(#[source] X, #[source] Y)` shows.
    const ValidationCase cases[] = {
        // Struct: item attributes, transparent rules, field attributes,
        // misplaced display attributes.
        {.item = "#[from] #[error(transparent)] struct E(A, B);",
         .message = kFromNotHere,
         .covered = "#[from]"},
        {.item = "#[error(transparent)] struct E(#[from] A, #[from] B);",
         .message = kRequiresOneField,
         .covered = "#[error(transparent)]"},
        {.item = "struct E { #[error(\"x\")] a: A, #[source] b: B, #[source] c: C }",
         .message = "duplicate #[source] attribute",
         .covered = "#[source]",
         .at = "#[source] c"},
        // Enum: its own attributes, then each variant fully, then the
        // duplicate conversions.
        {.item = "#[source] enum E { #[error(transparent)] A(X, Y) }",
         .message = kSourceNotHere,
         .covered = "#[source]"},
        {.item = "enum E { #[error(\"a\")] A, B, #[error(\"c\")] C(#[source] X, #[source] Y) }",
         .message = kMissingDisplay,
         .covered = "B"},
        {.item = "enum E { #[error(\"a\")] A, B(#[source] X, #[source] Y) }",
         .message = "duplicate #[source] attribute",
         .covered = "#[source]",
         .at = "#[source] Y"},
        {.item = "enum E { #[error(\"a\")] A(#[from] X), #[error(\"b\")] B(#[from] X), C }",
         .message = kMissingDisplay,
         .covered = "C"},
    };
    for (const ValidationCase& c : cases) {
        check_validation(c);
    }
}

// Whether the type of a struct's only field mentions a type parameter.
TEST(BoundInference, MentionsTypeParam) {
    // A parameter counts when it is the whole type, or when it is reached through the generic
    // arguments of a path, as in `Vec<Option<T>>`. References, pointers, slices, tuples, function
    // types and trait objects end the search, and so do an associated type such as `T::Assoc` and
    // a binding such as `Item = T`. In `Foo<'a, 3, -1, { N }, N = 3, T>` the arguments that are
    // not types are passed over and the last one is still found.
    const struct {
        // Put right after the struct's name, angle brackets included; the empty text declares no
        // parameters, so a `T` in the type is then just some other type.
        std::string_view generics;
        std::string_view ty;
        bool expected;
    } cases[] = {
        {"<T>", "T", true},
        {"<T>", "Box<T>", true},
        {"<T>", "Vec<Option<T>>", true},
        {"<T>", "std::sync::Arc<T>", true},
        {"<T>", "Result<u8, T>", true},
        {"<T>", "HashMap<String, Vec<T>>", true},
        {"<T>", "<u8 as Trait<T>>::Assoc", true},
        {"<A, T>", "a::B<u8>::C<T>", true},
        {"<T>", "&'a T", false},
        {"<T>", "*const T", false},
        {"<T>", "[T]", false},
        {"<T>", "[T; 4]", false},
        {"<T>", "(T, u8)", false},
        {"<T>", "(T)", false},
        {"<T>", "Box<dyn Fn(T)>", false},
        {"<T>", "Box<dyn Iterator<Item = T>>", false},
        {"<T>", "fn(T)", false},
        {"<T>", "Option<&T>", false},
        {"<T>", "PhantomData<fn() -> T>", false},
        {"<T>", "T::Assoc", false},
        {"<T>", "<T as Trait>::Assoc", false},
        {"<T>", "::T", false},
        {"<T>", "T<>", false},
        {"<T>", "Iterator<Item = T>", false},
        {"<T>", "U", false},
        // `$t:ty` fragments are their contents.
        {"<T>", "$[T]", true},
        {"<T>", "Vec<$[Option<T>]>", true},
        {"<T>", "Foo<'a, 3, -1, { N }, N = 3, T>", true},
        {"<T>", "Tr<T>::Fn(u8)", true},
        {"<T>", "Fn(T) -> T", false},
        {"<T>", "Tr<T> + Send", false},
        {"<T>", "Box<Tr<T> + Send>", false},
        {"<T>", "m!(T)", false},
        {"<T>", "<T>::Assoc", false},
        {"<T>", "Option<'a + Tr<T>>", false},
        // Lifetimes and const parameters are never mentions.
        {"<'a, const N: usize>", "Foo<N>", false},
        {"<'a, const T: usize>", "T", false},
        {"", "T", false},
    };
    for (const auto& c : cases) {
        // The generics `<T>` and the type `Box<T>` give `struct S<T> { f: Box<T> }`.
        const std::string text =
            "struct S" + std::string(c.generics) + " { f: " + std::string(c.ty) + " }";
        SCOPED_TRACE(text);
        const Item item(text);
        ASSERT_TRUE(item.model);
        // Guards the index below, and also shows that the commas within types such as
        // `HashMap<String, Vec<T>>` did not split the one field into several.
        ASSERT_EQ(item.as_struct().fields.size(), 1u);
        // The answer is checked along two routes that must agree: the flag stored on the field
        // when the model was built, and a direct query of the field's type against the parameters
        // in scope.
        EXPECT_EQ(item.as_struct().fields[0].mentions_type_param, c.expected);
        const ParamsInScope scope(item.input->generics);
        EXPECT_EQ(scope.intersects(*item.as_struct().fields[0].ty), c.expected);
    }
}

// The where clause of an impl, with tokens lexed from text for the inserts.
struct BoundsCase {
    // Written with its own `where` keyword, or empty for an item that has no clause.
    std::string_view where;
    // Pairs of a type and a bound, inserted in this order; the order decides how the expected
    // clause reads.
    std::vector<std::pair<std::string_view, std::string_view>> inserts;
    std::string_view expected;
};

// Printed where clauses are compared token by token, spacing free.
auto key_of(std::string_view text) -> std::string {
    // Both sides of a comparison pass through type_key, so the expected text may use ordinary
    // spacing while the produced tokens carry whatever glue they were built with.
    return std_string(type_key(lexed(text)));
}

// Inserted types appear in the order of their first insertion, each with its bounds in the order
// they were added. In the first row T gets Display, U gets Debug, T gets Debug, and the second
// Display for T is dropped, leaving two predicates. A clause the user wrote is kept in front and
// not merged: `T: Clone` is followed by a new `T:` predicate, with one comma between them whether
// or not the user wrote it.
TEST(BoundInference, AugmentWhereClause) {
    constexpr std::string_view kDisplay = "::core::fmt::Display";
    constexpr std::string_view kDebug = "::core::fmt::Debug";
    const BoundsCase cases[] = {
        {.where = "",
         .inserts = {{"T", kDisplay}, {"U", kDebug}, {"T", kDebug}, {"T", kDisplay}},
         .expected = "where T: ::core::fmt::Display + ::core::fmt::Debug, U: ::core::fmt::Debug"},
        // A bound with its own `+` adds the parts the type lacks, in
        // either order.
        {.where = "",
         .inserts = {{"T", "::core::error::Error"},
                     {"T", "::core::error::Error + 'static"},
                     {"T", "::core::error::Error + 'static"}},
         .expected = "where T: ::core::error::Error + 'static"},
        {.where = "",
         .inserts = {{"T", "::core::error::Error + 'static"}, {"T", "::core::error::Error"}},
         .expected = "where T: ::core::error::Error + 'static"},
        // Types compare by their tokens, however they were glued.
        {.where = "",
         .inserts = {{"Vec<Box<T>>", kDebug}, {"Vec<Box<T> >", kDisplay}, {"Self", kDebug}},
         .expected = "where Vec<Box<T>>: ::core::fmt::Debug + ::core::fmt::Display, Self: "
                     "::core::fmt::Debug"},
        {.where = "where T: Clone",
         .inserts = {{"T", kDisplay}},
         .expected = "where T: Clone, T: ::core::fmt::Display"},
        {.where = "where T: Clone,",
         .inserts = {{"T", kDisplay}},
         .expected = "where T: Clone, T: ::core::fmt::Display"},
        {.where = "where T: Clone,", .inserts = {}, .expected = "where T: Clone,"},
        {.where = "where", .inserts = {}, .expected = ""},
        {.where = "", .inserts = {}, .expected = ""},
        {.where = "where", .inserts = {{"T", kDebug}}, .expected = "where T: ::core::fmt::Debug"},
    };
    for (const BoundsCase& c : cases) {
        // Rust puts the where clause of a tuple struct after its fields and before the semicolon,
        // so the text is added there. Both T and U are declared whether or not a row uses them.
        const std::string text = "struct S<T, U>(T, U) " + std::string(c.where) + ";";
        SCOPED_TRACE(text);
        const Item item(text);
        // Only the parsed generics are used in this test, so the input is required and the model
        // is not.
        ASSERT_TRUE(item.input);
        // Taken before the first augmentation, to show afterwards that the item's own clause was
        // not changed by it.
        const std::string before = std_string(type_key(where_clause_tokens(item.input->generics)));
        InferredBounds bounds;
        for (const auto& [ty, bound] : c.inserts) {
            // Type and bound are lexed separately from the item, so the `T` inserted here and a
            // `T` in the item's own clause share their text but not their place in one source.
            bounds.insert(lexed(ty), lexed(bound));
        }
        const syntax::WhereClause first = bounds.augment_where_clause(item.input->generics);
        const std::string printed = std_string(type_key(into_tokens(first)));
        EXPECT_EQ(printed, key_of(c.expected));
        // The item's generics stay as they were; a second call gives the same.
        EXPECT_EQ(type_key(where_clause_tokens(item.input->generics)), before);
        EXPECT_EQ(type_key(into_tokens(bounds.augment_where_clause(item.input->generics))),
                  printed);
    }
}

// A type inserted twice keeps the tokens, and so the spans, of its first insertion.
TEST(BoundInference, FirstInsertionKeepsItsSpans) {
    // The same type is written twice, at offset 30 in variant A and at 59 in variant B, so the
    // offset of a token tells which of the two was kept.
    const Item item("enum E<T> { #[error(\"{0}\")] A(Box<T>), #[error(\"{0:?}\")] B(Box<T>) }");
    ASSERT_TRUE(item.model);
    const Enum& data = item.as_enum();
    InferredBounds bounds;
    // This overload takes the parsed type and a Trait value, where the test above passes tokens
    // for both. Variant A goes in first, so its tokens are the ones to be kept.
    bounds.insert(*data.variants[0].fields[0].ty, Trait::Display);
    bounds.insert(*data.variants[1].fields[0].ty, Trait::Debug);
    const TokenStream where = into_tokens(bounds.augment_where_clause(*data.generics));
    // Guards the two indexes below: token 0 is the `where` keyword and token 1 the first token of
    // the bounded type.
    ASSERT_GE(where.size(), 2u);
    // The keyword was not written in the item, so its span matches no place in the text and the
    // lookup gives npos.
    EXPECT_EQ(item.offset(where[0].span()), std::string::npos);
    // find returns the first `Box<T>`, at 30 in variant A. Had the second insertion replaced the
    // tokens, the offset would be 59.
    EXPECT_EQ(item.offset(where[1].span()), item.text.find("Box<T>"));
    // Both traits end up under one predicate, so the second insertion added its bound even though
    // its tokens were not used.
    EXPECT_EQ(type_key(where), key_of("where Box<T>: ::core::fmt::Display + ::core::fmt::Debug"));
    // The where keyword and the colon are the call site's.
    EXPECT_EQ(where[0].span(), Span::call_site());
}

TEST(TypeKey, IgnoresSpacingAndGlue) {
    // Lexes the text and takes the key while the Source is still alive, so the tokens and the text
    // they came from are there for the whole call.
    const auto key = [](std::string_view text) {
        const Source source(text);
        return type_key(source.tokens);
    };
    // In `Vec<u8>>` the first `>` is joint with the next, in `> >` it stands alone; the key must
    // not tell these apart, or one type written in two ways would get two predicates.
    EXPECT_EQ(key("Box<Vec<u8>>"), key("Box < Vec<u8> >"));
    EXPECT_EQ(key("&&T"), key("& & T"));
    // `$[...]` stands for a type passed in as a macro fragment. The key looks through it, which
    // lets validation find the duplicate conversion when only one of the two types came from a
    // macro.
    EXPECT_EQ(key("$[io::Error]"), key("io::Error"));
    // The key compares what is written and resolves no paths, so a longer path to the same type
    // has a different key.
    EXPECT_NE(key("io::Error"), key("std::io::Error"));
    // Visible delimiters are part of the key, unlike the fragment's above: these two differ in
    // nothing but the kind of bracket.
    EXPECT_NE(key("[u8; 4]"), key("(u8; 4)"));
    // An identifier keeps its `r#` prefix in its text, so the raw and the plain spelling give
    // different keys.
    EXPECT_NE(key("r#T"), key("T"));
}

}  // namespace
}  // namespace causeway::derive
