//! Generated code is warning-free: this file uses every form of the derive
//! under `deny(warnings)` and clippy's pedantic lints (`cargo clippy --all-targets`).
#![deny(warnings)]
#![deny(clippy::all, clippy::pedantic)]
#![allow(dead_code)]

use std::backtrace::Backtrace;
use std::io;

use causeway::Error;

#[derive(Error, Debug)]
#[error("unit")]
pub struct Unit;

#[derive(Error, Debug)]
#[error("{_private} and {r#type}")]
pub struct Underscored {
    _private: u8,
    r#type: u8,
}

#[derive(Error, Debug)]
#[error("deprecated field {old}")]
pub struct DeprecatedField {
    #[deprecated]
    old: u8,
}

#[derive(Error, Debug)]
pub enum Everything<T: std::fmt::Debug + std::fmt::Display + 'static> {
    #[error("io {0}")]
    Io(#[from] io::Error),
    #[error("generic {value:?}")]
    Generic { value: T },
    #[deprecated]
    #[error("deprecated variant")]
    Deprecated,
    #[error("with backtrace")]
    WithBacktrace {
        #[from]
        source: std::fmt::Error,
        backtrace: Backtrace,
    },
    #[error(transparent)]
    Transparent(Box<dyn std::error::Error + Send + Sync>),
    #[error("source {}", .source)]
    Source {
        #[source]
        source: Unit,
    },
    #[error("tuple {0} {1}")]
    Tuple(u8, u16),
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque(#[from] Everything<u8>);

#[derive(Error, Debug)]
pub enum NoDisplay {
    A(#[source] Unit),
}

impl std::fmt::Display for NoDisplay {
    fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
        f.write_str("no display")
    }
}

#[derive(Error, Debug)]
pub enum Never {}

#[test]
fn builds_clean() {
    assert_eq!(Unit.to_string(), "unit");
    assert_eq!(
        Underscored { _private: 1, r#type: 2 }.to_string(),
        "1 and 2"
    );
}
