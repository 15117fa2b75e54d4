#include "quote/quote.h"

#include <cstring>

#include "base/option.h"
#include "base/string.h"
#include "base/vec.h"

namespace causeway {

namespace {

// What names a template in a failure: its first line of text, shortened.
auto template_label(Str text) -> String {
    constexpr std::size_t kMaxLabel = 60;
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == Str::npos) {
        return {};
    }
    Str line = text.substr(begin);
    line = line.substr(0, line.find('\n'));
    if (line.size() <= kMaxLabel) {
        return String(line);
    }
    return line.substr(0, kMaxLabel) + "...";
}

// What a template character starts.
enum class CharClass : std::uint8_t {
    Other,
    Space,
    Word,    // a letter or `_`: an identifier
    Digit,   // a number literal
    Punct,   // punctuation that glues to punctuation after it
    Dollar,  // `$`: a placeholder or a repetition
    Quote,   // `'`: a lifetime
    String,  // `"`: a string literal
    Open,
    Close,
};

// What an identifier character may also be: flags of CharTable::traits.
enum CharTrait : std::uint8_t {
    kWordChar = 1,  // continues an identifier or a number literal
    kNameChar = 2,  // may stand in a placeholder name: a capital, a digit or `_`
    kCapital = 4,
};

// Every character's class and traits. The text is read on every quote call,
// so the loops index these tables in place rather than call a function per
// character.
struct CharTable {
    CharClass class_of[256] = {};
    std::uint8_t traits[256] = {};

    constexpr CharTable() {
        for (const char c : kPunctChars) {
            class_of[static_cast<unsigned char>(c)] = CharClass::Punct;
        }
        for (const char c : Str(" \t\r\n")) {
            class_of[static_cast<unsigned char>(c)] = CharClass::Space;
        }
        for (int c = 'a'; c <= 'z'; ++c) {
            class_of[c] = CharClass::Word;
            traits[c] = kWordChar;
            class_of[c - 'a' + 'A'] = CharClass::Word;
            traits[c - 'a' + 'A'] = kWordChar | kNameChar | kCapital;
        }
        class_of[static_cast<unsigned char>('_')] = CharClass::Word;
        traits[static_cast<unsigned char>('_')] = kWordChar | kNameChar;
        for (int c = '0'; c <= '9'; ++c) {
            class_of[c] = CharClass::Digit;
            traits[c] = kWordChar | kNameChar;
        }
        class_of[static_cast<unsigned char>('$')] = CharClass::Dollar;
        class_of[static_cast<unsigned char>('\'')] = CharClass::Quote;
        class_of[static_cast<unsigned char>('"')] = CharClass::String;
        for (const char c : Str("([{")) {
            class_of[static_cast<unsigned char>(c)] = CharClass::Open;
        }
        for (const char c : Str(")]}")) {
            class_of[static_cast<unsigned char>(c)] = CharClass::Close;
        }
    }
};

constexpr CharTable kChars;

// One expansion of a template against its bindings. The template's text is
// read once per call, straight into the output: tokens as they stand (their
// text viewed, not copied), groups built around what expands inside them,
// placeholders replaced by their bindings, repetitions read once per
// element. `element_` holds, per binding, the element of a sequence that the
// enclosing repetitions have selected.
class Expander {
public:
    Expander(Span span, Str text, std::initializer_list<Binding> bindings)
        : span_(span),
          chars_(text.data()),
          size_(text.size()),
          bindings_(bindings.begin()),
          count_(bindings.size()) {}

