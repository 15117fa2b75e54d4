// The engine's own library: growth, copies, sharing, text views, results and
// options. Elements that count their constructions and destructions show
// every object made is destroyed exactly once (the sanitizer build checks
// the memory itself).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/check.h"
#include "base/expected.h"
#include "base/option.h"
#include "base/rc.h"
#include "base/sorted_set.h"
#include "base/str.h"
#include "base/string.h"
#include "base/vec.h"
#include "support.h"

namespace causeway {
namespace {

// An element that counts the live objects of its kind.
struct Counted {
    // All tests share this counter and compare it with absolute numbers, so each test must bring
    // it back to zero before the next one runs. That is why the containers live in an inner block
    // and the last check stands after it.
    static inline int live = 0;
    int value;

    explicit Counted(int value) : value(value) { ++live; }
    Counted(const Counted& other) : value(other.value) { ++live; }
    // A moved-from object still counts as live until its destructor runs. The -1 left behind makes
    // an element read after its move stand out in a value check.
    Counted(Counted&& other) noexcept : value(other.value) {
        other.value = -1;
        ++live;
    }
    // Assignment neither makes nor ends an object, so both operators leave the count alone. They
    // must be spelled out, since declaring a move constructor deletes the implicit copy assignment
    // and suppresses the implicit move assignment.
    auto operator=(const Counted&) -> Counted& = default;
    auto operator=(Counted&&) -> Counted& = default;
    ~Counted() { --live; }
};

// Copies out only the ints and walks the Vec by reference, so calling it inside an expectation
// does not disturb Counted::live.
auto values(const Vec<Counted>& items) -> std::vector<int> {
    std::vector<int> out;
    for (const Counted& item : items) {
        out.push_back(item.value);
    }
    return out;
}

TEST(BaseVec, GrowsKeepingEveryElement) {
    // Zero covers a Vec that never receives an element, 7 to 9 step across a power of two, and the
    // larger counts force repeated growth.
    for (const int count : {0, 1, 7, 8, 9, 100, 1000}) {
        SCOPED_TRACE(count);
        {
            Vec<Counted> items;
            std::vector<int> expected;
            for (int i = 0; i < count; ++i) {
                items.push_back(Counted(i));
                expected.push_back(i);
            }
            EXPECT_EQ(values(items), expected);
            EXPECT_GE(items.capacity(), items.size());
            // Holds only if each pushed temporary is gone and growth has destroyed the elements it
            // moved out of the old buffer.
            EXPECT_EQ(Counted::live, count);
        }
        EXPECT_EQ(Counted::live, 0);
    }
}

// An element of the Vec itself, appended as the buffer grows, is read
// before the old buffer goes.
TEST(BaseVec, AppendsItsOwnElementsAcrossGrowth) {
    {
        Vec<Counted> items;
        items.push_back(Counted(7));
        for (int i = 0; i < 40; ++i) {
            // The argument refers into the buffer that this very call may replace. If the old
            // element were moved away before it was read, the new one would hold -1 instead of 7.
            items.push_back(items[0]);
            items.emplace_back(items.back());
        }
        // One first element plus two for each of 40 rounds gives 81. The assertion also keeps the
        // loop below from passing on an empty Vec.
        ASSERT_EQ(items.size(), 81u);
        for (const Counted& item : items) {
            EXPECT_EQ(item.value, 7);
        }
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(BaseVec, CopiesAreDeepAndMovesTakeTheBuffer) {
    {
        Vec<Counted> items{Counted(1), Counted(2), Counted(3)};
        Vec<Counted> copy = items;
        copy[0].value = 10;
        EXPECT_EQ(values(items), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(values(copy), (std::vector<int>{10, 2, 3}));
        // Taken before the move, so that finding the same address in the new owner proves the
        // buffer changed hands and no element was moved one by one.
        const Counted* buffer = items.data();
        Vec<Counted> moved = std::move(items);
        EXPECT_EQ(moved.data(), buffer);
        EXPECT_TRUE(items.empty());
        copy = moved;
        EXPECT_EQ(values(copy), (std::vector<int>{1, 2, 3}));
        copy = std::move(moved);
        EXPECT_EQ(values(copy), (std::vector<int>{1, 2, 3}));
        // Only the elements of copy remain. The three it held before the move assignment must
        // already be destroyed; had they been swapped into moved, the count would be 6.
        EXPECT_EQ(Counted::live, 3);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(BaseVec, InsertsPopsAndReserves) {
    {
        Vec<Counted> items;
        items.reserve(3);
        EXPECT_EQ(items.capacity(), 3u);
        for (const int value : {5, 1, 3}) {
            // Inserting at the front reverses the order, giving 3, 1, 5. These fill the three
            // reserved places, so the next insert has to grow the buffer.
            items.insert(0, Counted(value));
        }
        // An index equal to the size is valid and appends. The insert at 2 then shifts 5 and 9 up
        // by one to make room for 4.
        items.insert(items.size(), Counted(9));
        items.insert(2, Counted(4));
        EXPECT_EQ(values(items), (std::vector<int>{3, 1, 4, 5, 9}));
        items.pop_back();
        EXPECT_EQ(values(items), (std::vector<int>{3, 1, 4, 5}));
        items.reserve_more(100);
        // The extra room is counted from the size, not from the old capacity: 4 elements plus 100
        // more.
        EXPECT_GE(items.capacity(), 104u);
        items.clear();
        EXPECT_TRUE(items.empty());
        // Checked while items still exists, so it is clear() and not the destructor that must have
        // ended the elements.
        EXPECT_EQ(Counted::live, 0);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(BaseStr, ViewsAndSearches) {
    const Str text = "a::b::c";
    EXPECT_EQ(text.size(), 7u);
    EXPECT_EQ(text.substr(3), "b::c");
    EXPECT_EQ(text.substr(3, 1), "b");
    // A start equal to the size is allowed and gives an empty view, and a count that runs past the
    // end, as in the next line, is cut to what is left.
    EXPECT_EQ(text.substr(7), "");
    EXPECT_EQ(text.substr(5, 99), ":c");
    struct Case {
        std::size_t found;
        std::size_t expected;
    };
    // The characters sit at a=0, colons at 1, 2, 4 and 5, b=3 and c=6. A start position bounds the
    // search from its own side: find(':', 3) looks forward and gives 4, while rfind(':', 3) looks
    // backward and gives 2.
    for (const Case& c : {
             Case{.found = text.find(':'), .expected = 1},
             Case{.found = text.find(':', 3), .expected = 4},
             Case{.found = text.find('x'), .expected = Str::npos},
             Case{.found = text.find(':', 7), .expected = Str::npos},
             Case{.found = text.find("::c"), .expected = 4},
             Case{.found = text.find("b::"), .expected = 3},
             Case{.found = text.find(""), .expected = 0},
             Case{.found = text.find("c::"), .expected = Str::npos},
             Case{.found = text.rfind(':'), .expected = 5},
             Case{.found = text.rfind(':', 3), .expected = 2},
             Case{.found = text.rfind('a', 0), .expected = 0},
             Case{.found = Str().rfind('a'), .expected = Str::npos},
             Case{.found = text.find_first_not_of("a:"), .expected = 3},
             Case{.found = Str("  ").find_first_not_of(" "), .expected = Str::npos},
         }) {
        EXPECT_EQ(c.found, c.expected);
    }
    EXPECT_TRUE(text.starts_with("a::"));
    EXPECT_FALSE(text.starts_with("a::b::c::"));
    EXPECT_TRUE(text.ends_with("::c"));
    EXPECT_TRUE(text.starts_with('a'));
    EXPECT_FALSE(Str().ends_with('c'));
    // Embedded nuls are characters like any other.
    const Str nul("a\0b", 3);
    EXPECT_EQ(nul.size(), 3u);
    // A comparison that stopped at the nul would call these two equal.
    EXPECT_FALSE(nul == "a");
    EXPECT_EQ(nul.find('b'), 2u);
    // Ordering is byte-wise, shorter first on a common prefix.
    EXPECT_TRUE(Str("ab") < Str("b"));
    EXPECT_TRUE(Str("a") < Str("ab"));
    EXPECT_FALSE(Str("ab") < Str("ab"));
    EXPECT_TRUE(Str("") < Str("\x80"));
    // A standard string converts both ways.
    const std::string standard = "std";
    EXPECT_EQ(Str(standard), "std");
    EXPECT_EQ(std::string(Str("xy")), "xy");
}

TEST(BaseString, AppendsConcatenatesAndOwns) {
    String text = "ab";
    text += 'c';
    text += Str("de");
    text.append(2, '!');
    EXPECT_EQ(text, "abcde!!");
    EXPECT_EQ(std::string(text.c_str()), "abcde!!");
    // Appending the string's own characters, across growth.
    for (int i = 0; i < 6; ++i) {
        // The view points into the string being extended, so its characters must still be readable
        // when the buffer is replaced. Each round doubles the length, so 7 characters become 7 *
        // 64 = 448 after six rounds.
        text.append(text.view());
    }
    EXPECT_EQ(text.size(), 7u * 64);
    EXPECT_TRUE(text.starts_with("abcde!!abcde!!"));
    text.resize(3);
    EXPECT_EQ(text, "abc");
    text.prepend('_');
    text.pop_back();
    EXPECT_EQ(text, "_ab");
    const String copy = text;
    text.clear();
    EXPECT_EQ(copy, "_ab");
    EXPECT_TRUE(text.empty());
    // An emptied string must still hand out a terminated C string, not null.
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_EQ("x" + copy + "y" + 'z', "x_abyz");
    EXPECT_EQ('<' + Str("T") + '>', "<T>");
    String moved = std::move(copy);
    EXPECT_EQ(moved, "_ab");
    EXPECT_EQ(String(3, '-'), "---");
}

TEST(BaseString, DecimalDigits) {
    struct Case {
        std::uint64_t value;
        const char* digits;
    };
    // Zero must still yield one digit, and the last value is the largest 64-bit number, which
    // needs the full twenty digits.
    for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{10, "10"}, Case{2048, "2048"},
                          Case{18446744073709551615u, "18446744073709551615"}}) {
        EXPECT_EQ(decimal(c.value), c.digits);
    }
}

TEST(BaseRc, CopiesShareOneNodeUntilTheLastOwnerGoes) {
    {
        Rc<Counted> built = make_rc<Counted>(Counted(3));
        built->value = 4;
        EXPECT_EQ(Counted::live, 1);
        // The mutable handle turns into a read-only one by giving up its ownership, so the node
        // stays the same and the owner count stays 1.
        const Rc<const Counted> shared = std::move(built);
        EXPECT_FALSE(built);
        EXPECT_EQ(shared.owners(), 1u);
        {
            const Rc<const Counted> copy = shared;
            Rc<const Counted> other;
            other = copy;
            EXPECT_EQ(copy.get(), shared.get());
            EXPECT_EQ(shared.owners(), 3u);
            // Assigning an empty handle drops one owner, 3 to 2; the end of the block drops copy
            // and leaves 1. The node itself must outlive both steps.
            other = Rc<const Counted>();
            EXPECT_EQ(shared.owners(), 2u);
        }
        EXPECT_EQ(shared.owners(), 1u);
        EXPECT_EQ(shared->value, 4);
        EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(Counted::live, 0);
    const Rc<const Counted> none = nullptr;
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(none.owners(), 0u);
}

TEST(BaseOption, HoldsAValueOrNone) {
    {
        Option<Counted> empty = None;
        EXPECT_FALSE(empty);
        EXPECT_EQ(empty.value_or(Counted(9)).value, 9);
        Option<Counted> full = Counted(1);
        ASSERT_TRUE(full.has_value());
        EXPECT_EQ(full->value, 1);
        Option<Counted> copy = full;
        copy->value = 2;
        EXPECT_EQ(full->value, 1);
        empty = std::move(copy);
        EXPECT_EQ(empty->value, 2);
        empty.emplace(5);
        EXPECT_EQ((*empty).value, 5);
        full = None;
        EXPECT_FALSE(full);
        // The two are the value in empty and the moved-from value in copy: moving out of an Option
        // leaves it engaged, with its element still to be destroyed. That one also accounts for
        // the 1 left after reset().
        EXPECT_EQ(Counted::live, 2);
        empty.reset();
        EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(Counted::live, 0);
}

// An error type that can carry a Fault, as the parser's Error does.
struct TestError {
    std::string message;
    bool internal = false;

    // Turns a failed CHECK into this error type inside a function that returns TestError. Only
    // this path sets internal, which lets the test tell a broken check from an ordinary error.
    static auto from_fault(Fault&& fault) -> TestError {
        return TestError{.message = std_string(fault.message), .internal = true};
    }
};

auto half(int value) -> Expected<int, TestError> {
    // Comparing with zero also catches negative odd numbers, whose remainder is -1.
    if (value % 2 != 0) {
        return TestError{.message = "odd"};
    }
    return value / 2;
}

// Can end in three ways besides success: 7 fails in the first half, 6 becomes 3 and fails in the
// second, and 400 becomes 200 and fails the check between them. 8 passes through 4 to 2.
auto quarter(int value) -> Expected<int, TestError> {
    TRY_ASSIGN(const int halved, half(value));
    CHECK(halved < 100);
    return half(halved);
}

auto positive(int value) -> Expected<Unit, Fault> {
    CHECK(value > 0);
    return Unit{};
}

// Passes the Fault on unchanged, so its message still names the check inside positive().
auto checked(int value) -> Expected<Unit, Fault> {
    TRY(positive(value));
    return Unit{};
}

TEST(BaseExpected, ValuesErrorsAndFaultsPropagate) {
    struct Case {
        int input;
        bool ok;
        int value;
        std::string message;
        bool internal;
    };
    for (const Case& c : {
             Case{.input = 8, .ok = true, .value = 2, .message = "", .internal = false},
             Case{.input = 7, .ok = false, .value = 0, .message = "odd", .internal = false},
             Case{.input = 6, .ok = false, .value = 0, .message = "odd", .internal = false},
             Case{.input = 400,
             .ok = false,
             .value = 0,
             .message = "check failed: halved < 100",
             .internal = true},
         }) {
        SCOPED_TRACE(c.input);
        const auto result = quarter(c.input);
        // Must be an assertion, because value() and error() below each rely on the result being of
        // the matching kind.
        ASSERT_EQ(result.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(result.value(), c.value);
            continue;
        }
        // Searches for a part of the message, since a failed check puts its file and line before
        // the text.
        EXPECT_NE(result.error().message.find(c.message), std::string::npos)
            << result.error().message;
        EXPECT_EQ(result.error().internal, c.internal);
    }
    EXPECT_TRUE(checked(1).ok());
    const auto fault = checked(0);
    ASSERT_FALSE(fault.ok());
    // The Fault names the file and line of the check.
    EXPECT_TRUE(fault.error().message.view().starts_with(__FILE__)) << fault.error().message;
    EXPECT_TRUE(fault.error().message.view().ends_with(": check failed: value > 0"));
}

TEST(BaseSortedSet, KeepsDistinctValuesInOrder) {
    SortedSet<String> names;
    for (const char* name : {"b", "a", "c", "a", "", "b"}) {
        names.insert(name);
    }
    std::vector<std::string> order;
    for (const String& name : names) {
        order.push_back(std_string(name));
    }
    // Six inserts leave four values; the empty string is a value like the others and sorts first.
    EXPECT_EQ(order, (std::vector<std::string>{"", "a", "b", "c"}));
    EXPECT_TRUE(names.contains(Str("c")));
    EXPECT_FALSE(names.contains(Str("d")));
    EXPECT_FALSE(names.insert("c"));
    EXPECT_TRUE(names.insert("d"));
    EXPECT_EQ(names.size(), 5u);

    // A map keeps the first value of a key.
    SortedMap<int, std::string> map;
    EXPECT_TRUE(map.insert(2, "two").added);
    EXPECT_TRUE(map.insert(1, "one").added);
    const auto again = map.insert(2, "deux");
    EXPECT_FALSE(again.added);
    // A refused insert still returns the value already stored, so the caller sees "two" and not
    // "deux".
    EXPECT_EQ(again.value, "two");
    ASSERT_NE(map.find(1), nullptr);
    EXPECT_EQ(*map.find(1), "one");
    EXPECT_EQ(map.find(3), nullptr);
    EXPECT_EQ(map.begin()->key, 1);
}

}  // namespace
}  // namespace causeway

TEST(Ascii, ClassesAndHexDigits) {
    struct Case {
        char c;
        bool digit;
        bool alpha;
        bool word;
        int hex;  // -1: not a hexadecimal digit
    };
    // The slash and the colon are the ASCII neighbours of 0 and 9, and g is the first letter past
    // the hexadecimal ones, so range limits off by one show up. The last entry is a byte outside
    // ASCII, negative where char is signed.
    const Case cases[] = {
        {.c = '0', .digit = true, .alpha = false, .word = true, .hex = 0},
        {.c = '9', .digit = true, .alpha = false, .word = true, .hex = 9},
        {.c = 'a', .digit = false, .alpha = true, .word = true, .hex = 10},
        {.c = 'F', .digit = false, .alpha = true, .word = true, .hex = 15},
        {.c = 'g', .digit = false, .alpha = true, .word = true, .hex = -1},
        {.c = 'Z', .digit = false, .alpha = true, .word = true, .hex = -1},
        {.c = '_', .digit = false, .alpha = false, .word = true, .hex = -1},
        {.c = '/', .digit = false, .alpha = false, .word = false, .hex = -1},
        {.c = ':', .digit = false, .alpha = false, .word = false, .hex = -1},
        {.c = '\xc3', .digit = false, .alpha = false, .word = false, .hex = -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(causeway::is_ascii_digit(c.c), c.digit);
        EXPECT_EQ(causeway::is_ascii_alpha(c.c), c.alpha);
        EXPECT_EQ(causeway::is_ascii_word(c.c), c.word);
        EXPECT_EQ(causeway::is_hex_digit(c.c), c.hex >= 0);
        const auto value = causeway::hex_digit_value(c.c);
        // The result is empty for a character that is no hexadecimal digit; folding that to -1
        // lets one column describe both outcomes.
        EXPECT_EQ(value ? static_cast<int>(*value) : -1, c.hex);
    }
    EXPECT_EQ(causeway::hex_digit(0), '0');
    // Only the low four bits count, so 0xab gives the digit for 0xb, in lower case.
    EXPECT_EQ(causeway::hex_digit(0xab), 'b');
}
