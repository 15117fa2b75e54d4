#include "quote/quote.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "base/check.h"
#include "lex/lexer.h"

namespace causeway {

// One piece of a lexed template. Tokens are a run of template tokens copied
// as they stand (a group holding no placeholder is part of a run); a Group is
// rebuilt around its expanded children; a Placeholder is replaced by its
// binding; a Repetition expands its children once per element of the
// sequences it names.
struct Template::Node {
    enum class Kind : std::uint8_t { Tokens, Group, Placeholder, Repetition };

    Kind kind = Kind::Tokens;
    // Tokens: the run, with call-site spans; never empty.
    TokenStream tokens{};
    // Group: its delimiter.
    Delimiter delimiter = Delimiter::None;
    // Group, Repetition: the nodes inside.
    std::vector<Node> children{};
    // Placeholder: the binding's name and its slot (its place in the
    // template's list of names), how often the template names it, and how
    // many repetitions enclose this use.
    std::string name{};
    std::size_t slot = 0;
    std::size_t uses = 0;
    std::size_t repetitions = 0;
    // Repetition: the separator between iterations (0 for none), and the slot
    // of every placeholder inside, nested ones included, in template order.
    char separator = 0;
    std::vector<std::size_t> slots{};
};

namespace {

using Node = Template::Node;

// What names a template in a failure: its first line of text, shortened.
auto template_label(std::string_view text) -> std::string {
    constexpr std::size_t kMaxLabel = 60;
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) {
        return {};
    }
    std::string_view line = text.substr(begin);
    line = line.substr(0, line.find('\n'));
    if (line.size() <= kMaxLabel) {
        return std::string(line);
    }
    return std::string(line.substr(0, kMaxLabel)) + "...";
}

// A template used against its contract: a bug in the engine.
[[noreturn]] void template_failed(std::string_view label, const std::string& what) {
    throw InternalError("template `" + std::string(label) + "`: " + what);
}

// `$NAME` names a binding only when NAME is UPPER_CASE: capitals, digits and
// underscores, starting with a capital or an underscore.
auto is_placeholder_name(std::string_view text) -> bool {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) {
        return false;
    }
    bool has_capital = false;
    for (const char c : text) {
        const bool capital = c >= 'A' && c <= 'Z';
        const bool digit = c >= '0' && c <= '9';
        if (!capital && !digit && c != '_') {
            return false;
        }
        has_capital = has_capital || capital;
    }
    return has_capital;
}

auto contains_placeholder(const std::vector<Node>& nodes) -> bool {
    for (const Node& node : nodes) {
        if (node.kind == Node::Kind::Placeholder || contains_placeholder(node.children)) {
            return true;
        }
    }
    return false;
}

// The slot of every placeholder in `nodes`, nested ones included.
void collect_slots(const std::vector<Node>& nodes, std::vector<std::size_t>& slots) {
    for (const Node& node : nodes) {
        if (node.kind == Node::Kind::Placeholder) {
            slots.push_back(node.slot);
            continue;
        }
        collect_slots(node.children, slots);
    }
}

// Gives every distinct name a slot in `names`, and every placeholder its slot
// and the number of repetitions around it; collects the placeholders.
void number_placeholders(std::vector<Node>& nodes, std::size_t repetitions,
                         std::vector<std::string>& names, std::vector<Node*>& placeholders) {
    for (Node& node : nodes) {
        if (node.kind != Node::Kind::Placeholder) {
            const bool repeats = node.kind == Node::Kind::Repetition;
            number_placeholders(node.children, repetitions + (repeats ? 1 : 0), names,
                                placeholders);
            if (repeats) {
                collect_slots(node.children, node.slots);
            }
            continue;
        }
        std::size_t slot = 0;
        while (slot < names.size() && names[slot] != node.name) {
            ++slot;
        }
        if (slot == names.size()) {
            names.push_back(node.name);
        }
        node.slot = slot;
        node.repetitions = repetitions;
        placeholders.push_back(&node);
    }
}

// Numbers the placeholders of a whole template and counts the uses of each name.
auto number_template(std::vector<Node>& nodes) -> std::vector<std::string> {
    std::vector<std::string> names;
    std::vector<Node*> placeholders;
    number_placeholders(nodes, 0, names, placeholders);
    for (Node* node : placeholders) {
        for (const Node* other : placeholders) {
            node->uses += other->slot == node->slot ? 1 : 0;
        }
    }
    return names;
}

