#include "diagnostic.h"

#include <algorithm>

#include "lex/literal.h"

namespace causeway::tool {

namespace {

void find_in(const TokenStream& tokens, std::vector<CompileError>& out) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TokenTree& tree = tokens[i];
        if (tree.is_group()) {
            find_in(tree.group().contents(), out);
            continue;
        }
        if (!tree.is_ident("compile_error") || i + 2 >= tokens.size() ||
            !tokens[i + 1].is_punct('!') || !tokens[i + 2].is_group()) {
            continue;
        }
        const Group& body = tokens[i + 2].group();
        if (body.delimiter != Delimiter::Brace || body.contents().size() != 1 ||
            !body.contents()[0].is_literal()) {
            continue;
        }
        const causeway::Str text = body.contents()[0].literal().text.view();
        const causeway::Option<causeway::String> value = string_value(text);
        out.push_back(CompileError{
            .message = std::string(value ? value->view() : text),
            .start = tree.span(),
            .end = body.span,
        });
        i += 2;
    }
}

auto is_continuation_byte(char c) -> bool {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

}  // namespace

auto find_compile_errors(const TokenStream& tokens) -> std::vector<CompileError> {
    std::vector<CompileError> errors;
    find_in(tokens, errors);
    return errors;
}

auto render_message(Level level, std::string_view message, const Palette& palette) -> std::string {
    const bool error = level == Level::Error;
    std::string out =
        palette.paint(error ? Style::Error : Style::Warning, error ? "error" : "warning");
    out += palette.paint(Style::Message, std::string(": ") + std::string(message));
    out += '\n';
    return out;
}

auto render_diagnostic(const Diagnostic& diagnostic, const Palette& palette) -> std::string {
    const SourceMap& map = diagnostic.file.map();
    const SourceMap::Range range = diagnostic.range;
    const SourceMap::LineColumn where = map.line_column(range.begin);
    const std::string line_number = std::to_string(where.line);
    const std::string pad(line_number.size(), ' ');
    std::string out = render_message(diagnostic.level, diagnostic.message, palette);
    out += pad + palette.paint(Style::Gutter, "--> ") + diagnostic.file.name() + ":" + line_number +
           ":" + std::to_string(where.column) + "\n";

    // The underline starts at the range's first character and stops at the
    // range's end or the end of its first line, covering one column at least.
    const auto line = std::string_view(map.line_text(range.begin));
    const auto source = std::string_view(map.source());
    const std::size_t newline_before =
        range.begin == 0 ? std::string_view::npos : source.rfind('\n', range.begin - 1);
    const std::size_t line_begin =
        newline_before == std::string_view::npos ? 0 : newline_before + 1;
    const std::size_t column_bytes = std::min(range.begin - line_begin, line.size());
    const std::size_t end_in_line =
        range.end > line_begin ? std::min(range.end - line_begin, line.size()) : 0;
    std::string indent;
    for (std::size_t i = 0; i < column_bytes && i < line.size(); ++i) {
        if (!is_continuation_byte(line[i])) {
            indent += line[i] == '\t' ? '\t' : ' ';
        }
    }
    std::size_t carets = 0;
    for (std::size_t i = column_bytes; i < end_in_line; ++i) {
        if (!is_continuation_byte(line[i])) {
            ++carets;
        }
    }
    const Style level_style = diagnostic.level == Level::Error ? Style::Error : Style::Warning;
    const std::string empty_gutter = pad + palette.paint(Style::Gutter, " |");

    out += empty_gutter + "\n";
    out += palette.paint(Style::Gutter, line_number + " |") + " " + std::string(line) + "\n";
    out += empty_gutter + " " + indent +
           palette.paint(level_style, std::string(std::max<std::size_t>(carets, 1), '^')) + "\n";
    if (!diagnostic.help.empty()) {
        out += empty_gutter + "\n";
        out += pad + palette.paint(Style::Gutter, " =") + " " +
               palette.paint(Style::Message, "help") + ": " + diagnostic.help + "\n";
    }
    out += "\n";
    return out;
}

}  // namespace causeway::tool
