/*
 * Pins down what the derive's generators emit. Item text is parsed into a model, validated, and
 * passed to the struct or enum generator, and the resulting tokens are compared as text with the
 * expected Rust or searched for fragments of it. Other tests walk the tokens to a chosen
 * occurrence of an identifier and check its span, since spans decide where the Rust compiler
 * reports an error and how a name resolves. The last test goes through the whole derive entry
 * point to check what a refused item returns.
 */
#include "derive/expand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "derive/ast.h"
#include "derive/lib.h"
#include "derive/prop.h"
#include "derive/valid.h"
#include "item_fixture.h"

namespace causeway::derive {
namespace {

using fixture::canonical;
using fixture::Item;
using fixture::parse_type_text;

// An item built into its model, which the generators rely on being valid:
// an invalid item is a test failure and leaves `model` empty.
auto build(std::string_view text) -> std::unique_ptr<Item> {
    // The test goes on after a refusal, so callers either assert on `model` before they use it or
    // go through `generate()`, which accepts an item without one.
    auto item = std::make_unique<Item>(text);
    if (!item->model) {
        return item;
    }
    const auto valid = validate(*item->model);
    if (!valid.ok()) {
        // Records the failure without ending the test, and clearing the model afterwards keeps an
        // invalid item away from the generators.
        ADD_FAILURE() << "item refused: " << valid.error().message << "\n" << text;
        item->model.reset();
    }
    return item;
}

// The generated impls of one struct or enum.
auto generate(Item& item) -> TokenStream {
    // An item without a model yields no tokens, so a comparison with expected text fails instead
    // of dereferencing null.
    if (!item.model) {
        return TokenStream();
    }
    // The pointer form of `as_struct()` is the test for the kind of item; whatever is not a struct
    // is handed on as an enum.
    if (item.model->item.as_struct() != nullptr) {
        return value_of(impl_struct(item.as_struct()));
    }
    return value_of(impl_enum(item.as_enum()));
}

// The first identifier `text` in pre-order after skipping `skip` of them.
auto find_ident_counting(const TokenStream& tokens, std::string_view text, int& skip)
    -> const Ident* {
    for (const TokenTree& tree : tokens) {
        // The order of the operands matters: `skip` is decremented only for a matching identifier.
        // With `skip` 1 the first match sees 1 and leaves 0, and the second sees 0 and is
        // returned.
        if (tree.is_ident(text) && skip-- == 0) {
            return &tree.ident();
        }
        if (tree.is_group()) {
            // The counter is passed by reference, so matches inside a group count towards the same
            // total as those around it. A group's contents come before the tokens that follow the
            // group.
            if (const Ident* found = find_ident_counting(tree.group().contents(), text, skip)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Takes the count by value, which gives the recursion a counter of its own to use up. The result
// points into `tokens`, so the stream has to outlive it, and it is null when there are too few
// matches. Occurrence numbers in the tests below are zero-based: `skip` 3 is the fourth
// occurrence. They shift whenever a generator emits the same identifier earlier in its output.
auto find_ident(const TokenStream& tokens, std::string_view text, int skip = 0) -> const Ident* {
    return find_ident_counting(tokens, text, skip);
}

// The punctuation right before the first identifier `ident_text`.
auto punct_before(const TokenStream& tokens, std::string_view ident_text) -> const Punct* {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TokenTree& tree = tokens[i];
        // The punctuation must be in the same group. An identifier that opens a group does not
        // match even if punctuation stands before the group, and a match without punctuation
        // before it is passed over in favour of a later one.
        if (tree.is_ident(ident_text) && i > 0 && tokens[i - 1].is_punct()) {
            return &tokens[i - 1].punct();
        }
        if (tree.is_group()) {
            if (const Punct* found = punct_before(tree.group().contents(), ident_text)) {
                return found;
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Option types.

TEST(TypeIsOption, RecognisesOneTypeArgumentOnALastSegmentNamedOption) {
    struct Case {
        std::string_view ty;
        bool is_option;
    };
    // The decision is made on syntax alone: the last path segment must be exactly `Option` with a
    // single type argument. So `other::Option<u8>` counts, whatever it names, while a lifetime, a
    // constant, an associated type binding or a second argument rules the type out. In
    // `Option<T>::Assoc` the last segment is `Assoc`, and a reference or parentheses around the
    // option make it another kind of type.
    const Case cases[] = {
        {.ty = "Option<T>", .is_option = true},
        {.ty = "Option<T,>", .is_option = true},
        {.ty = "std::option::Option<String>", .is_option = true},
        {.ty = "::core::option::Option<u8>", .is_option = true},
        {.ty = "other::Option<u8>", .is_option = true},
        {.ty = "Option<Vec<u8>>", .is_option = true},
        {.ty = "Option", .is_option = false},
        {.ty = "Option<'a>", .is_option = false},
        {.ty = "Option<T, U>", .is_option = false},
        {.ty = "Option<N = u8>", .is_option = false},
        {.ty = "Option<3>", .is_option = false},
        {.ty = "Option(T)", .is_option = false},
        {.ty = "&Option<T>", .is_option = false},
        {.ty = "(Option<T>)", .is_option = false},
        {.ty = "Box<Option<T>>", .is_option = false},
        {.ty = "Optional<T>", .is_option = false},
        {.ty = "Option<T>::Assoc", .is_option = false},
        {.ty = "r#Option<T>", .is_option = false},
    };
    for (const Case& c : cases) {
        const auto ty = parse_type_text(c.ty);
        // Stops at a type that does not parse, because the next line dereferences the result.
        ASSERT_TRUE(ty) << c.ty;
        EXPECT_EQ(type_is_option(*ty), c.is_option) << c.ty;
    }
}

TEST(UnoptionalType, RemovesOneOptionLayerKeepingTheUsersTokens) {
    struct Case {
        std::string_view ty;
        std::string_view expected;
    };
    // One layer goes and no more: `Option<Option<io::Error>>` keeps its inner option. A type that
    // is not an option itself comes back as it was, even when one is hidden behind a reference.
    const Case cases[] = {
        {.ty = "Option<Option<io::Error>>", .expected = "Option<io::Error>"},
        {.ty = "std::option::Option<Box<dyn Error>>", .expected = "Box<dyn Error>"},
        {.ty = "io::Error", .expected = "io::Error"},
        {.ty = "&Option<T>", .expected = "&Option<T>"},
    };
    for (const Case& c : cases) {
        const auto ty = parse_type_text(c.ty);
        ASSERT_TRUE(ty) << c.ty;
        // The expected text goes through `canonical()` so that the way a case is spaced in this
        // table does not matter.
        EXPECT_EQ(to_string(unoptional_type(*ty)), canonical(c.expected)) << c.ty;
    }
}

// ---------------------------------------------------------------------------
// Field patterns, From initializers, the AsDisplay import.

TEST(FieldsPat, BindsNamedFieldsByNameAndPositionalFieldsAsUnderscoreN) {
    struct Case {
        std::string_view item;
        std::string_view expected;
    };
    // Braces are used for a struct without fields in each of its three forms, since Rust accepts
    // `E {}` as a pattern for unit, tuple and braced structs alike. A position such as 0 cannot
    // name a local, hence `_0`; a raw field name has to stay raw, or `type` would be read as a
    // keyword.
    const Case cases[] = {
        {.item = "struct E;", .expected = "{}"},
        {.item = "struct E {}", .expected = "{}"},
        {.item = "struct E();", .expected = "{}"},
        {.item = "struct E { code: u8, message: String }", .expected = "{ code, message }"},
        {.item = "struct E { r#type: u8 }", .expected = "{ r#type }"},
        {.item = "struct E(u8, u16, u32);", .expected = "(_0, _1, _2)"},
    };
    for (const Case& c : cases) {
        auto item = build(c.item);
        ASSERT_TRUE(item->model) << c.item;
        EXPECT_EQ(to_string(value_of(fields_pat(item->as_struct().fields))), canonical(c.expected))
            << c.item;
    }
}

TEST(FieldsPat, SpansFollowTheMembers) {
    // The format string mentions only field 0, yet field 1 is the one examined below: the span of
    // a positional local does not depend on whether the message uses that field.
    auto item = build(R"rust(#[error("{0}")] struct E(u8, u16);)rust");
    ASSERT_TRUE(item->model);
    const TokenStream pat = value_of(fields_pat(item->as_struct().fields));
    // The whole pattern is a single parenthesised group, whose delimiters are the generator's own
    // and sit at the call site.
    ASSERT_EQ(pat.size(), 1u);
    const Group& group = pat[0].group();
    EXPECT_EQ(group.span_open, Span::call_site());
    // Positional locals point where the members do: the format string.
    const Ident* first = find_ident(pat, "_1");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(item->span_is(first->span, R"("{0}")"));
    // The contents are `_0 , _1`, so index 1 is the comma. Only the locals point into the user's
    // item.
    EXPECT_EQ(group.contents()[1].span(), Span::call_site());

    // A named field has a token of its own in the item, so its binding points there instead of at
    // the message.
    auto named = build("struct E { code: u8 }");
    ASSERT_TRUE(named->model);
    const TokenStream named_pat = value_of(fields_pat(named->as_struct().fields));
    const Ident* code = find_ident(named_pat, "code");
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(named->span_is(code->span, "code"));
}

TEST(FromInitializer, FillsTheSourceAndCapturesADistinctBacktrace) {
    struct Case {
        std::string_view item;
        std::string_view expected;
    };
    // Fields are initialised by name or position inside braces, a form Rust accepts for tuple
    // structs too. An optional source is wrapped in `Some`. A separate backtrace field is captured
    // on the spot, through `From::from` when it is not optional, which leaves a plain `Backtrace`
    // unchanged and also fits a type that converts from one. When a single field is both source
    // and backtrace, as in the last case, there is no distinct field and nothing is captured.
    const Case cases[] = {
        {.item = "struct E(#[from] io::Error);", .expected = "{ 0: source, }"},
        {.item = "struct E(#[from] Option<E2>, Backtrace);",
         .expected = "{ 0: ::core::option::Option::Some(source), "
                     "1: ::core::convert::From::from(std::backtrace::Backtrace::capture()), }"},
        {.item = "struct E { #[from] cause: Inner, #[backtrace] trace: Option<Backtrace> }",
         .expected =
             "{ cause: source, "
             "trace: ::core::option::Option::Some(std::backtrace::Backtrace::capture()), }"},
        {.item = "struct E { #[from] #[backtrace] cause: Inner }",
         .expected = "{ cause: source, }"},
    };
    for (const Case& c : cases) {
        auto item = build(c.item);
        ASSERT_TRUE(item->model) << c.item;
        const Struct& input = item->as_struct();
        // The initializer below dereferences this pointer, so a case without a `#[from]` field has
        // to stop here.
        ASSERT_NE(from_field(input.fields), nullptr) << c.item;
        EXPECT_EQ(to_string(value_of(from_initializer(*from_field(input.fields),
                                                      distinct_backtrace_field(input.fields)))),
                  canonical(c.expected))
            << c.item;
    }
}

TEST(UseAsDisplay, IsTheImportOrNothing) {
    // Importing the trait as `_` makes its methods callable without adding a name that could clash
    // with the user's.
    EXPECT_EQ(to_string(value_of(use_as_display(true))),
              canonical("use causeway::__private::AsDisplay as _;"));
    EXPECT_TRUE(value_of(use_as_display(false)).empty());
}

// ---------------------------------------------------------------------------
// Whole expansions.

struct ExpansionCase {
    // `name` only labels failures. `expected` is the complete output, with the impls in the order
    // they are generated.
    std::string_view name;
    std::string_view item;
    std::string_view expected;
};

// Compares the whole token text, so an extra attribute, a missing bound or a changed order of
// impls fails the case. If validation refuses the item, the case fails twice: once in `build()`
// with the reason, and again here because nothing was generated.
void check_expansions(const std::vector<ExpansionCase>& cases) {
    for (const ExpansionCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = build(c.item);
        EXPECT_EQ(to_string(generate(*item)), canonical(c.expected));
    }
}

// The error impl comes first, then the display impl if there is a message, then the conversion if
// a field is marked `#[from]`. `Self: Debug + Display` appears when the struct has a type
// parameter, because those two impls may then hold only for some arguments. The clippy allowance
// for duplicated bounds is added just to impls that gain a bound on a field's type; the item's own
// where clause does not bring it in.
TEST(ImplStruct, Expansions) {
    // In `Pair<T>`, `{a:?}` asks for Debug and `{b}` for Display; both fields have type `T`, so
    // the two merge into one predicate, and `c: u8` adds none. Only the Display argument goes
    // through `as_display()`, which is why that impl imports the trait while a fixed message needs
    // just `write_str`. A transparent struct returns its inner error's source rather than the
    // inner error, and its bound lacks the `'static` that an ordinary source needs. A `provide`
    // section is present only in the cases with a backtrace field.
    check_expansions({
        {
            .name = "unit struct with a message",
            .item = R"rust(#[error("oops")] struct E;)rust",
            .expected = R"rust(
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::error::Error for E {}
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::fmt::Display for E {
                    #[allow(clippy::used_underscore_binding)]
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        #[allow(unused_variables, deprecated)]
                        let Self {} = self;
                        __formatter.write_str("oops")
                    }
                }
            )rust",
        },
        {
            .name = "no display attribute: the error impl alone",
            .item = "struct E { source: io::Error }",
            .expected = R"rust(
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::error::Error for E {
                    fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                        ::core::option::Option::Some(<io::Error as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(&self.source))
                    }
                }
            )rust",
        },
        {
            .name = "generic source beside a backtrace, with provide",
            .item = R"rust(
                #[error("read failed")]
                struct ReadError<E> { #[source] inner: E, trace: Backtrace }
            )rust",
            .expected = R"rust(
                #[allow(unused_qualifications, clippy::trait_duplication_in_bounds)]
                #[automatically_derived]
                impl<E> ::core::error::Error for ReadError<E>
                where
                    E: ::core::error::Error + 'static,
                    Self: ::core::fmt::Debug + ::core::fmt::Display
                {
                    fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                        ::core::option::Option::Some(<E as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(&self.inner))
                    }
                    causeway::__private::provide! { self, request => {
                        use causeway::__private::CausewayProvide as _;
                        <E as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(&self.inner).causeway_provide(request);
                        causeway::__private::provide_ref::<std::backtrace::Backtrace>(request, &self.trace);
                    } }
                }
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl<E> ::core::fmt::Display for ReadError<E> {
                    #[allow(clippy::used_underscore_binding)]
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        #[allow(unused_variables, deprecated)]
                        let Self { inner, trace } = self;
                        __formatter.write_str("read failed")
                    }
                }
            )rust",
        },
        {
            .name = "optional source converted from its inner type",
            .item = R"rust(#[error("e")] struct E { #[from] source: Option<io::Error> })rust",
            .expected = R"rust(
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::error::Error for E {
                    fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                        ::core::option::Option::Some(<io::Error as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(self.source.as_ref()?))
                    }
                }
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::fmt::Display for E {
                    #[allow(clippy::used_underscore_binding)]
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        #[allow(unused_variables, deprecated)]
                        let Self { source } = self;
                        __formatter.write_str("e")
                    }
                }
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::convert::From<io::Error> for E {
                    #[allow(deprecated)]
                    fn from(source: io::Error) -> Self {
                        E { source: ::core::option::Option::Some(source), }
                    }
                }
            )rust",
        },
        {
            .name = "transparent generic wrapper",
            .item = "#[error(transparent)] struct Wrap<T>(T);",
            .expected = R"rust(
                #[allow(unused_qualifications, clippy::trait_duplication_in_bounds)]
                #[automatically_derived]
                impl<T> ::core::error::Error for Wrap<T>
                where
                    T: ::core::error::Error,
                    Self: ::core::fmt::Debug + ::core::fmt::Display
                {
                    fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                        ::core::error::Error::source(<T as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(&self.0))
                    }
                }
                #[allow(unused_qualifications, clippy::trait_duplication_in_bounds)]
                #[automatically_derived]
                impl<T> ::core::fmt::Display for Wrap<T>
                where
                    T: ::core::fmt::Display
                {
                    #[allow(clippy::used_underscore_binding)]
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        ::core::fmt::Display::fmt(&self.0, __formatter)
                    }
                }
            )rust",
        },
        {
            .name = "one display predicate for two fields of one type, Debug first",
            .item = R"rust(#[error("{a:?} {b}")] struct Pair<T> { a: T, b: T, c: u8 })rust",
            .expected = R"rust(
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl<T> ::core::error::Error for Pair<T>
                where
                    Self: ::core::fmt::Debug + ::core::fmt::Display
                {}
                #[allow(unused_qualifications, clippy::trait_duplication_in_bounds)]
                #[automatically_derived]
                impl<T> ::core::fmt::Display for Pair<T>
                where
                    T: ::core::fmt::Debug + ::core::fmt::Display
                {
                    #[allow(clippy::used_underscore_binding)]
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        use causeway::__private::AsDisplay as _;
                        #[allow(unused_variables, deprecated)]
                        let Self { a, b, c } = self;
                        ::core::write!(__formatter, "{a:?} {b}", a = a, b = b.as_display())
                    }
                }
            )rust",
        },
        {
            .name = "From of a generic struct keeps only the item's where clause",
            .item = R"rust(
                #[error("e")]
                struct E<T> where T: Clone { backtrace: Backtrace, #[from] source: Wrapper<T> }
            )rust",
            .expected = R"rust(
                #[allow(unused_qualifications, clippy::trait_duplication_in_bounds)]
                #[automatically_derived]
                impl<T> ::core::error::Error for E<T>
                where
                    T: Clone,
                    Wrapper<T> : ::core::error::Error + 'static,
                    Self: ::core::fmt::Debug + ::core::fmt::Display
                {
                    fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                        ::core::option::Option::Some(<Wrapper<T> as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(&self.source))
                    }
                    causeway::__private::provide! {
                        self, request => {
                            use causeway::__private::CausewayProvide as _;
                            <Wrapper<T> as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(&self.source).causeway_provide(request);
                            causeway::__private::provide_ref::<std::backtrace::Backtrace>(request, &self.backtrace);
                        }
                    }
                }
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl<T> ::core::fmt::Display for E<T>
                where
                    T: Clone
                {
                    #[allow(clippy::used_underscore_binding)]
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        #[allow(unused_variables, deprecated)]
                        let Self { backtrace, source } = self;
                        __formatter.write_str("e")
                    }
                }
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl<T> ::core::convert::From<Wrapper<T> > for E<T>
                where
                    T: Clone
                {
                    #[allow(deprecated)]
                    fn from(source: Wrapper<T>) -> Self {
                        E {
                            source: source,
                            backtrace: ::core::convert::From::from(std::backtrace::Backtrace::capture()),
                        }
                    }
                }
            )rust",
        },
    });
}

