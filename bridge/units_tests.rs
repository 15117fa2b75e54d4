//! The split of the engine's sources into units.

use super::*;
use std::path::PathBuf;

/// The least costliest run over every way to cut `costs` into `count` runs.
fn brute_force(costs: &[u32], count: usize) -> u32 {
    fn go(costs: &[u32], count: usize) -> u32 {
        if count == 1 {
            return costs.iter().sum();
        }
        (1..=costs.len() - (count - 1))
            .map(|len| {
                costs[..len]
                    .iter()
                    .sum::<u32>()
                    .max(go(&costs[len..], count - 1))
            })
            .min()
            .unwrap_or(u32::MAX)
    }
    go(costs, count)
}

#[test]
fn partition_is_the_optimum_and_covers_every_cost_in_order() {
    let cases: &[&[u32]] = &[
        &[5],
        &[1, 1, 1, 1],
        &[9, 1, 1, 1, 1, 1, 1, 1, 1, 1],
        &[1, 2, 3, 4, 5, 6, 7, 8, 9],
        &[0, 0, 7, 0, 3, 0],
        &[40, 3, 3, 3, 30, 2, 2, 2, 2, 50, 1],
    ];
    for &costs in cases {
        for count in 1..=costs.len() {
            let runs = partition(costs, count);
            assert_eq!(runs.len(), count, "{costs:?} in {count}");
            assert_eq!(runs[0].start, 0);
            assert_eq!(runs[count - 1].end, costs.len());
            assert!(runs.iter().all(|run| !run.is_empty()));
            assert!(runs.windows(2).all(|pair| pair[0].end == pair[1].start));
            let costliest = runs
                .iter()
                .map(|run| costs[run.clone()].iter().sum::<u32>())
                .max();
            assert_eq!(
                costliest,
                Some(brute_force(costs, count)),
                "{costs:?} in {count}"
            );
        }
    }
}

#[test]
fn sources_split_into_even_runs() {
    let src = Path::new("/engine/src");
    let mut sources: Vec<PathBuf> = COSTS.iter().map(|(path, _)| src.join(path)).collect();
    sources.push(src.join("new/unlisted.cpp"));
    sources.sort();
    assert_eq!(split(&sources, src, 1), vec![&sources[..]]);
    let total: u32 = sources.iter().map(|source| cost(source, src)).sum();
    for count in 2..=MAX_UNITS {
        let runs = split(&sources, src, count);
        assert_eq!(runs.concat(), sources, "{count} units");
        let heaviest = runs
            .iter()
            .map(|run| run.iter().map(|source| cost(source, src)).sum::<u32>())
            .max()
            .unwrap_or(0);
        // Within a tenth of an even share: no source costs more than that.
        let share = total / u32::try_from(count).expect("count");
        assert!(
            heaviest * 10 <= share * 11,
            "{count} units: {heaviest} against {share}"
        );
    }
    // Fewer sources than units, and none.
    let two = [src.join("a.cpp"), src.join("b.cpp")];
    assert_eq!(split(&two, src, 5).len(), 2);
    assert_eq!(split(&two, src, 0).len(), 1);
    let none: [PathBuf; 0] = [];
    assert!(split(&none, src, 3).is_empty());
}
