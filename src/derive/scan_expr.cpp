#include "derive/scan_expr.h"

#include <cstddef>
#include <cstdint>

#include "base/option.h"
#include "syntax/expr.h"
#include "syntax/path.h"
#include "syntax/ty.h"

namespace causeway::derive {

namespace {

struct State;

// What a rule looks for at the cursor: one of the parser's token tests, or a
// test of the scanner's own. A test that does not match consumes nothing.
struct ScanTest {
    enum class Kind : std::uint8_t {
        Token,         // the parser's test `token`
        AnyToken,      // one token tree
        BinaryOp,      // a binary or compound-assignment operator
        AnyGroup,      // a group of any delimiter, invisible ones included
        AnyLiteral,    // a literal expression (`-1`, `true` included)
        NestedBraces,  // a brace group inside an `if`, `match`, `while` or `for`
        PathExpr,      // an expression path; a parse failure ends the scan
        Turbofish,     // `::<...>` if `::` follows; a parse failure ends the scan
        TypeNoPlus,    // a type without a top-level `+`; a parse failure ends the scan
        ExprStart,     // a token that can begin an expression; consumes nothing
        Always,        // consumes nothing
        EndOrComma,    // the end or a `,`; consumes nothing
    };
    Kind kind;
    const TokenTest* token = nullptr;