// Pieces of struct expansions: each case names a fragment that must appear
// (or must not) in the canonical text.
struct FragmentCase {
    // An empty `present` or `absent` switches that check off, which is why both have defaults.
    std::string_view name;
    std::string_view item;
    std::string_view present = {};
    // The fragment ends an impl header: the body's `{` follows it.
    bool opens_body = false;
    std::string_view absent = {};
};

// Looks for fragments instead of comparing the full output, so a case fails only for the detail it
// names. A case with nothing but `absent` would pass on empty output; the failure recorded by
// `build()` is what catches an item that validation refuses.
void check_fragments(const std::vector<FragmentCase>& cases) {
    for (const FragmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = build(c.item);
        const std::string out = std_string(to_string(generate(*item)));
        if (!c.present.empty()) {
            // The brace is added after `canonical()` because it has no partner inside the
            // fragment. It proves that the list of bounds ends there: without it, `PhantomData<T>:
            // Display` would also match a header with further predicates after it.
            const std::string present = canonical(c.present) + (c.opens_body ? " {" : "");
            EXPECT_NE(out.find(present), std::string::npos)
                << "missing: " << present << "\nin: " << out;
        }
        if (!c.absent.empty()) {
            EXPECT_EQ(out.find(canonical(c.absent)), std::string::npos)
                << "unexpected: " << canonical(c.absent) << "\nin: " << out;
        }
    }
}

