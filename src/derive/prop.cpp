#include "derive/prop.h"

#include "base/option.h"
#include "base/vec.h"

namespace causeway::derive {

namespace {

// The first field for which `pred` holds, or null.
template <class Pred>
auto first_field(const Vec<Field>& fields, Pred pred) -> const Field* {
    for (const Field& field : fields) {
        if (pred(field)) {
            return &field;
        }
    }
    return nullptr;
}

// The span of the identifier of a helper attribute such as `#[source]`.
auto attribute_ident_span(const syntax::Attribute& attr) -> Span {
    if (attr.path.segments.empty()) {
        return first_span(attr.tokens);
    }
    return attr.path.segments.front().ident.span;
}

}  // namespace

auto from_field(const Vec<Field>& fields) -> const Field* {
    return first_field(fields, [](const Field& field) { return field.attrs.from != nullptr; });
}

auto source_field(const Vec<Field>& fields) -> const Field* {
    // An attribute decides before a name does: `#[from]` makes a source by itself.
    if (const Field* marked = first_field(fields, [](const Field& field) {
            return field.attrs.from != nullptr || field.attrs.source != nullptr;
        })) {
        return marked;
    }
    return first_field(fields, [](const Field& field) {
        return field.member.named && field.member.named->text == "source";
    });
}

auto backtrace_field(const Vec<Field>& fields) -> const Field* {
    if (const Field* marked = first_field(
            fields, [](const Field& field) { return field.attrs.backtrace != nullptr; })) {
        return marked;
    }
    return first_field(fields, [](const Field& field) { return type_is_backtrace(*field.ty); });
}

auto distinct_backtrace_field(const Vec<Field>& fields) -> const Field* {
    const Field* backtrace = backtrace_field(fields);
    const Field* from = from_field(fields);
    // A backtrace field that is itself converted from gets no fresh capture.
    if (backtrace == nullptr || (from != nullptr && from->member == backtrace->member)) {
        return nullptr;
    }
    return backtrace;
}

auto type_is_backtrace(const syntax::Type& ty) -> bool {
    if (ty.kind != syntax::Type::Kind::Path || ty.path.segments.empty()) {
        return false;
    }
    const syntax::PathSegment& last = ty.path.segments.back();
    if (last.ident.text != "Backtrace") {
        return false;
    }
    switch (last.arguments.kind) {
        case syntax::PathArguments::Kind::None:
            return true;
        case syntax::PathArguments::Kind::AngleBracketed:
            return last.arguments.args.empty();
        case syntax::PathArguments::Kind::Parenthesized:
            return false;
    }
    return false;
}

auto source_span(const Field& field) -> Span {
    if (field.attrs.source != nullptr) {
        return attribute_ident_span(*field.attrs.source);
    }
    if (field.attrs.from != nullptr) {
        return attribute_ident_span(*field.attrs.from);
    }
    return field.member.span;
}

auto has_source(const Enum& item) -> bool {
    for (const Variant& variant : item.variants) {
        if (source_field(variant.fields) != nullptr || variant.attrs.transparent) {
            return true;
        }
    }
    return false;
}

auto has_display(const Enum& item) -> bool {
    if (item.attrs.display || item.attrs.transparent) {
        return true;
    }
    // Variants hold the enum's inherited attributes here as well as their own.
    for (const Variant& variant : item.variants) {
        if (variant.attrs.display) {
            return true;
        }
    }
    // Every variant transparent, which an enum without item.variants is too.
    for (const Variant& variant : item.variants) {
        if (!variant.attrs.transparent) {
            return false;
        }
    }
    return true;
}

auto has_backtrace(const Enum& item) -> bool {
    for (const Variant& variant : item.variants) {
        if (backtrace_field(variant.fields) != nullptr) {
            return true;
        }
    }
    return false;
}

}  // namespace causeway::derive
