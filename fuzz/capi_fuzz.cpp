// Arbitrary token records straight into the C ABI: shapes the lexer never
// makes (invisible groups, any spacing, odd literals, broken nesting). Input
// layout: see capi_input.h.
//
// Besides crashes and sanitizer reports, three faults stop the run:
//   - an internal error (CW_INTERNAL) for records that are well-formed, which
//     means an exception (a failed CHECK) escaped the derive;
//   - output records the bridge could not rebuild;
//   - an output span id that is neither 0 nor one of the input's, with or
//     without CW_SPAN_CALL_SITE_AT.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "capi/records.h"
#include "capi_input.h"
#include "causeway/engine.h"

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "capi_fuzz: %s\n", what);
    std::abort();
}

// Every span id of the input, sorted.
auto input_spans(const cw_input& in) -> std::vector<std::uint32_t> {
    std::vector<std::uint32_t> spans;
    spans.reserve(in.count * 3 + 1);
    spans.push_back(0);
    for (std::size_t i = 0; i < in.count; ++i) {
        spans.push_back(in.tokens[i].span);
        spans.push_back(in.tokens[i].span_open);
        spans.push_back(in.tokens[i].span_close);
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace causeway;
    const fuzz::CapiInput input = fuzz::decode(data, size);
    const cw_input in = input.view();
    cw_output out{};
    const int status = cw_derive_error(&in, &out);
    if (status != CW_OK && status != CW_REFUSED && status != CW_INTERNAL) {
        fault("unknown status");
    }
    if (status == CW_INTERNAL && from_records(in).ok()) {
        fault("internal error on well-formed records");
    }
    const auto rebuilt = from_records(cw_input{
        .tokens = out.tokens,
        .count = out.count,
        .pool = out.pool,
        .pool_len = out.pool_len,
    });
    // The output may nest a few levels deeper than any input may.
    if (!rebuilt.ok() && rebuilt.error().kind != RecordsError::Kind::TooDeep) {
        fault("output records are malformed");
    }
    if (out.count == 0) {
        fault("no output");
    }
    const std::vector<std::uint32_t> spans = input_spans(in);
    for (std::size_t i = 0; i < out.count; ++i) {
        const cw_token& record = out.tokens[i];
        for (const std::uint32_t id : {record.span, record.span_open, record.span_close}) {
            const std::uint32_t located = id & ~CW_SPAN_CALL_SITE_AT;
            if (!std::binary_search(spans.begin(), spans.end(), id) &&
                !std::binary_search(spans.begin(), spans.end(), located)) {
                fault("output span id not from the input");
            }
        }
    }
    cw_free_output(&out);
    return 0;
}