// The central distinction is how the backtrace field was found. One marked `#[backtrace]` may have
// any type, so the output makes the compiler check it through `BacktraceField`, in `source` as
// well as in `provide`. One recognised by its type name is used directly. A field that is also the
// source is not checked, and only forwards the request to the inner error.
TEST(ImplStruct, Fragments) {
    // The check sits in `fn source`, so that method is generated even for a struct without a
    // source and then returns `None`. The type checked is the one inside the option:
    // `Option<Box<Backtrace>>` is checked as `Box<Backtrace>`. Bounds treat options the same way,
    // so `source: Option<T>` bounds `T`. Of the two fields in the message `{code} {t}`, `u8`
    // mentions no type parameter and gets no bound, while `PhantomData<T>` does and gets one on
    // the full type.
    check_fragments({
        {
            .name = "a field that is source and backtrace only forwards",
            .item = "struct E { #[source] #[backtrace] inner: Inner }",
            .present = R"rust(
                causeway::__private::provide! { self, request => {
                    use causeway::__private::CausewayProvide as _;
                    <Inner as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(&self.inner).causeway_provide(request);
                } }
            )rust",
        },
        {
            .name = "optional source and optional backtrace in provide",
            .item =
                "struct E { #[source] inner: Option<Inner>, #[backtrace] bt: Option<Backtrace> }",
            .present = R"rust(
                use causeway::__private::CausewayProvide as _;
                if let ::core::option::Option::Some(source) = &self.inner {
                    <Inner as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(source).causeway_provide(request);
                }
                if let ::core::option::Option::Some(backtrace) = &self.bt {
                    causeway::__private::provide_ref::<std::backtrace::Backtrace>(request, <Backtrace as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::as_backtrace(backtrace));
                }
            )rust",
        },
        {
            .name = "backtrace without a source",
            .item = "struct E { trace: std::backtrace::Backtrace }",
            .present = R"rust(
                impl ::core::error::Error for E {
                    causeway::__private::provide! { self, request => {
                        causeway::__private::provide_ref::<std::backtrace::Backtrace>(request, &self.trace);
                    } }
                }
            )rust",
        },
        {
            .name = "optional backtrace without a source",
            .item = "struct E { #[backtrace] trace: Option<Backtrace> }",
            .present = R"rust(
                {
                    if let ::core::option::Option::Some(backtrace) = &self.trace {
                        causeway::__private::provide_ref::<std::backtrace::Backtrace>(request, <Backtrace as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::as_backtrace(backtrace));
                    }
                }
            )rust",
        },
        {
            .name = "source checks the #[backtrace] field",
            .item = "struct E { #[backtrace] trace: Option<Box<Backtrace> > }",
            .present = R"rust(
                fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                    <Box<Backtrace> as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::is_backtrace();
                    ::core::option::Option::None
                }
            )rust",
        },
        {
            .name = "the backtrace check comes before the source",
            .item = "struct E { #[source] inner: Inner, #[backtrace] bt: Bt }",
            .present = R"rust(
                {
                    <Bt as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::is_backtrace();
                    ::core::option::Option::Some(<Inner as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(&self.inner))
                }
            )rust",
        },
        {
            .name = "provide offers the #[backtrace] field through the same check",
            .item = "struct E { #[source] inner: Inner, #[backtrace] bt: Bt }",
            .present = "<Bt as causeway::__private::BacktraceField<std::backtrace::Backtrace, "
                       "_>>::as_backtrace(&self.bt)",
        },
        {
            .name = "a backtrace found by its type name is not checked",
            .item = "struct E { trace: Backtrace }",
            .absent = "fn source",
        },
        {
            .name = "#[backtrace] on the source field is not checked",
            .item = "struct E { #[source] #[backtrace] inner: Inner }",
            .absent = "BacktraceField",
        },
        {
            .name = "lifetime and const parameters get no Self predicate",
            .item = R"rust(#[error("e")] struct E<'a, const N: usize> { text: &'a [u8; N] })rust",
            .present = "impl<'a, const N: usize> ::core::error::Error for E<'a, N> {}",
        },
        {
            .name = "a field without a type parameter adds no bound",
            .item =
                R"rust(#[error("{code} {t}")] struct E<T> { code: u8, t: PhantomData<T>, })rust",
            .present = R"rust(
                impl<T> ::core::fmt::Display for E<T>
                where
                    PhantomData<T>: ::core::fmt::Display
            )rust",
            .opens_body = true,
            .absent = "u8: ::core::fmt::Display",
        },
        {
            .name = "an optional generic source is bounded without its Option",
            .item = "struct E<T> { source: Option<T> }",
            .present = R"rust(
                where
                    T: ::core::error::Error + 'static,
                    Self: ::core::fmt::Debug + ::core::fmt::Display
            )rust",
            .opens_body = true,
        },
        {
            .name = "a tuple From field is initialised by position",
            .item = R"rust(#[error("e")] struct E(#[from] Inner);)rust",
            .present = "fn from(source: Inner) -> Self { E { 0: source, } }",
        },
    });
}

