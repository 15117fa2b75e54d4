//! How the engine's sources are grouped into unity translation units.
//!
//! One unit costs the least CPU: the standard headers and the templates
//! that every source instantiates are compiled once. When cargo's jobserver
//! has cores to spare, the build script compiles several units at once
//! instead, and the build waits for the slowest, so the groups are made
//! even by the measured cost of each source.

use std::path::Path;

/// The most units worth compiling at once: beyond this the headers that
/// each unit compiles again outweigh what another core saves.
pub const MAX_UNITS: usize = 3;

/// Relative compile cost of each engine source (path below `src/`): for now
/// its length in lines, a twentieth.
const COSTS: &[(&str, u32)] = &[
    ("base/check.cpp", 1),
    ("base/limits.cpp", 1),
    ("capi/engine.cpp", 5),
    ("capi/records.cpp", 20),
    ("derive/ast.cpp", 7),
    ("derive/attr.cpp", 16),
    ("derive/expand.cpp", 4),
    ("derive/expand_enum.cpp", 16),
    ("derive/expand_helpers.cpp", 9),
    ("derive/expand_struct.cpp", 11),
    ("derive/fmt.cpp", 19),
    ("derive/generics.cpp", 4),
    ("derive/lib.cpp", 2),
    ("derive/prop.cpp", 9),
    ("derive/scan_expr.cpp", 26),
    ("derive/span.cpp", 1),
    ("derive/type_key.cpp", 4),
    ("derive/valid.cpp", 12),
    ("lex/lexer.cpp", 34),
    ("lex/literal.cpp", 12),
    ("lex/source_map.cpp", 3),
    ("lex/unescape.cpp", 22),
    ("parse/cursor.cpp", 14),
    ("parse/error.cpp", 1),
    ("parse/parse_stream.cpp", 15),
    ("quote/quote.cpp", 25),
    ("syntax/attr.cpp", 4),
    ("syntax/data.cpp", 8),
    ("syntax/derive_input.cpp", 5),
    ("syntax/expr.cpp", 7),
    ("syntax/generics.cpp", 14),
    ("syntax/path.cpp", 17),
    ("syntax/ty.cpp", 26),
    ("token/token.cpp", 23),
];

/// The cost assumed for a source the table does not know yet.
const DEFAULT_COST: u32 = 10;

fn cost(source: &Path, src: &Path) -> u32 {
    let relative = source.strip_prefix(src).unwrap_or(source);
    let key = relative.to_string_lossy().replace('\\', "/");
    COSTS
        .iter()
        .find(|(path, _)| *path == key)
        .map_or(DEFAULT_COST, |&(_, cost)| cost)
}

/// Splits `sources` (in path order) into at most `count` groups of even
/// cost: the costliest source first, each to the cheapest group so far.
/// Every group keeps path order, and the groups are ordered by their first
/// source, so the split depends on nothing but the sources and `count`.
pub fn split<'a, P: AsRef<Path>>(sources: &'a [P], src: &Path, count: usize) -> Vec<Vec<&'a P>> {
    let count = count.clamp(1, sources.len().max(1));
    let mut order: Vec<(u32, usize)> = sources
        .iter()
        .enumerate()
        .map(|(index, source)| (cost(source.as_ref(), src), index))
        .collect();
    order.sort_by(|a, b| b.0.cmp(&a.0).then(a.1.cmp(&b.1)));
    let mut groups: Vec<(u32, Vec<usize>)> = vec![(0, Vec::new()); count];
    for (cost, index) in order {
        let cheapest = (0..count)
            .min_by_key(|&group| (groups[group].0, group))
            .unwrap_or(0);
        groups[cheapest].0 += cost;
        groups[cheapest].1.push(index);
    }
    let mut groups: Vec<Vec<usize>> = groups
        .into_iter()
        .map(|(_, mut members)| {
            members.sort_unstable();
            members
        })
        .filter(|members| !members.is_empty())
        .collect();
    groups.sort();
    groups
        .into_iter()
        .map(|members| members.into_iter().map(|index| &sources[index]).collect())
        .collect()
}

#[cfg(test)]
#[path = "units_tests.rs"]
mod tests;
