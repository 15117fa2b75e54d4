// Field roles: which field of a struct's or a variant's fields is the source,
// the `From` field and the backtrace. Queries over the model; they never fail
// and return pointers into the list.
#pragma once

#include "base/vec.h"
#include "derive/ast.h"

namespace causeway::derive {

auto from_field(const Vec<Field>& fields) -> const Field*;
auto source_field(const Vec<Field>& fields) -> const Field*;
auto backtrace_field(const Vec<Field>& fields) -> const Field*;
// The backtrace field, or null when there is none or it is the from field itself.
auto distinct_backtrace_field(const Vec<Field>& fields) -> const Field*;
auto type_is_backtrace(const syntax::Type& ty) -> bool;
// Where a message about the field as a source points: its `#[source]` or
// `#[from]` attribute's identifier, else its member.
auto source_span(const Field& field) -> Span;

// Whether some variant has a source, or is transparent.
auto has_source(const Enum& item) -> bool;
// Whether the enum or every variant can be displayed.
auto has_display(const Enum& item) -> bool;
// Whether some variant has a backtrace field.
auto has_backtrace(const Enum& item) -> bool;

}  // namespace causeway::derive