TEST(ImplStruct, SourceSpans) {
    // The optional source brings in `.as_ref()?` and the `if let` of the forwarding, and the
    // marked backtrace brings in the type check, so one item covers each of the spans below.
    auto item = build("struct E { #[source] cause: Option<Inner>, #[backtrace] bt: Backtrace }");
    const TokenStream out = generate(*item);
    // `self` and `as_dyn_error` point at the attribute that made the field a
    // source, the type it is checked as at the field's own type (so that a
    // type that is no error is reported there); `.as_ref()?` and the
    // forwarding in provide at the field.
    // `self` only reports there: it resolves at the call site.
    const Ident* self_token = find_ident(out, "self", 1);
    ASSERT_NE(self_token, nullptr);
    // Rebuilding the span from its own location and getting the same value shows that it resolves
    // at the call site; the next check shows where it points. `self` is hygienic in Rust, so the
    // one in the body has to resolve in the same context as the method's receiver.
    EXPECT_EQ(self_token->span, Span::call_site_at(self_token->span.location()));
    EXPECT_TRUE(item->span_is(self_token->span, "source]"));
    const Ident* as_dyn_error = find_ident(out, "as_dyn_error");
    ASSERT_NE(as_dyn_error, nullptr);
    EXPECT_TRUE(item->span_is(as_dyn_error->span, "source]"));
    // The first `Inner` is the type in `<Inner as ...>` within `fn source`, as the backtrace check
    // before it does not mention the source's type.
    const Ident* checked_type = find_ident(out, "Inner");
    ASSERT_NE(checked_type, nullptr);
    EXPECT_TRUE(item->span_is(checked_type->span, "Inner>"));
    const Ident* as_ref = find_ident(out, "as_ref");
    ASSERT_NE(as_ref, nullptr);
    EXPECT_TRUE(item->span_is(as_ref->span, "cause"));
    // The first `Some` wraps the result of `fn source`. It is the generator's own code, with
    // nothing in the item to point at.
    const Ident* some = find_ident(out, "Some");
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(some->span, Span::call_site());

    const Ident* causeway_provide = find_ident(out, "causeway_provide");
    ASSERT_NE(causeway_provide, nullptr);
    EXPECT_TRUE(item->span_is(causeway_provide->span, "cause"));
    // `&self.cause` in provide: the call site located at the field.
    const Ident* provide_self = find_ident(out, "self", 3);
    ASSERT_NE(provide_self, nullptr);
    EXPECT_EQ(provide_self->span, Span::call_site_at(provide_self->span.location()));
    EXPECT_TRUE(item->span_is(provide_self->span, "cause"));
    // `request` is one call-site identifier wherever it stands.
    for (int i = 0; i < 3; ++i) {
        const Ident* request = find_ident(out, "request", i);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->span, Span::call_site());
    }
    const Ident* provide_ref = find_ident(out, "provide_ref");
    ASSERT_NE(provide_ref, nullptr);
    EXPECT_EQ(provide_ref->span, Span::call_site());
    // The `#[backtrace]` field is checked as its own type: the first
    // `Backtrace`, that of the check that opens `fn source`.
    const Ident* backtrace_type = find_ident(out, "Backtrace", 0);
    ASSERT_NE(backtrace_type, nullptr);
    EXPECT_TRUE(item->span_is(backtrace_type->span, "Backtrace }"));
}

