#include "derive/fmt.h"

#include <cstdint>

#include "base/ascii.h"
#include "base/option.h"
#include "base/sorted_set.h"
#include "base/string.h"
#include "base/vec.h"
#include "derive/attr.h"
#include "derive/scan_expr.h"
#include "lex/literal.h"
#include "lex/unescape.h"
#include "syntax/expr.h"

namespace causeway::derive {

namespace {

// `NAME =` at the cursor, NAME any identifier (keywords included) and the `=`
// not the start of `==`: the name and the cursor after the `=`.
auto peek_named_arg(Cursor cursor) -> Option<TokenAt<Ident>> {
    const auto name = cursor.ident();
    if (!name) {
        return None;
    }
    const auto eq = name->after.punct_seq("=");
    if (!eq || name->after.punct_seq("==")) {
        return None;
    }
    return TokenAt<Ident>{.token = name->token, .after = *eq};
}

// Whether identifier text from a format string can become an identifier
// token. Without `r#` it always can (it starts with a letter or `_`, and
// keywords are accepted); a raw identifier needs a name that does not start
// with a digit and is not one of the keywords that have no raw form.
auto is_usable_ident(Str text) -> bool {
    if (!text.starts_with("r#")) {
        return true;
    }
    const Str name = text.substr(2);
    if (name.empty() || is_ascii_digit(name.front())) {
        return false;
    }
    return can_be_raw(name);
}

// The trait that a placeholder's format spec selects by its last character.
auto trait_for_spec(Str spec) -> Trait {
    if (spec.empty()) {
        return Trait::Display;
    }
    switch (spec.back()) {
#define TRAIT(name, selector) \
    case selector:            \
        return Trait::name;
#include "derive/trait.def"
#undef TRAIT
        default:
            return Trait::Display;
    }
}

// Each field's position by its member. Named members are looked up by text
// (never by span; the first field wins should the input repeat a name) in a
// map built on the first lookup, so that a format string without
// placeholders pays nothing and a lookup stays logarithmic however many
// fields the item has. Positional field N is the Nth field.
class MemberPositions {
public:
    explicit MemberPositions(const Vec<Field>& fields) : fields_(fields) {}

    auto find(Str name) -> Option<std::size_t> {
        build();
        const std::size_t* found = named_.find(name);
        return found == nullptr ? Option<std::size_t>() : *found;
    }
    auto find(std::uint32_t index) const -> Option<std::size_t> {
        if (index < fields_.size() && !fields_[index].member.is_named()) {
            return std::size_t{index};
        }
        return None;
    }

private:
    void build() {
        if (built_) {
            return;
        }
        built_ = true;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const Member& member = fields_[i].member;
            if (member.is_named()) {
                named_.insert(String(member.named->text), i);
            }
        }
    }

    const Vec<Field>& fields_;
    bool built_ = false;
    // Copies of the identifiers: the map type is the one the inferred bounds
    // use, so the engine compiles one map type fewer.
    SortedMap<String, std::size_t> named_;
};

}  // namespace

// FmtArguments:
//     (`,` (Identifier `=`)? Expression)* `,`?
// Tried exactly first, then by tokens; an argument list neither can follow
// names nothing.
auto explicit_named_args(ParseStream& input) -> FmtArguments {
    ParseStream ahead = input.fork();
    if (auto exact = try_explicit_named_args(ahead); exact.ok()) {
        input.advance_to(ahead);
        return MOVE(exact).value();
    }
    ahead = input.fork();
    if (auto tokens = fallback_explicit_named_args(ahead); tokens.ok()) {
        input.advance_to(ahead);
        return MOVE(tokens).value();
    }
    input.parse_rest();
    return FmtArguments{};
}

// FmtArguments, exactly:
//     (`,` ((Identifier `=`)? Expression)?)*
// where only the last comma may stand without an argument after it. Values
// are stepped over by `scan_expr`, since the syntax layer reads no whole
// expression.
auto try_explicit_named_args(ParseStream& input) -> Result<FmtArguments> {
    FmtArguments args;
    while (!input.is_empty()) {
        TRY(input.parse(token::kComma));
        if (input.is_empty()) {
            break;
        }
        if (const auto named = peek_named_arg(input.cursor())) {
            args.named.insert(String(named->token->text));
            input.advance(named->after);
        }
        TRY(scan_expr(input));
    }
    return args;
}

