//! The bridge's copies of the engine's tables agree with the C++ text they
//! mirror: the C ABI's constants, the punctuation characters and the
//! identifiers that have no raw form.

use super::abi::{
    CW_ALONE, CW_BRACE, CW_BRACKET, CW_GROUP, CW_IDENT, CW_INTERNAL, CW_JOINT, CW_LITERAL, CW_NONE,
    CW_OK, CW_PARENTHESIS, CW_PUNCT, CW_REFUSED, CW_SPAN_CALL_SITE_AT,
};
use super::{NOT_RAW, PUNCT_BY_CODE};

const ENGINE_H: &str = include_str!("../include/causeway/engine.h");
const TOKEN_H: &str = include_str!("../src/token/token.h");
const KEYWORD_DEF: &str = include_str!("../src/token/keyword.def");

/// A constant of the header: decimal or `0x` hexadecimal, perhaps with a
/// `u` suffix.
fn header_value(text: &str) -> Option<i64> {
    let digits = text.trim_end_matches('u');
    match digits.strip_prefix("0x") {
        Some(hex) => i64::from_str_radix(hex, 16).ok(),
        None => digits.parse().ok(),
    }
}

/// Every `CW_NAME = N` enumerator and `#define CW_NAME Nu` of the header.
fn header_constants() -> Vec<(String, i64)> {
    let words: Vec<&str> = ENGINE_H
        .split(|c: char| c.is_whitespace() || ",{}();".contains(c))
        .filter(|word| !word.is_empty())
        .collect();
    let mut found: Vec<(String, i64)> = words
        .windows(3)
        .filter_map(|window| match window {
            [name, "=", value] | ["#define", name, value] if name.starts_with("CW_") => {
                Some(((*name).to_owned(), header_value(value)?))
            }
            _ => None,
        })
        .collect();
    found.sort();
    found
}

#[test]
fn abi_constants_match_the_header() {
    let mut mirrored: Vec<(String, i64)> = [
        ("CW_GROUP", i64::from(CW_GROUP)),
        ("CW_IDENT", i64::from(CW_IDENT)),
        ("CW_PUNCT", i64::from(CW_PUNCT)),
        ("CW_LITERAL", i64::from(CW_LITERAL)),
        ("CW_PARENTHESIS", i64::from(CW_PARENTHESIS)),
        ("CW_BRACE", i64::from(CW_BRACE)),
        ("CW_BRACKET", i64::from(CW_BRACKET)),
        ("CW_NONE", i64::from(CW_NONE)),
        ("CW_ALONE", i64::from(CW_ALONE)),
        ("CW_JOINT", i64::from(CW_JOINT)),
        ("CW_OK", i64::from(CW_OK)),
        ("CW_REFUSED", i64::from(CW_REFUSED)),
        ("CW_INTERNAL", i64::from(CW_INTERNAL)),
        ("CW_SPAN_CALL_SITE_AT", i64::from(CW_SPAN_CALL_SITE_AT)),
    ]
    .into_iter()
    .map(|(name, value)| (name.to_owned(), value))
    .collect();
    mirrored.sort();
    assert_eq!(header_constants(), mirrored);
}

/// The string literals that initialise `name` in token.h: one, or a
/// braced list.
fn token_h_literals(name: &str) -> Vec<String> {
    let declared = TOKEN_H
        .find(&format!(" {name}"))
        .expect("the constant in token.h");
    let init = TOKEN_H[declared..]
        .split_once("= ")
        .expect("its initialiser")
        .1;
    let init = if init.starts_with('{') {
        &init[..init.find('}').expect("the list's end")]
    } else {
        let close = 1 + init[1..].find('"').expect("the literal's end");
        &init[..=close]
    };
    init.split('"')
        .skip(1)
        .step_by(2)
        .map(str::to_owned)
        .collect()
}

#[test]
fn punct_chars_match_the_token_model() {
    let chars = token_h_literals("kPunctChars");
    assert_eq!(chars.len(), 1);
    let engine: Vec<char> = chars[0].chars().collect();
    assert!(engine.iter().all(char::is_ascii));
    for (code, &ch) in (0u8..).zip(&PUNCT_BY_CODE) {
        let expected = if engine.contains(&char::from(code)) {
            char::from(code)
        } else {
            '\0'
        };
        assert_eq!(ch, expected, "code {code}");
    }
}

/// The spellings of keyword.def's path-segment keywords: the rows
/// `KEYWORD(Name, "spelling", reserved, path_segment, expr_start)` whose
/// fourth column is `true`.
fn path_segment_keywords() -> Vec<String> {
    KEYWORD_DEF
        .lines()
        .filter_map(|line| line.strip_prefix("KEYWORD(")?.strip_suffix(')'))
        .filter_map(|row| {
            let columns: Vec<&str> = row.split(", ").collect();
            (columns.get(3) == Some(&"true")).then(|| columns[1].trim_matches('"').to_owned())
        })
        .collect()
}

#[test]
fn identifiers_without_a_raw_form_match_the_token_model() {
    let mut engine = path_segment_keywords();
    engine.push("_".to_owned());
    engine.sort();
    let mut bridge: Vec<String> = NOT_RAW.iter().map(|&s| s.to_owned()).collect();
    bridge.sort();
    assert_eq!(engine, bridge);
}