    auto run() -> Result<TokenStream> {
        if (count_ > kMaxBindings) {
            return fail("more than " + decimal(kMaxBindings) + " bindings");
        }
        for (std::size_t i = 0; i < count_; ++i) {
            if (bindings_[i].error != nullptr) {
                return Error(*bindings_[i].error);
            }
            name_sizes_[i] = length_of(bindings_[i].name);
            element_[i] = kNoElement;
            uses_[i] = 0;
            for (std::size_t j = 0; j < i; ++j) {
                if (name(j) == name(i)) {
                    return fail("binding `" + name(i) + "` is given twice");
                }
            }
        }
        TRY(count_uses(0, size_));
        for (std::size_t i = 0; i < count_; ++i) {
            if (uses_[i] == 0) {
                return fail("binding `" + name(i) + "` is not used by the template");
            }
        }
        // Room for what the template's own level most likely writes, so that
        // the stream is allocated once: templates spend a few characters of
        // text and indentation per token, and the streams given up are moved
        // in whole.
        std::size_t room = size_ / 8 + 8;
        for (std::size_t i = 0; i < count_; ++i) {
            if (bindings_[i].movable != nullptr) {
                room += bindings_[i].movable->size() * uses_[i];
            }
        }
        TokenStream out;
        out.reserve(room);
        TRY(expand(0, size_, 0, out));
        return out;
    }

private:
    static constexpr std::size_t kMaxBindings = 16;
    static constexpr std::size_t kNoElement = static_cast<std::size_t>(-1);

    // A group being built: its delimiter and the trees so far.
    struct Frame {
        Delimiter delimiter;
        TokenStream tokens;
    };

    // A repetition: its body, its separator (0 for none) and where the
    // template goes on after it.
    struct Repetition {
        std::size_t body_begin;
        std::size_t body_end;
        char separator;
        std::size_t after;
    };

    auto text() const -> Str { return Str(chars_, size_); }
    auto name(std::size_t binding) const -> Str {
        return Str(bindings_[binding].name, name_sizes_[binding]);
    }

    auto fail(Str what) const -> Error {
        return Error::internal_error("template `" + template_label(text()) + "`: " + what);
    }

    auto at(std::size_t pos) const -> char { return pos < size_ ? chars_[pos] : '\0'; }
    auto class_at(std::size_t pos) const -> CharClass {
        return kChars.class_of[static_cast<unsigned char>(at(pos))];
    }

    // The scanning loops keep the text's bounds in locals: an unoptimised
    // build reads a member through `this` at every use.
    auto skip_space(std::size_t pos) const -> std::size_t {
        const char* chars = chars_;
        const std::size_t size = size_;
        while (pos < size &&
               kChars.class_of[static_cast<unsigned char>(chars[pos])] == CharClass::Space) {
            ++pos;
        }
        return pos;
    }

    auto word_end(std::size_t pos) const -> std::size_t {
        const char* chars = chars_;
        const std::size_t size = size_;
        while (pos < size &&
               (kChars.traits[static_cast<unsigned char>(chars[pos])] & kWordChar) != 0) {
            ++pos;
        }
        return pos;
    }

    // The binding named `name`, or count_ for none. The names are compared
    // in place: a call per binding would be most of the lookup.
    auto find(Str name) const -> std::size_t {
        const char* chars = name.data();
        const std::size_t size = name.size();
        for (std::size_t i = 0; i < count_; ++i) {
            if (name_sizes_[i] == size && std::memcmp(bindings_[i].name, chars, size) == 0) {
                return i;
            }
        }
        return count_;
    }

    // The placeholder name after the `$` at `dollar`, empty when none
    // follows. `$NAME` names a binding only when NAME is UPPER_CASE:
    // capitals, digits and underscores, starting with a capital or an
    // underscore.
    auto placeholder_at(std::size_t dollar) const -> Str {
        const std::size_t begin = skip_space(dollar + 1);
        if (class_at(begin) != CharClass::Word) {
            return {};
        }
        // The traits every character of the word has, and those one has.
        std::uint8_t all = kNameChar;
        std::uint8_t any = 0;
        const char* chars = chars_;
        const std::size_t size = size_;
        std::size_t pos = begin;
        while (pos < size) {
            const std::uint8_t traits = kChars.traits[static_cast<unsigned char>(chars[pos])];
            if ((traits & kWordChar) == 0) {
                break;
            }
            all &= traits;
            any |= traits;
            ++pos;
        }
        if ((all & kNameChar) == 0 || (any & kCapital) == 0) {
            return {};
        }
        return Str(chars + begin, pos - begin);
    }

