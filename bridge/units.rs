//! How the engine's sources are grouped into unity translation units.
//!
//! One unit costs the least CPU: the standard headers and the templates
//! that every source instantiates are compiled once. When cargo's jobserver
//! has cores to spare, the build script compiles several units at once
//! instead, and the build waits for the slowest, so the units are made even
//! by the measured cost of each source.

use std::ops::Range;
use std::path::Path;

/// The most units worth compiling at once. Measured with g++ 12 at -Og, the
/// engine's one unit costs 5.4 CPU-seconds; two, three and four units finish
/// in 58%, 47% and 40% of its time and cost 15%, 32% and 49% more CPU, as
/// each unit compiles the headers and shared templates again. Beyond four
/// the gain is too small for the cost.
pub const MAX_UNITS: usize = 4;

/// Compile cost of each engine source (path below `src/`) inside a unity
/// unit, beyond the headers that every unit pays for, in hundredths of a
/// CPU-second: g++ 12 at -Og, from instruction counts. Line counts predict
/// it poorly; clang's costs are in the same proportions.
const COSTS: &[(&str, u32)] = &[
    ("base/check.cpp", 7),
    ("base/limits.cpp", 6),
    ("capi/engine.cpp", 6),
    ("capi/records.cpp", 27),
    ("derive/ast.cpp", 33),
    ("derive/attr.cpp", 38),
    ("derive/expand.cpp", 15),
    ("derive/expand_enum.cpp", 28),
    ("derive/expand_helpers.cpp", 22),
    ("derive/expand_struct.cpp", 19),
    ("derive/fmt.cpp", 49),
    ("derive/generics.cpp", 24),
    ("derive/lib.cpp", 11),
    ("derive/prop.cpp", 6),
    ("derive/scan_expr.cpp", 15),
    ("derive/span.cpp", 1),
    ("derive/type_key.cpp", 8),
    ("derive/valid.cpp", 18),
    ("lex/lexer.cpp", 42),
    ("lex/literal.cpp", 19),
    ("lex/source_map.cpp", 5),
    ("lex/unescape.cpp", 20),
    ("parse/cursor.cpp", 23),
    ("parse/error.cpp", 4),
    ("parse/parse_stream.cpp", 21),
    ("quote/quote.cpp", 35),
    ("syntax/attr.cpp", 13),
    ("syntax/data.cpp", 28),
    ("syntax/derive_input.cpp", 24),
    ("syntax/expr.cpp", 11),
    ("syntax/generics.cpp", 36),
    ("syntax/path.cpp", 39),
    ("syntax/ty.cpp", 56),
    ("token/token.cpp", 22),
];

/// The cost assumed for a source the table does not know yet: about the
/// median.
const DEFAULT_COST: u32 = 20;

fn cost(source: &Path, src: &Path) -> u32 {
    let relative = source.strip_prefix(src).unwrap_or(source);
    let key = relative.to_string_lossy().replace('\\', "/");
    COSTS
        .iter()
        .find(|(path, _)| *path == key)
        .map_or(DEFAULT_COST, |&(_, cost)| cost)
}

/// Splits `sources` (in path order) into at most `count` runs of adjacent
/// sources whose costliest run costs the least. Adjacent sources share most
/// headers and templates, so runs cost less in all than any other grouping
/// of the same evenness.
pub fn split<'a, P: AsRef<Path>>(sources: &'a [P], src: &Path, count: usize) -> Vec<&'a [P]> {
    let costs: Vec<u32> = sources
        .iter()
        .map(|source| cost(source.as_ref(), src))
        .collect();
    partition(&costs, count)
        .into_iter()
        .map(|run| &sources[run])
        .collect()
}

/// The linear partition of `costs` into at most `count` non-empty runs that
/// minimises the costliest run, solved exactly; among equal answers, the
/// earliest cuts.
fn partition(costs: &[u32], count: usize) -> Vec<Range<usize>> {
    let n = costs.len();
    let count = count.clamp(1, n.max(1));
    if n == 0 {
        return Vec::new();
    }
    let mut prefix = vec![0u32; n + 1];
    for (index, &cost) in costs.iter().enumerate() {
        prefix[index + 1] = prefix[index] + cost;
    }
    // best[g][i]: the least costliest run over the first i costs in g runs;
    // start[g][i]: where the last of those runs starts.
    let mut best = vec![vec![u32::MAX; n + 1]; count + 1];
    let mut start = vec![vec![0usize; n + 1]; count + 1];
    best[0][0] = 0;
    for runs in 1..=count {
        for end in runs..=n {
            for cut in runs - 1..end {
                if best[runs - 1][cut] == u32::MAX {
                    continue;
                }
                let costliest = best[runs - 1][cut].max(prefix[end] - prefix[cut]);
                if costliest < best[runs][end] {
                    best[runs][end] = costliest;
                    start[runs][end] = cut;
                }
            }
        }
    }
    let mut runs = Vec::with_capacity(count);
    let mut end = n;
    for group in (1..=count).rev() {
        let begin = start[group][end];
        runs.push(begin..end);
        end = begin;
    }
    runs.reverse();
    runs
}

#[cfg(test)]
#[path = "units_tests.rs"]
mod tests;