// A template token as a run keeps it. Punctuation joined to a following `$`
// stands alone: the `$` disappears, and the punctuation must not glue onto
// whatever the placeholder expands to.
auto run_token(const TokenStream& tokens, std::size_t i) -> TokenTree {
    const TokenTree& tree = tokens[i];
    const bool before_dollar = i + 1 < tokens.size() && tokens[i + 1].is_punct('$');
    if (!tree.is_punct() || tree.punct().spacing != Spacing::Joint || !before_dollar) {
        return tree;
    }
    return Punct{.ch = tree.punct().ch, .spacing = Spacing::Alone, .span = tree.punct().span};
}

auto respan(const TokenTree& tree, Span span) -> TokenTree;

// Appends `tree` to the run at the end of `nodes`, starting one if needed.
// The run's copy views the template's text instead of sharing its blocks,
// so that expansions copy template tokens without touching a count.
void append_to_run(std::vector<Node>& nodes, const TokenTree& tree) {
    if (nodes.empty() || nodes.back().kind != Node::Kind::Tokens) {
        nodes.push_back(Node{.kind = Node::Kind::Tokens});
    }
    nodes.back().tokens.push_back(respan(tree, Span::call_site()));
}

auto build_nodes(const TokenStream& tokens, std::string_view label) -> std::vector<Node>;

// Template:
//     ( `$` NAME | `$` `(` Template `)` SEP? `*` | Group | Token )*
auto build_nodes(const TokenStream& tokens, std::string_view label) -> std::vector<Node> {
    std::vector<Node> nodes;
    const std::size_t count = tokens.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TokenTree& tree = tokens[i];
        if (tree.is_group()) {
            std::vector<Node> children = build_nodes(tree.group().contents(), label);
            bool constant = true;
            for (const Node& child : children) {
                constant = constant && child.kind == Node::Kind::Tokens;
            }
            if (constant) {
                append_to_run(nodes, tree);
                continue;
            }
            nodes.push_back(Node{
                .kind = Node::Kind::Group,
                .delimiter = tree.group().delimiter,
                .children = std::move(children),
            });
            continue;
        }
        if (!tree.is_punct('$')) {
            append_to_run(nodes, run_token(tokens, i));
            continue;
        }
        if (i + 1 >= count) {
            template_failed(label, "template ends with `$`");
        }
        const TokenTree& next = tokens[i + 1];
        if (next.is_ident() && is_placeholder_name(next.ident().text)) {
            nodes.push_back(
                Node{.kind = Node::Kind::Placeholder, .name = std::string(next.ident().text)});
            i += 1;
            continue;
        }
        if (!next.is_group() || next.group().delimiter != Delimiter::Parenthesis) {
            template_failed(
                label, "`$` must be followed by an UPPER_CASE name or `(`: " + to_string(next));
        }
        // `$( ... )*` or `$( ... ) SEP *`.
        char separator = 0;
        std::size_t star = i + 2;
        if (star < count && tokens[star].is_punct() && !tokens[star].is_punct('*')) {
            separator = tokens[star].punct().ch;
            star += 1;
        }
        if (star >= count || !tokens[star].is_punct('*')) {
            template_failed(label,
                            "repetition `$( ... )` must end with `*` or a separator and `*`");
        }
        Node repetition{
            .kind = Node::Kind::Repetition,
            .children = build_nodes(next.group().contents(), label),
            .separator = separator,
        };
        if (!contains_placeholder(repetition.children)) {
            template_failed(label, "repetition names no binding");
        }
        nodes.push_back(std::move(repetition));
        i = star;
    }
    return nodes;
}

// A copy of `tree` with every span, nested ones included, set to `span`,
// whose texts view those of `tree`: it must not outlive the template.
auto respan(const TokenTree& tree, Span span) -> TokenTree {
    if (tree.is_ident()) {
        return Ident{.text = Text::borrowed(tree.ident().text), .span = span};
    }
    if (tree.is_punct()) {
        return Punct{.ch = tree.punct().ch, .spacing = tree.punct().spacing, .span = span};
    }
    if (tree.is_literal()) {
        return Literal{.text = Text::borrowed(tree.literal().text), .span = span};
    }
    const TokenStream& contents = tree.group().contents();
    TokenStream inner;
    inner.reserve(contents.size());
    for (const TokenTree& child : contents) {
        inner.push_back(respan(child, span));
    }
    return make_group(tree.group().delimiter, std::move(inner), span, span, span);
}