    // Counts how often the template names each binding in [begin, end), and
    // remembers the first placeholders met for dollar.
    auto count_uses(std::size_t begin, std::size_t end) -> Status {
        const Str text = this->text();
        for (std::size_t pos = text.find('$', begin); pos < end; pos = text.find('$', pos + 1)) {
            const Str name = placeholder_at(pos);
            if (name.empty()) {
                continue;
            }
            const std::size_t index = find(name);
            if (index == count_) {
                return fail("no binding for `$" + name + "`");
            }
            ++uses_[index];
            if (remembered_count_ < kMaxRemembered) {
                remembered_[remembered_count_] = Placeholder{
                    .dollar = pos,
                    .index = index,
                    .end = static_cast<std::size_t>(name.data() + name.size() - chars_)};
                ++remembered_count_;
            }
        }
        return Unit{};
    }

    // The position of the `)` that closes the `(` at `open`, or npos.
    auto matching_close(std::size_t open) const -> std::size_t {
        std::size_t depth = 0;
        for (std::size_t pos = open; pos < size_; ++pos) {
            const char c = chars_[pos];
            if (c == '"') {
                pos = string_end(pos) - 1;
            } else if (delimiter_opened_by(c)) {
                ++depth;
            } else if (delimiter_closed_by(c) && --depth == 0) {
                return pos;
            }
        }
        return Str::npos;
    }

    // One past the closing quote of the string literal at `quote` (the end
    // of the text when it is not closed).
    auto string_end(std::size_t quote) const -> std::size_t {
        std::size_t pos = quote + 1;
        while (pos < size_ && chars_[pos] != '"') {
            pos += chars_[pos] == '\\' ? 2 : 1;
        }
        return pos < size_ ? pos + 1 : size_;
    }

    // Template:
    //     ( `$` NAME | `$` `(` Template `)` SEP? `*` | Group | Token )*
    // Expands the text [begin, end) into `out`; `repetitions` is how many
    // repetitions enclose it.
    auto expand(std::size_t begin, std::size_t end, std::size_t repetitions, TokenStream& out)
        -> Status {
        Vec<Frame> stack;
        // Where the next tree goes: the innermost open group, else `out`.
        TokenStream* target = &out;
        const char* text = chars_;
        std::size_t pos = begin;
        while (pos < end) {
            const char c = text[pos];
            switch (kChars.class_of[static_cast<unsigned char>(c)]) {
                case CharClass::Space:
                    // Indentation comes in runs: skipped in one step, not a
                    // character per turn of the loop. The run cannot pass
                    // `end`, which is the text's end or a repetition's `)`.
                    pos = skip_space(pos + 1);
                    break;
                case CharClass::Word: {
                    const std::size_t word = word_end(pos + 1);
                    target->push_back(
                        Ident{.text = Text::borrowed(Str(text + pos, word - pos)), .span = span_});
                    pos = word;
                    break;
                }
                case CharClass::Punct:
                    // Joint when punctuation follows at once; alone before a `$`,
                    // so as not to glue onto what the placeholder expands to.
                    target->push_back(Punct{
                        .ch = c,
                        .spacing =
                            pos + 1 < size_ &&
                                    kChars.class_of[static_cast<unsigned char>(text[pos + 1])] ==
                                        CharClass::Punct
                                ? Spacing::Joint
                                : Spacing::Alone,
                        .span = span_,
                    });
                    ++pos;
                    break;
                case CharClass::Open:
                    stack.push_back(Frame{.delimiter = *delimiter_opened_by(c), .tokens = {}});
                    target = &stack.back().tokens;
                    ++pos;
                    break;
                case CharClass::Close: {
                    TRY_ASSIGN(target, close_group(c, stack, out));
                    ++pos;
                    break;
                }
                case CharClass::Dollar: {
                    TRY_ASSIGN(pos, dollar(pos, repetitions, *target));
                    break;
                }
                case CharClass::Quote:
                case CharClass::Digit:
                case CharClass::String:
                case CharClass::Other: {
                    TRY_ASSIGN(pos, lifetime_or_literal(pos, *target));
                    break;
                }
            }
        }
        if (!stack.empty()) {
            return fail("does not lex: unclosed delimiter `" + open_text(stack.back().delimiter) +
                        "`");
        }
        return Unit{};
    }