// FmtArguments, by tokens:
//     (`,` Identifier `=` | TokenTree)*
auto fallback_explicit_named_args(ParseStream& input) -> Result<FmtArguments> {
    FmtArguments args;
    while (!input.is_empty()) {
        if (const auto comma = input.cursor().punct_seq(",")) {
            if (const auto named = peek_named_arg(*comma)) {
                args.named.insert(String(named->token->text));
                input.advance(named->after);
                continue;
            }
        }
        TRY(input.parse_token_tree());
    }
    return args;
}

auto take_int(Str& rest) -> String {
    std::size_t end = 0;
    while (end < rest.size() && is_ascii_digit(rest[end])) {
        ++end;
    }
    String digits(rest.substr(0, end));
    rest.remove_prefix(end);
    return digits;
}

auto take_ident(Str& rest) -> String {
    String ident;
    if (rest.starts_with("r#")) {
        ident = "r#";
        rest.remove_prefix(2);
    }
    const std::size_t end = ident_continue_end(rest, 0);
    ident.append(rest.substr(0, end));
    rest.remove_prefix(end);
    return ident;
}

namespace {

// The names the arguments bind, read from a buffer over them; no arguments
// bind none.
auto named_args(const TokenStream& args) -> SortedSet<String> {
    if (args.empty()) {
        return {};
    }
    const TokenBuffer buffer(args);
    ParseStream stream(buffer.begin());
    return explicit_named_args(stream).named;
}

// A format string with its placeholders' names replaced by argument names,
// and the display's arguments with `, NAME = LOCAL` appended, all at `span`,
// for each placeholder whose name no argument binds yet.
class Shorthand {
public:
    Shorthand(const TokenStream& args, Span span) : args_(args), span_(span) {}

    // Binds the argument `arg_name` (`name`, `_0`; `r_name` for a raw
    // identifier, whose local `raw_local` is `r#name`) to the local of the
    // same spelling, unless an argument binds the name already; with
    // `.as_display()` after a field written without a spec. At most
    // `max_count` placeholders are added in all.
    void add_placeholder(String arg_name, Str raw_local, bool as_display, std::size_t max_count);
    // Gives `args` the new arguments, if a placeholder was added.
    void replace_args(TokenStream& args) {
        if (started_) {
            args = MOVE(new_args_);
        }
    }
    // Whether any `.as_display()` was appended.
    auto calls_as_display() const -> bool { return as_display_; }