// One expansion of a template against its bindings. Each name of the
// template is looked up once, before anything is expanded; `element_` holds,
// per binding, the element of a sequence that the enclosing repetitions have
// selected.
class Expander {
public:
    Expander(Span span, std::string_view label, const std::vector<std::string>& names,
             std::initializer_list<Binding> bindings)
        : span_(span),
          label_(label),
          names_(names),
          bindings_(bindings.begin()),
          count_(bindings.size()) {
        CHECK(count_ <= kMaxBindings && names.size() <= kMaxBindings);
        std::array<bool, kMaxBindings> used{};
        // Callers mostly list bindings in template order. While they do, the
        // binding of a slot is the one at the same place: no binding before
        // it can bear its name, as a template's names are distinct.
        bool in_order = true;
        for (std::size_t slot = 0; slot < names.size(); ++slot) {
            in_order = in_order && slot < count_ && same_name(bindings_[slot].name, names[slot]);
            binding_of_[slot] = in_order ? slot : find(names[slot]);
            used[binding_of_[slot]] = true;
        }
        // A name bound twice shows as an unused binding: lookups only ever
        // find its first binding.
        for (std::size_t i = 0; i < count_; ++i) {
            if (used[i]) {
                continue;
            }
            const std::string name(bindings_[i].name);
            if (find(name) != i) {
                template_failed(label_, "binding `" + name + "` is given twice");
            }
            template_failed(label_, "binding `" + name + "` is not used by the template");
        }
        for (std::size_t i = 0; i < count_; ++i) {
            element_[i] = kNoElement;
        }
    }

    auto run(const std::vector<Node>& nodes) -> TokenStream { return expand_new(nodes); }

private:
    static constexpr std::size_t kMaxBindings = 16;
    static constexpr std::size_t kNoElement = static_cast<std::size_t>(-1);

    // The sequences a repetition iterates (those it names that no enclosing
    // repetition iterates already) and their common length.
    struct Driving {
        std::array<std::size_t, kMaxBindings> indices;
        std::size_t count;
        std::size_t length;
    };

    // `nodes` expanded into a new stream, reserved beforehand to what they
    // add at their own level.
    auto expand_new(const std::vector<Node>& nodes) -> TokenStream {
        TokenStream out;
        out.reserve(measure(nodes));
        expand(nodes, out);
        return out;
    }

    void expand(const std::vector<Node>& nodes, TokenStream& out) {
        for (const Node& node : nodes) {
            expand(node, out);
        }
    }

    // How many trees `nodes` add at their own level, as far as the bindings
    // tell without writing them.
    auto measure(const std::vector<Node>& nodes) -> std::size_t {
        std::size_t count = 0;
        for (const Node& node : nodes) {
            switch (node.kind) {
                case Node::Kind::Tokens:
                    count += node.tokens.size();
                    break;
                case Node::Kind::Group:
                    count += 1;
                    break;
                case Node::Kind::Placeholder:
                    count += measure_placeholder(node);
                    break;
                case Node::Kind::Repetition:
                    count += measure_repetition(node);
                    break;
            }
        }
        return count;
    }

    auto measure_placeholder(const Node& node) -> std::size_t {
        const std::size_t index = binding_of_[node.slot];
        const Binding& binding = bindings_[index];
        if (!binding.is_sequence()) {
            return binding.trees;
        }
        return element_[index] == kNoElement ? 0 : (*binding.sequence)[element_[index]].size();
    }

    auto measure_repetition(const Node& node) -> std::size_t {
        const Driving driving = drive(node);
        std::size_t count = 0;
        for (std::size_t i = 0; i < driving.length; ++i) {
            count += i > 0 && node.separator != 0 ? 1 : 0;
            select(driving, i);
            count += measure(node.children);
        }
        select(driving, kNoElement);
        return count;
    }

    // Sizes first: they settle most comparisons of names.
    static auto same_name(std::string_view a, std::string_view b) -> bool {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
    }

    auto find(std::string_view name) const -> std::size_t {
        for (std::size_t i = 0; i < count_; ++i) {
            if (same_name(bindings_[i].name, name)) {
                return i;
            }
        }
        template_failed(label_, "no binding for `$" + std::string(name) + "`");
    }

