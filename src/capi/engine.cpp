// The C ABI entry: token records to a TokenStream, the derive, and the
// generated TokenStream back to records. Nothing escapes this file as an
// exception: every failure, a malformed record array or an allocation
// failure included, becomes a compile error in the output.
#include "causeway/engine.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "capi/records.h"
#include "derive/lib.h"
#include "parse/error.h"

namespace causeway {
namespace {

// The compile error that stands for a failure of the engine itself.
auto report_internal_error(std::string_view detail, cw_output& out) -> cw_status {
    try {
        std::string message = "causeway: internal error in the derive (";
        message += detail;
        message += "); please report a bug with the item that triggered it";
        to_output(Error::new_at(Span::call_site(), std::move(message)).to_compile_error(), out);
    } catch (...) {
        // Not even the error fits in memory: hand back nothing.
        out = cw_output{.tokens = nullptr, .count = 0, .pool = nullptr, .pool_len = 0};
    }
    return CW_INTERNAL;
}

auto run(const cw_input& in, cw_output& out) -> cw_status {
    // The input pool outlives the call, and so every token made from it.
    const Records input = from_records(in, PoolText::Borrow);
    if (!input.ok()) {
        const RecordsError& fault = input.error();
        if (fault.kind == RecordsError::Kind::TooDeep) {
            to_output(Error::new_at(fault.span, fault.message).to_compile_error(), out);
            return CW_REFUSED;
        }
        return report_internal_error(fault.message, out);
    }
    const Expansion expansion = derive_error(input.value());
    to_output(expansion.tokens, out);
    return expansion.refused ? CW_REFUSED : CW_OK;
}

}  // namespace
}  // namespace causeway

extern "C" int cw_derive_error(const cw_input* in, cw_output* out) {
    using namespace causeway;
    if (out == nullptr) {
        return CW_INTERNAL;
    }
    *out = cw_output{.tokens = nullptr, .count = 0, .pool = nullptr, .pool_len = 0};
    if (in == nullptr) {
        return report_internal_error("no input", *out);
    }
    try {
        return run(*in, *out);
    } catch (const std::bad_alloc&) {
        return report_internal_error("out of memory", *out);
    } catch (const std::exception& error) {
        return report_internal_error(error.what(), *out);
    } catch (...) {
        return report_internal_error("unknown exception", *out);
    }
}

extern "C" void cw_free_output(cw_output* out) {
    if (out == nullptr) {
        return;
    }
    std::free(out->tokens);
    std::free(out->pool);
    *out = cw_output{.tokens = nullptr, .count = 0, .pool = nullptr, .pool_len = 0};
}