    // Implicit, so that a rule names a keyword or punctuation by its token.
    constexpr ScanTest(const TokenTest& test) : kind(Kind::Token), token(&test) {}
    constexpr explicit ScanTest(Kind own) : kind(own) {}
};

// What a rule does once its test matched.
struct ScanStep {
    enum class Kind : std::uint8_t {
        Goto,     // continue in `next`
        Descend,  // one construct deeper; continue in INIT
        Ascend,   // one construct out; continue in POSTFIX
        Finish,   // the expression ends here
    };
    Kind kind;
    const State* next;
};

struct Rule {
    ScanTest test;
    ScanStep step;
};

// A state: its rules, tried in order.
struct State {
    const Rule* rules;
    std::size_t count;
};

template <std::size_t N>
constexpr auto state(const Rule (&rules)[N]) -> State {
    return State{.rules = rules, .count = N};
}

constexpr ScanTest kAnyToken(ScanTest::Kind::AnyToken);
constexpr ScanTest kBinaryOp(ScanTest::Kind::BinaryOp);
constexpr ScanTest kAnyGroup(ScanTest::Kind::AnyGroup);
constexpr ScanTest kAnyLiteral(ScanTest::Kind::AnyLiteral);
constexpr ScanTest kNestedBraces(ScanTest::Kind::NestedBraces);
constexpr ScanTest kPathExpr(ScanTest::Kind::PathExpr);
constexpr ScanTest kTurbofish(ScanTest::Kind::Turbofish);
constexpr ScanTest kTypeNoPlus(ScanTest::Kind::TypeNoPlus);
constexpr ScanTest kExprStart(ScanTest::Kind::ExprStart);
constexpr ScanTest kAlways(ScanTest::Kind::Always);
constexpr ScanTest kEndOrComma(ScanTest::Kind::EndOrComma);

constexpr auto go(const State& next) -> ScanStep {
    return ScanStep{.kind = ScanStep::Kind::Goto, .next = &next};
}
constexpr ScanStep kDescend{.kind = ScanStep::Kind::Descend, .next = nullptr};
constexpr ScanStep kAscend{.kind = ScanStep::Kind::Ascend, .next = nullptr};
constexpr ScanStep kFinish{.kind = ScanStep::Kind::Finish, .next = nullptr};

// The states refer to each other in cycles, so all are declared first.
extern const State kInit;
extern const State kPostfix;
extern const State kPath;
extern const State kRange;
extern const State kDot;
extern const State kMethod;
extern const State kCast;
extern const State kPattern;
extern const State kReference;
extern const State kRaw;
extern const State kClosure;
extern const State kClosureArgs;
extern const State kClosureRet;
extern const State kClosureRetType;
extern const State kBlock;
extern const State kAsync;
extern const State kConst;
extern const State kIfThen;
extern const State kIfElse;
extern const State kBreakLabel;
extern const State kBreakValue;
extern const State kContinue;
extern const State kReturn;
extern const State kFor;
extern const State kLabel;
extern const State kAttribute;

// One rule per line, in the order they are tried.
// clang-format off

// The start of an operand: prefix operators, keyword constructs, complete
// operands, and otherwise a path.
constexpr Rule kInitRules[] = {
    {kAnyGroup, go(kPostfix)},
    {token::kKwAsync, go(kAsync)},
    {token::kKwBreak, go(kBreakLabel)},
    {token::kKwConst, go(kConst)},
    {token::kKwContinue, go(kContinue)},
    {token::kKwFor, go(kFor)},
    {token::kKwIf, kDescend},
    {token::kKwLet, go(kPattern)},
    {token::kKwLoop, go(kBlock)},
    {token::kKwMatch, kDescend},
    {token::kKwMove, go(kClosure)},
    {token::kKwReturn, go(kReturn)},
    {token::kKwStatic, go(kClosure)},
    {token::kKwUnsafe, go(kBlock)},
    {token::kKwWhile, kDescend},
    {token::kKwYield, go(kReturn)},
    {token::kKwUnderscore, go(kPostfix)},
    {token::kBang, go(kInit)},
    {token::kPound, go(kAttribute)},
    {token::kAnd, go(kReference)},
    {token::kStar, go(kInit)},
    {token::kMinus, go(kInit)},
    {token::kDotDotEq, go(kInit)},
    {token::kDotDot, go(kRange)},
    {token::kOr, go(kClosureArgs)},
    {token::kLifetime, go(kLabel)},
    {kAnyLiteral, go(kPostfix)},
    {kPathExpr, go(kPath)},
};

// After a complete operand.
constexpr Rule kPostfixRules[] = {
    {token::kKwAs, go(kCast)},
    {token::kDotDotEq, go(kInit)},
    {token::kDotDot, go(kRange)},
    {token::kDot, go(kDot)},
    {token::kQuestion, go(kPostfix)},
    {kBinaryOp, go(kInit)},
    {token::kEq, go(kInit)},
    {kNestedBraces, go(kIfThen)},
    {kAnyGroup, go(kPostfix)},
    {kEndOrComma, kFinish},
};

// After a path: a macro invocation, a comparison, or a block of an enclosing construct.
constexpr Rule kPathRules[] = {
    {token::kNe, go(kInit)},
    {token::kBang, go(kInit)},
    {kNestedBraces, go(kIfThen)},
    {kAlways, go(kPostfix)},
};

// After `..`: the range may be open-ended.
constexpr Rule kRangeRules[] = {
    {token::kDotDotEq, go(kInit)},
    {token::kDotDot, go(kRange)},
    {token::kDot, go(kDot)},
    {kNestedBraces, go(kIfThen)},
    {kEndOrComma, kFinish},
    {kAlways, go(kInit)},
};

constexpr Rule kDotRules[] = {
    {token::kKwAwait, go(kPostfix)},
    {token::kIdent, go(kMethod)},
    {kAnyLiteral, go(kPostfix)},
};

constexpr Rule kMethodRules[] = {
    {kTurbofish, go(kPostfix)},
};

constexpr Rule kCastRules[] = {
    {kTypeNoPlus, go(kPostfix)},
};

// The pattern of `let` or `for`, up to `=` or `in`.
constexpr Rule kPatternRules[] = {
    {kAnyGroup, go(kPattern)},
    {token::kKwBox, go(kPattern)},
    {token::kKwIn, kDescend},
    {token::kKwMut, go(kPattern)},
    {token::kKwRef, go(kPattern)},
    {token::kKwUnderscore, go(kPattern)},
    {token::kBang, go(kPattern)},
    {token::kAnd, go(kPattern)},
    {token::kDotDotEq, go(kPattern)},
    {token::kDotDot, go(kPattern)},
    {token::kEq, go(kInit)},
    {token::kAt, go(kPattern)},
    {token::kOr, go(kPattern)},
    {kAnyLiteral, go(kPattern)},
    {kPathExpr, go(kPattern)},
};

// After `&`.
constexpr Rule kReferenceRules[] = {
    {token::kKwMut, go(kInit)},
    {token::kKwRaw, go(kRaw)},
    {kAlways, go(kInit)},
};

// After `&raw`: a raw borrow, or a variable named `raw`.
constexpr Rule kRawRules[] = {
    {token::kKwConst, go(kInit)},
    {token::kKwMut, go(kInit)},
    {kAlways, go(kPostfix)},
};

// Closure qualifiers and a `for<...>` binder, up to the parameter list.
constexpr Rule kClosureRules[] = {
    {token::kKwAsync, go(kClosure)},
    {token::kKwMove, go(kClosure)},
    {token::kComma, go(kClosure)},
    {token::kGt, go(kClosure)},
    {token::kOr, go(kClosureArgs)},
    {token::kLifetime, go(kClosure)},
};

// Inside a closure's parameter list.
constexpr Rule kClosureArgsRules[] = {
    {token::kOr, go(kClosureRet)},
    {kAnyToken, go(kClosureArgs)},
};

constexpr Rule kClosureRetRules[] = {
    {token::kRArrow, go(kClosureRetType)},
    {kAlways, go(kInit)},
};

constexpr Rule kClosureRetTypeRules[] = {
    {kTypeNoPlus, go(kBlock)},
};

constexpr Rule kBlockRules[] = {
    {token::kBrace, go(kPostfix)},
};

constexpr Rule kAsyncRules[] = {
    {token::kKwMove, go(kAsync)},
    {token::kOr, go(kClosureArgs)},
    {token::kBrace, go(kPostfix)},
};

constexpr Rule kConstRules[] = {
    {token::kOr, go(kClosureArgs)},
    {token::kBrace, go(kPostfix)},
};

// After the block of an `if`, `match`, `while` or `for`.
constexpr Rule kIfThenRules[] = {
    {token::kKwElse, go(kIfElse)},
    {kAlways, kAscend},
};

constexpr Rule kIfElseRules[] = {
    {token::kKwIf, go(kInit)},
    {token::kBrace, kAscend},
};

constexpr Rule kBreakLabelRules[] = {
    {token::kLifetime, go(kBreakValue)},
    {kAlways, go(kBreakValue)},
};

constexpr Rule kBreakValueRules[] = {
    {kNestedBraces, go(kIfThen)},
    {kExprStart, go(kInit)},
    {kAlways, go(kPostfix)},
};

constexpr Rule kContinueRules[] = {
    {token::kLifetime, go(kPostfix)},
    {kAlways, go(kPostfix)},
};

// After `return` or `yield`: the value is optional.
constexpr Rule kReturnRules[] = {
    {kExprStart, go(kInit)},
    {kAlways, go(kPostfix)},
};

constexpr Rule kForRules[] = {
    {token::kLt, go(kClosure)},
    {kAlways, go(kPattern)},
};

// After a label `'a`.
constexpr Rule kLabelRules[] = {
    {token::kColon, go(kInit)},
};

// After `#`: the attribute's brackets.
constexpr Rule kAttributeRules[] = {
    {kAnyGroup, go(kInit)},
};

// clang-format on

constinit const State kInit = state(kInitRules);
constinit const State kPostfix = state(kPostfixRules);
constinit const State kPath = state(kPathRules);
constinit const State kRange = state(kRangeRules);
constinit const State kDot = state(kDotRules);
constinit const State kMethod = state(kMethodRules);
constinit const State kCast = state(kCastRules);
constinit const State kPattern = state(kPatternRules);
constinit const State kReference = state(kReferenceRules);
constinit const State kRaw = state(kRawRules);
constinit const State kClosure = state(kClosureRules);
constinit const State kClosureArgs = state(kClosureArgsRules);
constinit const State kClosureRet = state(kClosureRetRules);
constinit const State kClosureRetType = state(kClosureRetTypeRules);
constinit const State kBlock = state(kBlockRules);
constinit const State kAsync = state(kAsyncRules);
constinit const State kConst = state(kConstRules);
constinit const State kIfThen = state(kIfThenRules);
constinit const State kIfElse = state(kIfElseRules);
constinit const State kBreakLabel = state(kBreakLabelRules);
constinit const State kBreakValue = state(kBreakValueRules);
constinit const State kContinue = state(kContinueRules);
constinit const State kReturn = state(kReturnRules);
constinit const State kFor = state(kForRules);
constinit const State kLabel = state(kLabelRules);
constinit const State kAttribute = state(kAttributeRules);

// Punctuation that begins an expression, unless one of the longer
// sequences it begins stands there instead.
struct ExprStartPunct {
    const char* chars;
    const char* longer[2];
};
// clang-format off
constexpr ExprStartPunct kExprStartPuncts[] = {
    {.chars = "!", .longer = {"!=", nullptr}},
    {.chars = "-", .longer = {"-=", "->"}},
    {.chars = "*", .longer = {"*=", nullptr}},
    {.chars = "|", .longer = {"|=", nullptr}},
    {.chars = "&", .longer = {"&=", nullptr}},
    {.chars = "..", .longer = {nullptr, nullptr}},
    {.chars = "<", .longer = {"<=", "<<="}},
    {.chars = "::", .longer = {nullptr, nullptr}},
    {.chars = "#", .longer = {nullptr, nullptr}},
};
// clang-format on

auto starts_expr_punct(Cursor cursor, const ExprStartPunct& punct) -> bool {
    if (!cursor.punct_seq(punct.chars)) {
        return false;
    }
    for (const char* longer : punct.longer) {
        if (longer != nullptr && cursor.punct_seq(longer)) {
            return false;
        }
    }
    return true;
}

// Whether the next token can begin an expression.
auto peek_expr_start(Cursor cursor) -> bool {
    if (const auto ident = cursor.ident()) {
        return ident->token->text != "as";
    }
    if (cursor.group(Delimiter::Parenthesis) || cursor.group(Delimiter::Bracket) ||
        cursor.group(Delimiter::Brace) || syntax::peek_literal_expr(cursor) || cursor.lifetime()) {
        return true;
    }
    for (const ExprStartPunct& punct : kExprStartPuncts) {
        if (starts_expr_punct(cursor, punct)) {
            return true;
        }
    }
    return false;
}

// Where a test that reads tokens directly stands after matching at `cursor`
// (`cursor` itself for the tests that consume nothing), or nothing when it
// does not match.
auto match_tokens(const ScanTest& test, Cursor cursor, std::size_t depth) -> Option<Cursor> {
    switch (test.kind) {
        case ScanTest::Kind::Token:
            return test.token->after(cursor);
        case ScanTest::Kind::AnyToken:
            if (const auto tree = cursor.token_tree()) {
                return tree->after;
            }
            return None;
        case ScanTest::Kind::BinaryOp:
            return syntax::peek_binary_op(cursor);
        case ScanTest::Kind::AnyGroup:
            if (const auto group = cursor.any_group()) {
                return group->after;
            }
            return None;
        case ScanTest::Kind::AnyLiteral:
            return syntax::peek_literal_expr(cursor);
        case ScanTest::Kind::NestedBraces:
            if (const auto group = cursor.group(Delimiter::Brace); group && depth > 0) {
                return group->after;
            }
            return None;
        case ScanTest::Kind::ExprStart:
            return peek_expr_start(cursor) ? Option<Cursor>(cursor) : None;
        case ScanTest::Kind::Always:
            return cursor;
        case ScanTest::Kind::EndOrComma:
            return cursor.eof() || cursor.punct_seq(",") ? Option<Cursor>(cursor) : None;
        case ScanTest::Kind::PathExpr:
        case ScanTest::Kind::Turbofish:
        case ScanTest::Kind::TypeNoPlus:
            break;
    }
    return None;
}

// Applies `test` at the stream's position: whether it matched, having
// consumed what it matched; or the syntax parser's error.
auto apply(const ScanTest& test, ParseStream& input, std::size_t depth) -> Result<bool> {
    switch (test.kind) {
        case ScanTest::Kind::PathExpr: {
            TRY(syntax::parse_expr_path(input));
            return true;
        }
        case ScanTest::Kind::Turbofish: {
            if (input.peek(token::kPathSep)) {
                TRY(syntax::parse_angle_bracketed_args(input));
            }
            return true;
        }
        case ScanTest::Kind::TypeNoPlus: {
            TRY(syntax::parse_type_no_plus(input));
            return true;
        }
        default: {
            const auto after = match_tokens(test, input.cursor(), depth);
            if (!after) {
                return false;
            }
            input.advance(*after);
            return true;
        }
    }
}

auto unsupported(const ParseStream& input) -> Error {
    return Error::new_at(input.span(), "unsupported expression");
}

}  // namespace

auto scan_expr(ParseStream& input) -> Status {
    const State* current = &kInit;
    std::size_t depth = 0;
    while (true) {
        const Rule* matched = nullptr;
        for (std::size_t i = 0; i < current->count; ++i) {
            const Rule& rule = current->rules[i];
            TRY_ASSIGN(const bool hit, apply(rule.test, input, depth));
            if (hit) {
                matched = &rule;
                break;
            }
        }
        if (matched == nullptr) {
            return unsupported(input);
        }
        switch (matched->step.kind) {
            case ScanStep::Kind::Goto:
                current = matched->step.next;
                break;
            case ScanStep::Kind::Descend:
                ++depth;
                current = &kInit;
                break;
            case ScanStep::Kind::Ascend:
                // Ascend follows only a NestedBraces match, which needs a depth above zero.
                CHECK(depth > 0);
                --depth;
                current = &kPostfix;
                break;
            case ScanStep::Kind::Finish:
                if (depth != 0) {
                    return unsupported(input);
                }
                return Unit{};
        }
    }
}

}  // namespace causeway::derive