    // Closes the innermost open group with `close` and adds it to the group
    // around it, else to `out`: the target of the trees that follow.
    auto close_group(char close, Vec<Frame>& stack, TokenStream& out) -> Result<TokenStream*> {
        if (stack.empty() || stack.back().delimiter != *delimiter_closed_by(close)) {
            return fail("does not lex: unexpected `" + String(1, close) + "`");
        }
        // The group takes the frame's trees where they are.
        Frame& frame = stack.back();
        Group group = make_group(frame.delimiter, MOVE(frame.tokens), span_);
        stack.pop_back();
        TokenStream* target = stack.empty() ? &out : &stack.back().tokens;
        target->push_back(MOVE(group));
        return target;
    }

    // The lifetime or literal at `pos` into `out`; returns where the template
    // goes on. Rarer than words and punctuation, so kept out of expand's loop.
    auto lifetime_or_literal(std::size_t pos, TokenStream& out) -> Result<std::size_t> {
        const char* text = chars_;
        const char c = text[pos];
        if (c == '\'') {
            // A lifetime: a joint `'` and an identifier.
            const std::size_t word = word_end(pos + 1);
            if (class_at(pos + 1) != CharClass::Word || at(word) == '\'') {
                return fail("does not lex: a character literal");
            }
            out.push_back(Punct{.ch = '\'', .spacing = Spacing::Joint, .span = span_});
            out.push_back(
                Ident{.text = Text::borrowed(Str(text + pos + 1, word - pos - 1)), .span = span_});
            return word;
        }
        if (class_at(pos) == CharClass::Other) {
            return fail("does not lex: unknown start of token: " + String(1, c));
        }
        const std::size_t literal_end = c == '"' ? string_end(pos) : word_end(pos);
        if (c == '"' && text[literal_end - 1] != '"') {
            return fail("does not lex: unterminated double quote string");
        }
        out.push_back(
            Literal{.text = Text::borrowed(Str(text + pos, literal_end - pos)), .span = span_});
        return literal_end;
    }

    // `$NAME` or a repetition at `dollar`; returns where the template goes on.
    auto dollar(std::size_t dollar, std::size_t repetitions, TokenStream& out)
        -> Result<std::size_t> {
        if (next_remembered_ < remembered_count_ &&
            remembered_[next_remembered_].dollar == dollar) {
            const Placeholder& placeholder = remembered_[next_remembered_];
            ++next_remembered_;
            TRY(interpolate(placeholder.index, repetitions, out));
            return placeholder.end;
        }
        const Str name = placeholder_at(dollar);
        if (!name.empty()) {
            TRY(interpolate(find(name), repetitions, out));
            return static_cast<std::size_t>(name.data() + name.size() - chars_);
        }
        const std::size_t next = skip_space(dollar + 1);
        if (next >= size_) {
            return fail("template ends with `$`");
        }
        if (chars_[next] != '(') {
            const std::size_t word = word_end(next);
            return fail("`$` must be followed by an UPPER_CASE name or `(`: " +
                        text().substr(next, word > next ? word - next : 1));
        }
        TRY_ASSIGN(const Repetition repetition, read_repetition(next));
        TRY(repeat(repetition, repetitions, out));
        return repetition.after;
    }

    // `$( ... )*` or `$( ... ) SEP *`, the `(` at `open`.
    auto read_repetition(std::size_t open) const -> Result<Repetition> {
        const std::size_t close = matching_close(open);
        if (close == Str::npos) {
            return fail("does not lex: unclosed delimiter `(`");
        }
        char separator = 0;
        std::size_t star = skip_space(close + 1);
        if (class_at(star) == CharClass::Punct && at(star) != '*') {
            separator = at(star);
            star = skip_space(star + 1);
        }
        if (at(star) != '*') {
            return fail("repetition `$( ... )` must end with `*` or a separator and `*`");
        }
        return Repetition{
            .body_begin = open + 1, .body_end = close, .separator = separator, .after = star + 1};
    }

