#include "derive/valid.h"

#include "base/sorted_set.h"
#include "base/string.h"
#include "base/vec.h"
#include "derive/prop.h"
#include "derive/refuse.h"
#include "derive/type_key.h"

namespace causeway::derive {

namespace {

// The first field of the list that carries `#[source]`, or null.
auto first_source_marker(const Vec<Field>& fields) -> const syntax::Attribute* {
    for (const Field& field : fields) {
        if (field.attrs.source != nullptr) {
            return field.attrs.source;
        }
    }
    return nullptr;
}

// A lifetime by its identifier: `'static` or another.
auto is_non_static(const Ident& lifetime) -> bool {
    return lifetime.text != "static";
}

// Whether the type holds a lifetime other than `'static`, behind a reference
// or as a path argument, at any depth.
auto contains_non_static_lifetime(const syntax::Type& ty) -> bool {
    const syntax::TypeTokens tokens(ty.tokens);
    Vec<syntax::TypeRange> pending{tokens.whole()};
    while (!pending.empty()) {
        const syntax::TypeShape shape = tokens.shape(pending.back());
        pending.pop_back();
        if (shape.kind == syntax::TypeShape::Kind::Reference) {
            if (shape.lifetime != nullptr && is_non_static(*shape.lifetime)) {
                return true;
            }
            continue;
        }
        if (shape.kind != syntax::TypeShape::Kind::Path || shape.segments.empty()) {
            continue;
        }
        for (const syntax::TypeShape::Argument& argument : shape.segments.back()) {
            if (argument.kind == syntax::TypeShape::Argument::Kind::Lifetime &&
                is_non_static(*argument.lifetime)) {
                return true;
            }
            if (argument.kind == syntax::TypeShape::Argument::Kind::Type) {
                pending.push_back(*argument.ty);
            }
        }
    }
    return false;
}

// Refuses field attributes on an item or variant, and both display forms at once.
auto check_non_field_attrs(const Attrs& attrs) -> Status {
    struct FieldOnly {
        const syntax::Attribute* attribute;
        const char* message;
    };
    const FieldOnly field_only[] = {
        {attrs.from, "not expected here; the #[from] attribute belongs on a specific field"},
        {attrs.source, "not expected here; the #[source] attribute belongs on a specific field"},
        {attrs.backtrace,
         "not expected here; the #[backtrace] attribute belongs on a specific field"},
    };
    for (const FieldOnly& attr : field_only) {
        if (attr.attribute != nullptr) {
            return refuse(attr.attribute->tokens, attr.message);
        }
    }
    if (attrs.display && attrs.transparent) {
        return refuse(attrs.display->attribute->tokens,
                      "cannot have both #[error(transparent)] and a display attribute");
    }
    return Unit{};
}

// The fields that carry each helper attribute, at most one of each, and
// whether any field is a backtrace, by attribute or by type.
struct MarkedFields {
    const Field* from = nullptr;
    const Field* source = nullptr;
    const Field* backtrace = nullptr;
    bool has_backtrace = false;
};

// Finds the marked fields, refusing a repeated marker and a transparent field.
auto find_marked_fields(const Vec<Field>& fields, MarkedFields& marked) -> Status {
    for (const Field& field : fields) {
        if (field.attrs.from != nullptr) {
            if (marked.from != nullptr) {
                return refuse(field.attrs.from->tokens, "duplicate #[from] attribute");
            }
            marked.from = &field;
        }
        if (field.attrs.source != nullptr) {
            if (marked.source != nullptr) {
                return refuse(field.attrs.source->tokens, "duplicate #[source] attribute");
            }
            marked.source = &field;
        }
        if (field.attrs.backtrace != nullptr) {
            if (marked.backtrace != nullptr) {
                return refuse(field.attrs.backtrace->tokens, "duplicate #[backtrace] attribute");
            }
            marked.backtrace = &field;
            marked.has_backtrace = true;
        }
        if (field.attrs.transparent) {
            return refuse(field.attrs.transparent->attribute->tokens,
                          "#[error(transparent)] needs to go outside the enum or struct, "
                          "not on an individual field");
        }
        if (type_is_backtrace(*field.ty)) {
            marked.has_backtrace = true;
        }
    }
    return Unit{};
}

// Refuses a `#[from]` field that is not the source, or that stands beside
// fields other than a backtrace.
auto check_from_field(const Vec<Field>& fields, const MarkedFields& marked) -> Status {
    const Field* from = marked.from;
    if (from == nullptr) {
        return Unit{};
    }
    if (marked.source != nullptr && !(from->member == marked.source->member)) {
        return refuse(from->attrs.from->tokens,
                      "#[from] is only supported on the source field, not any other field");
    }
    // A From conversion can fill in a backtrace beside the source, nothing else.
    std::size_t max_expected_fields = 1;
    if (marked.backtrace != nullptr) {
        max_expected_fields = marked.backtrace->member == from->member ? 1 : 2;
    } else if (marked.has_backtrace) {
        max_expected_fields = 2;
    }
    if (fields.size() > max_expected_fields) {
        return refuse(from->attrs.from->tokens,
                      "deriving From requires no fields other than source and backtrace");
    }
    return Unit{};
}

// The attribute checks across the fields of one list.
auto check_field_attrs(const Vec<Field>& fields) -> Status {
    MarkedFields marked;
    TRY(find_marked_fields(fields, marked));
    TRY(check_from_field(fields, marked));
    const Field* candidate = marked.source != nullptr ? marked.source : marked.from;
    if (candidate != nullptr && contains_non_static_lifetime(*candidate->ty)) {
        return refuse(candidate->ty->tokens,
                      "non-static lifetimes are not allowed in the source of an error, "
                      "because std::error::Error requires the source is dyn Error + "
                      "'static");
    }
    return Unit{};
}

// A field's own check: it carries no display attribute.
auto validate_field(const Field& field) -> Status {
    if (field.attrs.display) {
        return refuse(field.attrs.display->attribute->tokens,
                      "not expected here; the #[error(...)] attribute belongs on top of a "
                      "struct or an enum variant");
    }
    return Unit{};
}

// The checks across the fields of one struct or variant, then each field's own.
auto validate_fields(const Vec<Field>& fields) -> Status {
    TRY(check_field_attrs(fields));
    for (const Field& field : fields) {
        TRY(validate_field(field));
    }
    return Unit{};
}

// The checks of a struct (`variant` null) or of an enum's variant: its own
// attributes, the one field of a transparent form, then its fields.
auto validate_fields_of(const Attrs& attrs, const Vec<Field>& fields, const Variant* variant)
    -> Status {
    TRY(check_non_field_attrs(attrs));
    if (attrs.transparent) {
        if (fields.size() != 1) {
            const char* message = "#[error(transparent)] requires exactly one field";
            // A variant's attribute may be the enum's, so the variant itself is what is wrong.
            if (variant != nullptr) {
                return refuse(variant->parsed->spans, message);
            }
            return refuse(attrs.transparent->attribute->tokens, message);
        }
        if (const syntax::Attribute* source = first_source_marker(fields)) {
            return refuse(source->tokens, variant != nullptr
                                              ? "transparent variant can't contain #[source]"
                                              : "transparent error struct can't contain #[source]");
        }
    }
    return validate_fields(fields);
}

auto validate_enum(const Enum& item) -> Status {
    TRY(check_non_field_attrs(item.attrs));
    const bool display = has_display(item);
    for (const Variant& variant : item.variants) {
        TRY(validate_fields_of(variant.attrs, variant.fields, &variant));
        if (display && !variant.attrs.display && !variant.attrs.transparent) {
            return refuse(variant.parsed->spans, "missing #[error(\"...\")] display attribute");
        }
    }
    // Two conversions from one type would be conflicting From impls.
    SortedSet<String> from_types;
    for (const Variant& variant : item.variants) {
        const Field* from = from_field(variant.fields);
        if (from == nullptr) {
            continue;
        }
        if (!from_types.insert(type_key(from->ty->tokens))) {
            return refuse(from->parsed->spans,
                          "cannot derive From because another variant has the same source type");
        }
    }
    return Unit{};
}

}  // namespace

auto validate(const Input& input) -> Status {
    if (const Struct* item = input.item.as_struct()) {
        return validate_fields_of(item->attrs, item->fields, nullptr);
    }
    return validate_enum(*input.item.as_enum());
}

}  // namespace causeway::derive