TEST(ImplStruct, TransparentForwardingCarriesTheKeywordSpan) {
    // A transparent tuple struct has neither a field name nor a `#[source]` to point at, which
    // leaves the `transparent` keyword as the place to report a field that is no error.
    auto item = build("#[error(transparent)] struct Wrap(Inner);");
    const TokenStream out = generate(*item);
    // `::core::error::Error::source(<Inner as ...>::as_dyn_error(&self.0))`:
    // the occurrences after the impl header and the method signature (which
    // names `core` twice).
    struct Occurrence {
        std::string_view text;
        int skip;
    };
    // `core` comes in the impl header, in the return type as `Option` and again as `dyn Error`, so
    // the fourth one opens the forwarding call. `source` and `self` each come once in the
    // signature before the use that matters, and `as_dyn_error` has no earlier occurrence.
    const Occurrence forwarding[] = {
        {.text = "core", .skip = 3},
        {.text = "source", .skip = 1},
        {.text = "self", .skip = 1},
        {.text = "as_dyn_error", .skip = 0},
    };
    for (const Occurrence& o : forwarding) {
        const Ident* token = find_ident(out, o.text, o.skip);
        ASSERT_NE(token, nullptr) << o.text;
        EXPECT_TRUE(item->span_is(token->span, "transparent")) << o.text;
        // Only `self` resolves at the call site.
        EXPECT_EQ(token->span == token->span.location(), o.text != "self") << o.text;
    }
    // The display forwarding `::core::fmt::Display::fmt(&self.0, __formatter)`
    // is written at the call site.
    const Ident* display_self = find_ident(out, "self", 3);
    ASSERT_NE(display_self, nullptr);
    EXPECT_EQ(display_self->span, Span::call_site());
}

// ---------------------------------------------------------------------------
// Enums.

