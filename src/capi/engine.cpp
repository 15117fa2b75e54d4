// The C ABI entry: token records to a TokenStream, the derive, and the
// generated TokenStream back to records. Every failure, a malformed record
// array or a Fault of the engine, becomes a compile error in the output.
#include "causeway/engine.h"

#include <cstdlib>

#include "base/core.h"
#include "base/string.h"
#include "capi/records.h"
#include "derive/lib.h"
#include "parse/error.h"

namespace causeway {
namespace {

constexpr cw_output kNoOutput{.tokens = nullptr, .count = 0, .pool = nullptr, .pool_len = 0};

// The compile error that stands for a failure of the engine itself; an
// empty output should even that not fit in records.
auto report_internal_error(Str detail, cw_output& out) -> cw_status {
    String message = "causeway: internal error in the derive (";
    message += detail;
    message += "); please report a bug with the item that triggered it";
    if (!to_output(Error::new_at(Span::call_site(), MOVE(message)).to_compile_error(), out).ok()) {
        out = kNoOutput;
    }
    return CW_INTERNAL;
}

auto run(const cw_input& in, cw_output& out) -> cw_status {
    // The input pool outlives the call, and so every token made from it.
    const auto input = from_records(in, PoolText::Borrow);
    if (!input.ok()) {
        const RecordsError& fault = input.error();
        if (fault.kind == RecordsError::Kind::TooDeep) {
            if (!to_output(Error::new_at(fault.span, fault.message).to_compile_error(), out).ok()) {
                return report_internal_error("the error does not fit in records", out);
            }
            return CW_REFUSED;
        }
        return report_internal_error(fault.message, out);
    }
    const auto expansion = derive_error(input.value());
    if (!expansion.ok()) {
        return report_internal_error(expansion.error().message, out);
    }
    const auto written = to_output(expansion.value().tokens, out);
    if (!written.ok()) {
        return report_internal_error(written.error().message, out);
    }
    return expansion.value().refused ? CW_REFUSED : CW_OK;
}

}  // namespace
}  // namespace causeway

extern "C" int cw_derive_error(const cw_input* in, cw_output* out) {
    using namespace causeway;
    if (out == nullptr) {
        return CW_INTERNAL;
    }
    *out = kNoOutput;
    if (in == nullptr) {
        return report_internal_error("no input", *out);
    }
    return run(*in, *out);
}

extern "C" void cw_free_output(cw_output* out) {
    if (out == nullptr) {
        return;
    }
    std::free(out->tokens);
    std::free(out->pool);
    *out = causeway::kNoOutput;
}