    void expand(const Node& node, TokenStream& out) {
        switch (node.kind) {
            case Node::Kind::Tokens:
                if (span_ == Span::call_site()) {
                    out.extend(node.tokens);
                    return;
                }
                for (const TokenTree& tree : node.tokens) {
                    out.push_back(respan(tree, span_));
                }
                return;
            case Node::Kind::Group:
                out.push_back(make_group(node.delimiter, expand_new(node.children), span_));
                return;
            case Node::Kind::Placeholder:
                expand_placeholder(node, out);
                return;
            case Node::Kind::Repetition:
                expand_repetition(node, out);
                return;
        }
    }

    // A binding the caller gave up is moved where this is its only use: a
    // single one outside any repetition, or a sequence whose element is
    // selected by the one repetition around it.
    void expand_placeholder(const Node& node, TokenStream& out) {
        const std::size_t index = binding_of_[node.slot];
        const Binding& binding = bindings_[index];
        if (!binding.is_sequence()) {
            if (binding.movable != nullptr && node.uses == 1 && node.repetitions == 0) {
                out.extend(std::move(*binding.movable));
                return;
            }
            binding.write(binding.value, out);
            return;
        }
        const std::size_t element = element_[index];
        if (element == kNoElement) {
            template_failed(label_, "sequence `$" + node.name + "` used outside a repetition");
        }
        if (binding.movable_sequence != nullptr && node.uses == 1 && node.repetitions == 1) {
            out.extend(std::move((*binding.movable_sequence)[element]));
            return;
        }
        out.extend((*binding.sequence)[element]);
    }

    void expand_repetition(const Node& node, TokenStream& out) {
        const Driving driving = drive(node);
        for (std::size_t i = 0; i < driving.length; ++i) {
            if (i > 0 && node.separator != 0) {
                append_punct(out, std::string_view(&node.separator, 1), span_);
            }
            select(driving, i);
            expand(node.children, out);
        }
        select(driving, kNoElement);
    }

    auto drive(const Node& node) -> Driving {
        Driving driving{.indices = {}, .count = 0, .length = 0};
        for (const std::size_t slot : node.slots) {
            const std::size_t index = binding_of_[slot];
            if (!bindings_[index].is_sequence() || element_[index] != kNoElement) {
                continue;
            }
            bool seen = false;
            for (std::size_t i = 0; i < driving.count; ++i) {
                seen = seen || driving.indices[i] == index;
            }
            if (seen) {
                continue;
            }
            const std::size_t size = bindings_[index].sequence->size();
            if (driving.count > 0 && size != driving.length) {
                template_failed(label_, "sequences of one repetition differ in length at `$" +
                                            names_[slot] + "`");
            }
            driving.length = size;
            driving.indices[driving.count] = index;
            driving.count += 1;
        }
        if (driving.count == 0) {
            template_failed(label_, "repetition names no sequence binding");
        }
        return driving;
    }

    // Selects element `element` of every driving sequence (kNoElement: none).
    void select(const Driving& driving, std::size_t element) {
        for (std::size_t i = 0; i < driving.count; ++i) {
            element_[driving.indices[i]] = element;
        }
    }

    Span span_;
    std::string_view label_;
    const std::vector<std::string>& names_;
    const Binding* bindings_;
    std::size_t count_;
    // Per slot of the template, the index of its binding.
    std::array<std::size_t, kMaxBindings> binding_of_;
    std::array<std::size_t, kMaxBindings> element_;
};

}  // namespace

Template::Template(std::string_view rust_text) : label_(template_label(rust_text)) {
    auto tokens = lex(rust_text, nullptr);
    if (!tokens.ok()) {
        template_failed(label_, "does not lex: " + tokens.error().message);
    }
    source_ = std::move(tokens).value();
    nodes_ = build_nodes(source_, label_);
    names_ = number_template(nodes_);
}

Template::~Template() = default;

auto quote(const Template& tmpl, std::initializer_list<Binding> bindings) -> TokenStream {
    return quote_spanned(Span::call_site(), tmpl, bindings);
}

auto quote_spanned(Span span, const Template& tmpl, std::initializer_list<Binding> bindings)
    -> TokenStream {
    return Expander(span, tmpl.label_, tmpl.names_, bindings).run(tmpl.nodes_);
}

}  // namespace causeway