TEST(ImplEnum, Expansions) {
    // An empty enum is matched as `*self`, because Rust treats a reference as inhabited and
    // rejects an empty match on one. The source match names its fields in braces, `{ 0: source, ..
    // }`, which fits tuple and struct variants alike, whereas the display match binds each field
    // of the variant. A transparent variant needs `T: Error` and a `#[source]` one `T: Error +
    // 'static`; for the same `T` they become a single predicate with `'static`. `E2` mentions no
    // type parameter, so it gets no bound.
    check_expansions({
        {
            .name = "no variants",
            .item = "enum Never {}",
            .expected = R"rust(
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::error::Error for Never {}
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::fmt::Display for Never {
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
                        match *self {}
                    }
                }
            )rust",
        },
        {
            .name = "variants without any error attribute",
            .item = "enum E { A, B(io::Error) }",
            .expected = R"rust(
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::error::Error for E {}
            )rust",
        },
        {
            .name = "a from variant beside a unit variant",
            .item =
                R"rust(enum E { #[error("io")] Io(#[from] io::Error), #[error("other")] Other })rust",
            .expected = R"rust(
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::error::Error for E {
                    fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                        #[allow(deprecated)]
                        match self {
                            E::Io { 0: source, .. } => ::core::option::Option::Some(<io::Error as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(source)),
                            E::Other {..} => ::core::option::Option::None,
                        }
                    }
                }
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::fmt::Display for E {
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
                        match self {
                            E::Io(_0) => __formatter.write_str("io"),
                            E::Other {} => __formatter.write_str("other"),
                        }
                    }
                }
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::convert::From<io::Error> for E {
                    #[allow(deprecated)]
                    fn from(source: io::Error) -> Self {
                        E::Io { 0: source, }
                    }
                }
            )rust",
        },
        {
            .name = "all variants transparent",
            .item = R"rust(
                enum E {
                    #[error(transparent)] A(io::Error),
                    #[error(transparent)] B { inner: fmt::Error },
                }
            )rust",
            .expected = R"rust(
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::error::Error for E {
                    fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                        #[allow(deprecated)]
                        match self {
                            E::A { 0: transparent } => ::core::error::Error::source(<io::Error as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(transparent)),
                            E::B { inner: transparent } => ::core::error::Error::source(<fmt::Error as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(transparent)),
                        }
                    }
                }
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl ::core::fmt::Display for E {
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
                        match self {
                            E::A(_0) => ::core::fmt::Display::fmt(_0, __formatter),
                            E::B { inner } => ::core::fmt::Display::fmt(inner, __formatter),
                        }
                    }
                }
            )rust",
        },
        {
            .name = "generic transparent and source variants share one predicate",
            .item =
                R"rust(enum E<T> { #[error(transparent)] A(T), #[error("b")] B(#[source] T) })rust",
            .expected = R"rust(
                #[allow(unused_qualifications, clippy::trait_duplication_in_bounds)]
                #[automatically_derived]
                impl<T> ::core::error::Error for E<T>
                where
                    T: ::core::error::Error + 'static,
                    Self: ::core::fmt::Debug + ::core::fmt::Display
                {
                    fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                        #[allow(deprecated)]
                        match self {
                            E::A { 0: transparent } => ::core::error::Error::source(<T as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(transparent)),
                            E::B { 0: source, .. } => ::core::option::Option::Some(<T as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(source)),
                        }
                    }
                }
                #[allow(unused_qualifications, clippy::trait_duplication_in_bounds)]
                #[automatically_derived]
                impl<T> ::core::fmt::Display for E<T>
                where
                    T: ::core::fmt::Display
                {
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
                        match self {
                            E::A(_0) => ::core::fmt::Display::fmt(_0, __formatter),
                            E::B(_0) => __formatter.write_str("b"),
                        }
                    }
                }
            )rust",
        },
        {
            .name = "the enum's where clause first; From impls carry it alone",
            .item = R"rust(
                enum E<T> where T: Clone {
                    #[error("{0}")] A(T),
                    #[error("wrap")] Wrap(#[from] Option<E2>),
                }
            )rust",
            .expected = R"rust(
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl<T> ::core::error::Error for E<T>
                where
                    T: Clone,
                    Self: ::core::fmt::Debug + ::core::fmt::Display
                {
                    fn source(&self) -> ::core::option::Option<&(dyn ::core::error::Error + 'static)> {
                        #[allow(deprecated)]
                        match self {
                            E::A {..} => ::core::option::Option::None,
                            E::Wrap { 0: source, .. } => ::core::option::Option::Some(<E2 as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(source.as_ref()?)),
                        }
                    }
                }
                #[allow(unused_qualifications, clippy::trait_duplication_in_bounds)]
                #[automatically_derived]
                impl<T> ::core::fmt::Display for E<T>
                where
                    T: Clone,
                    T: ::core::fmt::Display
                {
                    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
                        use causeway::__private::AsDisplay as _;
                        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
                        match self {
                            E::A(_0) => ::core::write!(__formatter, "{_0}", _0 = _0.as_display()),
                            E::Wrap(_0) => __formatter.write_str("wrap"),
                        }
                    }
                }
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl<T> ::core::convert::From<E2> for E<T>
                where
                    T: Clone
                {
                    #[allow(deprecated)]
                    fn from(source: E2) -> Self {
                        E::Wrap { 0: ::core::option::Option::Some(source), }
                    }
                }
            )rust",
        },
    });
}

