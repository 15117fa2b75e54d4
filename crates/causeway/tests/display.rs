//! Display strings produced by the derive, from format strings that name
//! fields, use positions, format specs and extra arguments.

use std::fmt;
#[cfg(feature = "std")]
use std::path::PathBuf;

use causeway::Error;

fn show(err: &impl fmt::Display) -> String {
    err.to_string()
}

// `{path}` shows a `PathBuf` through `Path::display`, which needs std.
#[cfg(feature = "std")]
#[derive(Error, Debug)]
#[error("cannot open {path}: code {code:#x}")]
struct OpenError {
    path: PathBuf,
    code: u32,
}

#[derive(Error, Debug)]
#[error("{0} at {1:?}, again {0}")]
struct Tuple(String, u8);

#[derive(Error, Debug)]
#[error("value {value:>8}|{value:<8}|{value:.3}")]
struct Padded {
    value: f64,
}

#[derive(Error, Debug)]
#[error("width {0:w$} and precision {1:.p$}", w = 6, p = 2)]
struct WidthPrecision(u32, f64);

const LIMIT: usize = 64;
const GRÖSSE: usize = LIMIT;

#[derive(Error, Debug)]
#[error("too long: {len} > {LIMIT}")]
struct TooLong {
    len: usize,
}

#[derive(Error, Debug)]
#[error("bad {r#type}")]
struct RawField {
    r#type: &'static str,
}

#[derive(Error, Debug)]
#[error("{été}: größe {größe}, {}, at most {GRÖSSE}", self.größe)]
struct NonAsciiField {
    größe: u32,
    été: bool,
}

#[derive(Error, Debug)]
#[error("{} items, first {}", .0.len(), .0[0])]
struct DotShorthand(Vec<u8>);

#[derive(Error, Debug)]
#[error("{code} {detail}", detail = self.describe())]
struct UserNamed {
    code: u16,
}

impl UserNamed {
    fn describe(&self) -> &'static str {
        if self.code == 404 {
            "not found"
        } else {
            "other"
        }
    }
}

#[derive(Error, Debug)]
#[error("{{literal braces}} and {x}")]
struct Braces {
    x: i8,
}

#[derive(Error, Debug)]
#[error("plain text, 100%")]
struct Plain;

#[derive(Error, Debug)]
#[error("code {}: {name}", code)]
struct Positional {
    code: i32,
    name: String,
}

#[derive(Error, Debug)]
#[error("{value:?} / {value:e} / {value}")]
struct Traits {
    value: f32,
}

#[derive(Error, Debug)]
enum Http {
    #[error("not found: {0}")]
    NotFound(String),
    #[error("status {status} for {url}")]
    Status { status: u16, url: String },
    #[error("timed out")]
    Timeout,
}

#[derive(Error, Debug)]
#[error("enum-level: {0:?}")]
enum EnumLevel {
    Byte(u8),
    Text(&'static str),
    #[error("own message")]
    Own,
}

#[test]
fn field_names_and_positions_in_format_strings() {
    let cases: Vec<(String, &str)> = vec![
        (show(&Tuple("a".into(), 7)), "a at 7, again a"),
        (
            show(&Padded { value: 1.5 }),
            "value      1.5|1.5     |1.500",
        ),
        (
            show(&WidthPrecision(42, 1.23456)),
            "width     42 and precision 1.23",
        ),
        (show(&TooLong { len: 70 }), "too long: 70 > 64"),
        (show(&RawField { r#type: "u8" }), "bad u8"),
        (
            show(&NonAsciiField {
                größe: 3,
                été: true,
            }),
            "true: größe 3, 3, at most 64",
        ),
        (show(&DotShorthand(vec![9, 8])), "2 items, first 9"),
        (show(&UserNamed { code: 404 }), "404 not found"),
        (show(&Braces { x: -1 }), "{literal braces} and -1"),
        (show(&Plain), "plain text, 100%"),
        (
            show(&Positional {
                code: 3,
                name: "n".into(),
            }),
            "code 3: n",
        ),
        (show(&Traits { value: 1500.0 }), "1500.0 / 1.5e3 / 1500"),
    ];
    for (actual, expected) in cases {
        assert_eq!(actual, expected);
    }
}

#[cfg(feature = "std")]
#[test]
fn path_fields_display_through_path_display() {
    assert_eq!(
        show(&OpenError {
            path: PathBuf::from("/etc/x"),
            code: 255
        }),
        "cannot open /etc/x: code 0xff"
    );
}

#[test]
fn enum_variants_and_inherited_format_strings() {
    assert_eq!(show(&Http::NotFound("/x".into())), "not found: /x");
    assert_eq!(
        show(&Http::Status {
            status: 500,
            url: "u".into()
        }),
        "status 500 for u"
    );
    assert_eq!(show(&Http::Timeout), "timed out");
    assert_eq!(show(&EnumLevel::Byte(1)), "enum-level: 1");
    assert_eq!(show(&EnumLevel::Text("t")), "enum-level: \"t\"");
    assert_eq!(show(&EnumLevel::Own), "own message");
}