    String text;
    FieldTraits field_traits;

private:
    const TokenStream& args_;
    Span span_;
    // Set at the first placeholder, which reads the names the arguments bind.
    bool started_ = false;
    SortedSet<String> named_;
    TokenStream new_args_;
    bool trailing_comma_ = false;
    bool as_display_ = false;
};

void Shorthand::add_placeholder(String arg_name, Str raw_local, bool as_display,
                                std::size_t max_count) {
    if (!started_) {
        started_ = true;
        named_ = named_args(args_);
        // A placeholder adds at most seven trees: `, name = local.as_display()`.
        new_args_.reserve(args_.size() + 7 * max_count);
        new_args_.extend(args_);
        trailing_comma_ = !args_.empty() && args_.back().is_punct(',');
    }
    if (!named_.insert(arg_name)) {
        return;
    }
    if (!trailing_comma_) {
        append_punct(new_args_, ",", span_);
    }
    trailing_comma_ = false;
    // The argument and the local share one text where they are spelled
    // alike; the method's name views the program's own text.
    const Text name(MOVE(arg_name));
    new_args_.push_back(Ident{.text = name, .span = span_});
    append_punct(new_args_, "=", span_);
    new_args_.push_back(Ident{.text = raw_local.empty() ? name : Text(raw_local), .span = span_});
    if (as_display) {
        append_punct(new_args_, ".", span_);
        new_args_.push_back(Ident{.text = Text::borrowed("as_display"), .span = span_});
        new_args_.push_back(make_group(Delimiter::Parenthesis, TokenStream{}, span_));
        as_display_ = true;
    }
}

// What follows a placeholder's `{`: the local it names, with the field's
// position when it is one, or else text that is kept as written (possibly
// none).
struct NamedLocal {
    String local;
    Option<std::size_t> position;
    String kept;
};

auto is_ascii_text(Str text) -> bool {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Reads the name at the start of `rest` into `name`: a positional index that
// is no field and identifier text that cannot be an identifier are kept as
// written. So is non-ASCII text that names no field: the lexer's test of
// non-ASCII identifier characters is looser than the compiler's, which a
// field's name has passed already, and the formatting macro captures such a
// name from the scope or reports it. False for an index beyond u32.
auto read_placeholder_name(Str& rest, MemberPositions& positions, NamedLocal& name) -> bool {
    const char next = rest.front();
    if (is_ascii_digit(next)) {
        String digits = take_int(rest);
        const Option<std::uint32_t> index = parse_u32(digits);
        if (!index) {
            return false;
        }
        name.position = positions.find(*index);
        if (!name.position) {
            // Not a field: the placeholder refers to the user's own arguments.
            name.kept = MOVE(digits);
        } else {
            name.local = "_" + decimal(*index);
        }
        return true;
    }
    if (is_ident_start(rest, 0)) {
        String ident = take_ident(rest);
        const bool usable = is_usable_ident(ident);
        Option<std::size_t> position;
        if (usable) {
            position = positions.find(Str(ident));
        }
        if (!position && (!usable || !is_ascii_text(ident))) {
            // Left as written for the formatting macro.
            name.kept = MOVE(ident);
        } else {
            name.position = position;
            name.local = MOVE(ident);
        }
    }
    return true;
}

// Reads the placeholders of a format string's value into `shorthand`: `{{`
// escapes are kept, a positional index that is no field and identifier text
// that cannot be an identifier are left as written, and every other name
// becomes a placeholder. False when the string ends inside a placeholder or
// holds an index beyond u32, which the formatting macro reports as written.
auto scan_placeholders(Str rest, MemberPositions& positions, Shorthand& shorthand) -> bool {
    std::size_t braces = 0;
    for (const char c : rest) {
        braces += c == '{' ? 1 : 0;
    }
    for (std::size_t open = rest.find('{'); open != Str::npos; open = rest.find('{')) {
        shorthand.text.append(rest.substr(0, open + 1));
        rest.remove_prefix(open + 1);
        if (rest.starts_with('{')) {
            shorthand.text.push_back('{');
            rest.remove_prefix(1);
            continue;
        }
        if (rest.empty()) {
            return false;
        }

        NamedLocal name;
        if (!read_placeholder_name(rest, positions, name)) {
            return false;
        }
        if (name.local.empty()) {
            shorthand.text.append(name.kept);
            continue;
        }
        String local = MOVE(name.local);
        const Option<std::size_t> position = name.position;
        if (position) {
            const std::size_t close = rest.find('}');
            if (close == Str::npos) {
                return false;
            }
            shorthand.field_traits.insert(
                FieldTrait{.position = *position, .trait = trait_for_spec(rest.substr(0, close))});
        }
        const bool as_display = position && rest.starts_with('}');
        if (local.starts_with("r#")) {
            String arg_name = "r_" + local.substr(2);
            shorthand.text.append(arg_name);
            shorthand.add_placeholder(MOVE(arg_name), local, as_display, braces);
        } else {
            shorthand.text.append(local);
            shorthand.add_placeholder(MOVE(local), {}, as_display, braces);
        }
    }
    shorthand.text.append(rest);
    return true;
}

}  // namespace

void expand_shorthand(Display& display, const Vec<Field>& fields) {
    const Option<String> value = string_value(display.fmt.text);
    if (!value) {
        return;
    }
    // Any brace, even in a string the scan gives up on, is for the
    // formatting macro to read.
    if (value->find('{') != Str::npos || value->find('}') != Str::npos) {
        display.uses_format_macro = true;
    }
    MemberPositions positions(fields);
    const Span span = display.fmt.span;
    Shorthand shorthand(display.args, span);
    if (!scan_placeholders(*value, positions, shorthand)) {
        return;
    }
    shorthand.replace_args(display.args);
    display.calls_as_display = shorthand.calls_as_display();
    display.fmt = make_string_literal(shorthand.text, span);
    display.field_traits = MOVE(shorthand.field_traits);
}

}  // namespace causeway::derive