// In `provide` a variant without a backtrace gets an empty arm, even if it has a source. With a
// backtrace recognised by its type, the arm forwards to the source first and then offers the
// backtrace; with a marked one beside another source, the arm offers the backtrace alone. A field
// in both roles is bound once, as `source`, because Rust rejects a pattern that names a field
// twice.
TEST(ImplEnum, Fragments) {
    // The checks for marked backtraces stand before the source match, in variant order. In the
    // three-variant case `A` yields `Bt` and `B` yields `Backtrace` without its option, while `C`
    // yields none because its marked field is the source. Bounds are collected across variants:
    // `{0} {0:?}` on `A(T)` asks for both traits, written Debug first whatever the order in the
    // message, and `C(T)` then adds nothing. `B` formats the constant 1, so its `u8` field is not
    // involved.
    check_fragments({
        {
            .name = "optional source",
            .item = R"rust(enum E { #[error("o")] Opt { #[source] cause: Option<Inner> } })rust",
            .present = R"rust(
                E::Opt { cause: source, .. } => ::core::option::Option::Some(<Inner as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(source.as_ref()?)),
            )rust",
        },
        {
            .name = "provide: a backtrace found by its type beside the source",
            .item =
                R"rust(enum E { #[error("a")] A { #[source] src: Inner, trace: Backtrace } })rust",
            .present = R"rust(
                E::A { trace: backtrace, src: source, .. } => {
                    use causeway::__private::CausewayProvide as _;
                    <Inner as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(source).causeway_provide(request);
                    causeway::__private::provide_ref::<std::backtrace::Backtrace>(request, backtrace);
                }
            )rust",
        },
        {
            .name = "provide: one field marked source and backtrace",
            .item = R"rust(enum E { #[error("b")] B { #[source] #[backtrace] src: Inner } })rust",
            .present = R"rust(
                E::B { src: source, .. } => {
                    use causeway::__private::CausewayProvide as _;
                    <Inner as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(source).causeway_provide(request);
                }
            )rust",
        },
        {
            // The source's type names a backtrace, so it is the backtrace
            // field too; it must be bound once.
            .name = "provide: a source that is the backtrace field by its type",
            .item = R"rust(enum E { #[error("s")] S { #[source] src: Backtrace } })rust",
            .present = R"rust(
                E::S { src: source, .. } => {
                    use causeway::__private::CausewayProvide as _;
                    <Backtrace as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(source).causeway_provide(request);
                }
            )rust",
            .absent = "src: backtrace",
        },
        {
            .name = "provide: a marked backtrace beside another source provides only itself",
            .item =
                R"rust(enum E { #[error("c")] C { #[backtrace] bt: Backtrace, #[source] src: Inner } })rust",
            .present = R"rust(
                E::C { bt: backtrace, .. } => {
                    causeway::__private::provide_ref::<std::backtrace::Backtrace>(request, <Backtrace as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::as_backtrace(backtrace));
                }
            )rust",
        },
        {
            .name = "provide: no backtrace, even with a source",
            .item = R"rust(
                enum E { #[error("a")] A(Backtrace), #[error("d")] D { #[source] src: Inner } }
            )rust",
            .present = R"rust(
                match self {
                    E::A { 0: backtrace, .. } => {
                        causeway::__private::provide_ref::<std::backtrace::Backtrace>(request, backtrace);
                    }
                    E::D {..} => {}
                }
            )rust",
        },
        {
            .name = "provide: an optional backtrace and an optional source",
            .item = R"rust(
                enum E { #[error("o")] O { #[backtrace] bt: Option<Backtrace> } }
            )rust",
            .present = R"rust(
                E::O { bt: backtrace, .. } => {
                    if let ::core::option::Option::Some(backtrace) = backtrace {
                        causeway::__private::provide_ref::<std::backtrace::Backtrace>(request, <Backtrace as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::as_backtrace(backtrace));
                    }
                }
            )rust",
        },
        {
            .name = "provide: an optional source forwards inside if let",
            .item =
                R"rust(enum E { #[error("a")] A { #[source] src: Option<Inner>, trace: Backtrace } })rust",
            .present = R"rust(
                if let ::core::option::Option::Some(source) = source {
                    <Inner as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(source).causeway_provide(request);
                }
            )rust",
        },
        {
            .name = "source checks each variant's #[backtrace] field",
            .item = R"rust(
                enum E {
                    #[error("a")] A(#[backtrace] Bt),
                    #[error("b")] B { #[source] src: Inner, #[backtrace] t: Option<Backtrace> },
                    #[error("c")] C { #[source] #[backtrace] src: Inner, trace: Backtrace },
                }
            )rust",
            .present = R"rust(
                <Bt as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::is_backtrace();
                <Backtrace as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::is_backtrace();
                #[allow(deprecated)]
            )rust",
        },
        {
            .name = "without sources, source only checks",
            .item = R"rust(enum E { #[error("a")] A(#[backtrace] Bt) })rust",
            .present = R"rust(
                {
                    <Bt as causeway::__private::BacktraceField<std::backtrace::Backtrace, _>>::is_backtrace();
                    ::core::option::Option::None
                }
            )rust",
        },
        {
            .name = "Debug before Display for one field, nothing new from a later variant",
            .item = R"rust(
                enum E<T> { #[error("{0} {0:?}")] A(T), #[error("{}", 1)] B(u8), #[error("{0}")] C(T) }
            )rust",
            .present = R"rust(
                impl<T> ::core::fmt::Display for E<T>
                where
                    T: ::core::fmt::Debug + ::core::fmt::Display
            )rust",
            .opens_body = true,
        },
        {
            .name = "a generic enum without generic fields",
            .item = R"rust(enum E<T> { #[error("a")] A(u8), #[error("b")] B })rust",
            .present = R"rust(
                impl<T> ::core::error::Error for E<T>
                where
                    Self: ::core::fmt::Debug + ::core::fmt::Display
                {}
                #[allow(unused_qualifications)]
                #[automatically_derived]
                impl<T> ::core::fmt::Display for E<T>
            )rust",
            .opens_body = true,
        },
        {
            .name = "a lifetime-only enum gets no Self predicate",
            .item = R"rust(enum E<'a> { #[error("a")] A(&'a str) })rust",
            .present = "impl<'a> ::core::error::Error for E<'a> {}",
        },
        {
            .name = "the enum's message is inherited and expanded per variant",
            .item = R"rust(#[error("{0}")] enum E { A(u8), B(String) })rust",
            .present = R"rust(
                use causeway::__private::AsDisplay as _;
                #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
                match self {
                    E::A(_0) => ::core::write!(__formatter, "{_0}", _0 = _0.as_display()),
                    E::B(_0) => ::core::write!(__formatter, "{_0}", _0 = _0.as_display()),
                }
            )rust",
        },
    });
}