    // A binding the caller gave up is moved where this is its only use: a
    // single one outside any repetition, or a sequence whose element is
    // selected by the one repetition around it.
    auto interpolate(std::size_t index, std::size_t repetitions, TokenStream& out) -> Status {
        const Binding& binding = bindings_[index];
        if (!binding.is_sequence()) {
            if (binding.movable != nullptr && uses_[index] == 1 && repetitions == 0) {
                out.extend(MOVE(*binding.movable));
                return Unit{};
            }
            binding.write(binding.value, out);
            return Unit{};
        }
        const std::size_t element = element_[index];
        if (element == kNoElement) {
            return fail("sequence `$" + name(index) + "` used outside a repetition");
        }
        if (binding.movable_sequence != nullptr && uses_[index] == 1 && repetitions == 1) {
            out.extend(MOVE((*binding.movable_sequence)[element]));
            return Unit{};
        }
        out.extend((*binding.sequence)[element]);
        return Unit{};
    }

    // The body once per element of the sequences it names that no enclosing
    // repetition iterates already, which must have one length.
    auto repeat(const Repetition& repetition, std::size_t repetitions, TokenStream& out) -> Status {
        std::size_t driving[kMaxBindings];
        std::size_t count = 0;
        std::size_t length = 0;
        bool names_any = false;
        const Str text = this->text();
        for (std::size_t pos = text.find('$', repetition.body_begin); pos < repetition.body_end;
             pos = text.find('$', pos + 1)) {
            const Str name = placeholder_at(pos);
            if (name.empty()) {
                continue;
            }
            names_any = true;
            const std::size_t index = find(name);
            const Binding& binding = bindings_[index];
            if (!binding.is_sequence() || element_[index] != kNoElement) {
                continue;
            }
            bool seen = false;
            for (std::size_t i = 0; i < count; ++i) {
                seen = seen || driving[i] == index;
            }
            if (seen) {
                continue;
            }
            if (count > 0 && binding.sequence->size() != length) {
                return fail("sequences of one repetition differ in length at `$" + name + "`");
            }
            length = binding.sequence->size();
            driving[count] = index;
            ++count;
        }
        if (!names_any) {
            return fail("repetition names no binding");
        }
        if (count == 0) {
            return fail("repetition names no sequence binding");
        }
        for (std::size_t i = 0; i < length; ++i) {
            if (i > 0 && repetition.separator != 0) {
                out.push_back(
                    Punct{.ch = repetition.separator, .spacing = Spacing::Alone, .span = span_});
            }
            for (std::size_t d = 0; d < count; ++d) {
                element_[driving[d]] = i;
            }
            TRY(expand(repetition.body_begin, repetition.body_end, repetitions + 1, out));
        }
        for (std::size_t d = 0; d < count; ++d) {
            element_[driving[d]] = kNoElement;
        }
        return Unit{};
    }

    Span span_;
    // The template's text, read in place by the loops.
    const char* chars_;
    std::size_t size_;
    const Binding* bindings_;
    std::size_t count_;
    // Per binding: the length of its name, how often the template names it,
    // and the element of a sequence that the enclosing repetitions select.
    std::size_t name_sizes_[kMaxBindings];
    std::size_t uses_[kMaxBindings];
    std::size_t element_[kMaxBindings];
    // The first placeholders of the template, in its order: where each `$`
    // is, the binding it names and where its name ends. Outside repetitions
    // expand meets them in this order, so the next one is all it checks;
    // any other `$` has its name read again.
    struct Placeholder {
        std::size_t dollar;
        std::size_t index;
        std::size_t end;
    };
    static constexpr std::size_t kMaxRemembered = 16;
    Placeholder remembered_[kMaxRemembered];
    std::size_t remembered_count_ = 0;
    std::size_t next_remembered_ = 0;
};

}  // namespace

auto quote(const Template& tmpl, std::initializer_list<Binding> bindings) -> Result<TokenStream> {
    return quote_spanned(Span::call_site(), tmpl, bindings);
}

auto quote_spanned(Span span, const Template& tmpl, std::initializer_list<Binding> bindings)
    -> Result<TokenStream> {
    return Expander(span, tmpl.text(), bindings).run();
}

}  // namespace causeway
