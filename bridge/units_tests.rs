//! The split of the engine's sources into units.

use super::*;
use std::path::PathBuf;

#[test]
fn groups_are_even_ordered_and_cover_every_source_once() {
    let src = Path::new("/engine/src");
    let mut sources: Vec<PathBuf> = COSTS.iter().map(|(path, _)| src.join(path)).collect();
    sources.push(src.join("new/unlisted.cpp"));
    sources.sort();
    let total: u32 = sources.iter().map(|source| cost(source, src)).sum();
    for count in 1..=MAX_UNITS + 1 {
        let groups = split(&sources, src, count);
        assert_eq!(groups.len(), count);
        let mut seen: Vec<&PathBuf> = groups.iter().flatten().copied().collect();
        seen.sort();
        assert_eq!(seen, sources.iter().collect::<Vec<_>>(), "{count} groups");
        for group in &groups {
            assert!(group.windows(2).all(|pair| pair[0] < pair[1]), "path order");
        }
        assert!(groups.windows(2).all(|pair| pair[0][0] < pair[1][0]), "group order");
        // Longest-first assignment stays within the costliest source of the
        // even share.
        let largest = sources.iter().map(|source| cost(source, src)).max().unwrap_or(0);
        let heaviest = groups
            .iter()
            .map(|group| group.iter().map(|source| cost(source, src)).sum::<u32>())
            .max()
            .unwrap_or(0);
        let share = total.div_ceil(u32::try_from(count).expect("count"));
        assert!(heaviest <= share + largest, "{count} groups: {heaviest} > {share} + {largest}");
    }
    assert_eq!(split(&sources, src, 1), vec![sources.iter().collect::<Vec<_>>()]);
}

#[test]
fn fewer_sources_than_groups() {
    let src = Path::new("src");
    let sources = [src.join("a.cpp"), src.join("b.cpp")];
    assert_eq!(split(&sources, src, 5).len(), 2);
    assert_eq!(split(&sources, src, 0).len(), 1);
    let none: [PathBuf; 0] = [];
    assert!(split(&none, src, 3).is_empty());
}
