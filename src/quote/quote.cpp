#include "quote/quote.h"

#include <string>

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
    // Placeholder: the binding's name.
    std::string name{};
    // Repetition: the separator between iterations (0 for none), and every
    // placeholder name inside, nested ones included, in template order.
    char separator = 0;
    std::vector<std::string> names{};
};

namespace {

using Node = Template::Node;

[[noreturn]] void template_failed(const std::string& what) {
    check_failed(what.c_str(), __FILE__, __LINE__);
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

void collect_names(const std::vector<Node>& nodes, std::vector<std::string>& names) {
    for (const Node& node : nodes) {
        if (node.kind == Node::Kind::Placeholder) {
            names.push_back(node.name);
            continue;
        }
        collect_names(node.children, names);
    }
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

// Appends `tree` to the run at the end of `nodes`, starting one if needed.
void append_to_run(std::vector<Node>& nodes, TokenTree tree) {
    if (nodes.empty() || nodes.back().kind != Node::Kind::Tokens) {
        nodes.push_back(Node{.kind = Node::Kind::Tokens});
    }
    nodes.back().tokens.push_back(std::move(tree));
}

auto build_nodes(const TokenStream& tokens) -> std::vector<Node>;

// Template:
//     ( `$` NAME | `$` `(` Template `)` SEP? `*` | Group | Token )*
auto build_nodes(const TokenStream& tokens) -> std::vector<Node> {
    std::vector<Node> nodes;
    const std::size_t count = tokens.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TokenTree& tree = tokens[i];
        if (tree.is_group()) {
            std::vector<Node> children = build_nodes(tree.group().contents());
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
            template_failed("template ends with `$`");
        }
        const TokenTree& next = tokens[i + 1];
        if (next.is_ident() && is_placeholder_name(next.ident().text)) {
            nodes.push_back(Node{.kind = Node::Kind::Placeholder, .name = next.ident().text});
            i += 1;
            continue;
        }
        if (!next.is_group() || next.group().delimiter != Delimiter::Parenthesis) {
            template_failed("`$` must be followed by an UPPER_CASE name or `(`: " +
                            to_string(next));
        }
        // `$( ... )*` or `$( ... ) SEP *`.
        char separator = 0;
        std::size_t star = i + 2;
        if (star < count && tokens[star].is_punct() && !tokens[star].is_punct('*')) {
            separator = tokens[star].punct().ch;
            star += 1;
        }
        if (star >= count || !tokens[star].is_punct('*')) {
            template_failed("repetition `$( ... )` must end with `*` or a separator and `*`");
        }
        Node repetition{
            .kind = Node::Kind::Repetition,
            .children = build_nodes(next.group().contents()),
            .separator = separator,
        };
        collect_names(repetition.children, repetition.names);
        if (repetition.names.empty()) {
            template_failed("repetition names no binding");
        }
        nodes.push_back(std::move(repetition));
        i = star;
    }
    return nodes;
}

// A copy of `tree` with every span, nested ones included, set to `span`.
auto respan(const TokenTree& tree, Span span) -> TokenTree {
    if (tree.is_ident()) {
        return Ident{.text = tree.ident().text, .span = span};
    }
    if (tree.is_punct()) {
        return Punct{.ch = tree.punct().ch, .spacing = tree.punct().spacing, .span = span};
    }
    if (tree.is_literal()) {
        return Literal{.text = tree.literal().text, .span = span};
    }
    const TokenStream& contents = tree.group().contents();
    TokenStream inner;
    inner.reserve(contents.size());
    for (const TokenTree& child : contents) {
        inner.push_back(respan(child, span));
    }
    return make_group(tree.group().delimiter, std::move(inner), span, span, span);
}

// One expansion of a template against its bindings. Bindings are few, so
// they are looked up by a linear scan; `element_` holds, per binding, the
// element of a sequence that the enclosing repetitions have selected.
class Expander {
  public:
    Expander(Span span, std::initializer_list<Binding> bindings)
        : span_(span),
          bindings_(bindings.begin()),
          count_(bindings.size()),
          used_(bindings.size(), false),
          element_(bindings.size(), kNoElement) {
        for (std::size_t i = 0; i < count_; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                CHECK(bindings_[i].name != bindings_[j].name);
            }
        }
    }

    void expand(const std::vector<Node>& nodes, TokenStream& out) {
        for (const Node& node : nodes) {
            expand(node, out);
        }
    }

    // Every binding must have been named by the template.
    void finish() const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (!used_[i]) {
                template_failed("binding `" + std::string(bindings_[i].name) +
                                "` is not used by the template");
            }
        }
    }

  private:
    static constexpr std::size_t kNoElement = static_cast<std::size_t>(-1);

    auto find(std::string_view name) -> std::size_t {
        for (std::size_t i = 0; i < count_; ++i) {
            if (bindings_[i].name == name) {
                used_[i] = true;
                return i;
            }
        }
        template_failed("no binding for `$" + std::string(name) + "`");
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
            case Node::Kind::Group: {
                TokenStream inner;
                expand(node.children, inner);
                out.push_back(make_group(node.delimiter, std::move(inner), span_));
                return;
            }
            case Node::Kind::Placeholder: {
                const std::size_t index = find(node.name);
                const Binding& binding = bindings_[index];
                if (!binding.is_sequence) {
                    out.extend(binding.tokens);
                    return;
                }
                if (element_[index] == kNoElement) {
                    template_failed("sequence `$" + node.name + "` used outside a repetition");
                }
                out.extend(binding.sequence[element_[index]]);
                return;
            }
            case Node::Kind::Repetition:
                expand_repetition(node, out);
                return;
        }
    }

    void expand_repetition(const Node& node, TokenStream& out) {
        // The sequences this repetition iterates: those it names that no
        // enclosing repetition iterates already.
        std::vector<std::size_t> driving;
        std::size_t length = 0;
        for (const std::string& name : node.names) {
            const std::size_t index = find(name);
            if (!bindings_[index].is_sequence || element_[index] != kNoElement) {
                continue;
            }
            bool seen = false;
            for (const std::size_t other : driving) {
                seen = seen || other == index;
            }
            if (seen) {
                continue;
            }
            const std::size_t size = bindings_[index].sequence.size();
            if (!driving.empty() && size != length) {
                template_failed("sequences of one repetition differ in length at `$" + name + "`");
            }
            length = size;
            driving.push_back(index);
        }
        if (driving.empty()) {
            template_failed("repetition names no sequence binding");
        }
        for (std::size_t i = 0; i < length; ++i) {
            if (i > 0 && node.separator != 0) {
                append_punct(out, std::string_view(&node.separator, 1), span_);
            }
            for (const std::size_t index : driving) {
                element_[index] = i;
            }
            expand(node.children, out);
        }
        for (const std::size_t index : driving) {
            element_[index] = kNoElement;
        }
    }

    Span span_;
    const Binding* bindings_;
    std::size_t count_;
    std::vector<bool> used_;
    std::vector<std::size_t> element_;
};

}  // namespace

Template::Template(std::string_view rust_text) {
    auto tokens = lex(rust_text, nullptr);
    if (!tokens.ok()) {
        template_failed("template does not lex: " + tokens.error().message);
    }
    nodes_ = build_nodes(tokens.value());
}

Template::~Template() = default;

auto quote(const Template& tmpl, std::initializer_list<Binding> bindings) -> TokenStream {
    return quote_spanned(Span::call_site(), tmpl, bindings);
}

auto quote_spanned(Span span, const Template& tmpl, std::initializer_list<Binding> bindings)
    -> TokenStream {
    Expander expander(span, bindings);
    TokenStream out;
    expander.expand(tmpl.nodes_, out);
    expander.finish();
    return out;
}

}  // namespace causeway
