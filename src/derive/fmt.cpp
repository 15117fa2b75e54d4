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
    std::size_t end = 0;
    while (end < rest.size() &&
           (is_ascii_alpha(rest[end]) || is_ascii_digit(rest[end]) || rest[end] == '_')) {
        ++end;
    }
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

// A placeholder that names a local: a field (`{name}`, `{0:?}`) or a
// variable of the user's (`{name}` for no field).
struct Placeholder {
    // The argument name it is given (`name`, `_0`), which is also the local
    // it reads; for a raw identifier the name is `r_name` and the local
    // `r#name`.
    String arg_name;
    bool raw = false;
    // A field written without a spec, formatted through AsDisplay.
    bool as_display = false;

    auto local() const -> Text { return raw ? Text("r#" + arg_name.substr(2)) : Text(arg_name); }
};

// A format string with its placeholders' names replaced by argument names.
struct Shorthand {
    String text;
    // In order of appearance, repeats included.
    Vec<Placeholder> placeholders;
    FieldTraits field_traits;
};

// What follows a placeholder's `{`: the local it names, with the field's
// position when it is one, or else text that is kept as written (possibly
// none).
struct NamedLocal {
    String local;
    Option<std::size_t> position;
    String kept;
};

// Reads the name at the start of `rest` into `name`: a positional index that
// is no field and identifier text that cannot be an identifier are kept as
// written. False for an index beyond u32.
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
    if (is_ascii_alpha(next) || next == '_') {
        String ident = take_ident(rest);
        if (!is_usable_ident(ident)) {
            // Left as written for the formatting macro to report.
            name.kept = MOVE(ident);
        } else {
            name.position = positions.find(Str(ident));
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
    shorthand.placeholders.reserve(braces);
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
        const bool raw = local.starts_with("r#");
        String arg_name = raw ? "r_" + local.substr(2) : MOVE(local);
        shorthand.text.append(arg_name);
        shorthand.placeholders.push_back(Placeholder{
            .arg_name = MOVE(arg_name),
            .raw = raw,
            .as_display = position && rest.starts_with('}'),
        });
    }
    shorthand.text.append(rest);
    return true;
}

// Appends `, NAME = LOCAL` to the arguments for each placeholder whose name
// no argument binds yet, with `.as_display()` after a field that its first
// placeholder writes without a spec; all at `span`. Whether any
// `.as_display()` was appended.
auto append_named_args(TokenStream& args, const Vec<Placeholder>& placeholders, Span span) -> bool {
    if (placeholders.empty()) {
        return false;
    }
    SortedSet<String> named = named_args(args);
    // A placeholder adds at most seven trees: `, name = local.as_display()`.
    TokenStream new_args;
    new_args.reserve(args.size() + 7 * placeholders.size());
    new_args.extend(args);
    bool trailing_comma = !args.empty() && args.back().is_punct(',');
    bool as_display = false;
    for (const Placeholder& placeholder : placeholders) {
        if (!named.insert(placeholder.arg_name)) {
            continue;
        }
        if (!trailing_comma) {
            append_punct(new_args, ",", span);
        }
        // The argument and the local share one text where they are spelled
        // alike; the method's name views the program's own text.
        const Text name(placeholder.arg_name);
        new_args.push_back(Ident{.text = name, .span = span});
        append_punct(new_args, "=", span);
        new_args.push_back(
            Ident{.text = placeholder.raw ? placeholder.local() : name, .span = span});
        if (placeholder.as_display) {
            append_punct(new_args, ".", span);
            new_args.push_back(Ident{.text = Text::borrowed("as_display"), .span = span});
            new_args.push_back(make_group(Delimiter::Parenthesis, TokenStream{}, span));
            as_display = true;
        }
        trailing_comma = false;
    }
    args = MOVE(new_args);
    return as_display;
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
    Shorthand shorthand;
    if (!scan_placeholders(*value, positions, shorthand)) {
        return;
    }
    const Span span = display.fmt.span;
    display.calls_as_display = append_named_args(display.args, shorthand.placeholders, span);
    display.fmt = make_string_literal(shorthand.text, span);
    display.field_traits = MOVE(shorthand.field_traits);
}

}  // namespace causeway::derive