TEST(ImplEnum, SourceAndProvideSpans) {
    // `A` has an optional source and a backtrace, so it appears in both the source match and the
    // provide match; `T` adds a transparent arm to the source match. The occurrence numbers below
    // follow from this order of variants and methods.
    auto item = build(R"rust(
        enum E {
            #[error("a")] A { #[source] cause: Option<Inner>, trace: Backtrace },
            #[error(transparent)] T(Inner),
        }
    )rust");
    const TokenStream out = generate(*item);
    // Source arm of A: `as_dyn_error` and the punctuation around it at the
    // `source` of `#[source]`, `.as_ref()?` at the field, the `source`
    // binding at the call site.
    const Ident* as_dyn_error = find_ident(out, "as_dyn_error");
    ASSERT_NE(as_dyn_error, nullptr);
    EXPECT_TRUE(item->span_is(as_dyn_error->span, "source]"));
    // This is the second colon of the `::` in front of the method name, in A's source arm. It is
    // checked as well as the identifier because an error about a path expression may be reported
    // over the whole of it.
    const Punct* path_separator = punct_before(out, "as_dyn_error");
    ASSERT_NE(path_separator, nullptr);
    EXPECT_TRUE(item->span_is(path_separator->span, "source]"));
    const Ident* as_ref = find_ident(out, "as_ref");
    ASSERT_NE(as_ref, nullptr);
    EXPECT_TRUE(item->span_is(as_ref->span, "cause"));
    // Skipping the `source` of the method's name.
    for (int i = 1; i <= 2; ++i) {
        const Ident* binding = find_ident(out, "source", i);
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(binding->span, Span::call_site()) << i;
    }

    // The transparent arm's forwarding expression, at the keyword.
    const Ident* forward = find_ident(out, "as_dyn_error", 1);
    ASSERT_NE(forward, nullptr);
    EXPECT_TRUE(item->span_is(forward->span, "transparent"));
    // The binding's use resolves at the call site, as the pattern does.
    const Ident* transparent_use = find_ident(out, "transparent", 1);
    ASSERT_NE(transparent_use, nullptr);
    EXPECT_TRUE(item->span_is(transparent_use->span, "transparent"));
    // The use and the method name point at the same keyword but differ in how they resolve. The
    // local must be looked up at the call site, where the pattern introduced it, while the method
    // name carries the user's span as it is, which the next line checks by comparing the span with
    // its own location.
    EXPECT_EQ(transparent_use->span, Span::call_site_at(transparent_use->span.location()));
    EXPECT_EQ(forward->span, forward->span.location());
    const Ident* transparent_binding = find_ident(out, "transparent", 0);
    ASSERT_NE(transparent_binding, nullptr);
    EXPECT_EQ(transparent_binding->span, Span::call_site());

    // Provide arm of A: `if let ... Some(source) = source { <...>::as_dyn_error(source)
    // .causeway_provide(request); }`.
    const Ident* if_token = find_ident(out, "if");
    ASSERT_NE(if_token, nullptr);
    EXPECT_TRUE(item->span_is(if_token->span, "cause"));
    const Ident* causeway_provide = find_ident(out, "causeway_provide");
    ASSERT_NE(causeway_provide, nullptr);
    EXPECT_TRUE(item->span_is(causeway_provide->span, "cause"));
    // `source` occurs in the method name, in A's source arm twice and in the
    // transparent forwarding; then in A's provide arm as the pattern binding
    // (call site), the if-let binding (member), the scrutinee (call site) and
    // the receiver (member).
    const bool at_member[] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
        // Occurrences 0 to 3 lie in `fn source`: the method name, two in A's arm and one in the
        // transparent arm. The provide arm therefore starts at 4.
        const Ident* source = find_ident(out, "source", 4 + i);
        ASSERT_NE(source, nullptr) << i;
        if (at_member[i]) {
            EXPECT_TRUE(item->span_is(source->span, "cause")) << i;
        } else {
            EXPECT_EQ(source->span, Span::call_site()) << i;
        }
    }
    // Occurrence 0 introduces the name, 1 is passed to `causeway_provide`, and 2 is the argument
    // of `provide_ref` for the `trace` field.
    const Ident* request = find_ident(out, "request", 2);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->span, Span::call_site());
}

TEST(ImplEnum, TransparentDisplayLocalCarriesTheMemberSpan) {
    auto item = build("enum E { #[error(transparent)] A(Inner) }");
    const TokenStream out = generate(*item);
    // `_0` in the pattern and as the argument: both at the `transparent`
    // keyword, the span of positional members of this variant.
    for (int i = 0; i < 2; ++i) {
        const Ident* local = find_ident(out, "_0", i);
        ASSERT_NE(local, nullptr) << i;
        EXPECT_TRUE(item->span_is(local->span, "transparent")) << i;
    }
}

// A refused item's expansion carries its error beside the tokens, which hold
// the same error as `compile_error!`: from the parser, and from the model and
// validation (before the placeholder impls).
TEST(DeriveError, ARefusedItemCarriesItsError) {
    struct Case {
        std::string item;
        std::string message;
        // The source text the error covers.
        std::string covered;
    };
    // The first item fails in the parser, at the token found where a comma was due. The second
    // parses, and its error covers the whole of the repeated attribute, not just its name.
    const Case cases[] = {
        {.item = "struct E { a: u8 b: u8 }", .message = "expected `,`", .covered = "b"},
        {.item = "#[error(\"x\")] #[error(\"y\")] struct E;",
         .message = "only one #[error(...)] attribute is allowed",
         .covered = "#[error(\"y\")]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The source has to stay around after the expansion, since it is what maps the error's
        // span back to text.
        const fixture::Source source(c.item);
        const Expansion expansion = value_of(derive_error(source.tokens));
        ASSERT_TRUE(expansion.refused);
        // Without this stop the lines below would dereference an empty optional.
        ASSERT_TRUE(expansion.error.has_value());
        EXPECT_EQ(expansion.error->message, c.message);
        EXPECT_EQ(source.covered(*expansion.error), c.covered);
        const std::string compile_error =
            std_string(to_string(expansion.error->to_compile_error()));
        // Only the beginning is compared, because placeholder impls may follow the error. Cutting
        // the output to the length of the expected text turns the comparison into a prefix test,
        // and output shorter than that fails it too.
        EXPECT_EQ(std_string(to_string(expansion.tokens)).substr(0, compile_error.size()),
                  compile_error);
    }
    // The counterpart: an item that is accepted must leave both the flag and the error unset, so a
    // caller can rely on either to tell the outcomes apart.
    const fixture::Source clean("#[error(\"x\")] struct E;");
    const Expansion expansion = value_of(derive_error(clean.tokens));
    EXPECT_FALSE(expansion.refused);
    EXPECT_FALSE(expansion.error.has_value());
}

}  // namespace
}  // namespace causeway::derive
