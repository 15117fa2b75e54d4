//! A tour of the errors that causeway derives: each one is printed with its
//! chain of sources.

use std::backtrace::Backtrace;
use std::fmt::Debug;
use std::io;
use std::path::PathBuf;

use causeway::Error;

/// A struct error whose message names a field and whose cause is another error.
#[derive(Error, Debug)]
#[error("cannot open {path}")]
pub struct OpenError {
    path: PathBuf,
    #[source]
    inner: io::Error,
}

/// An enum error: one message per variant, conversions from its causes.
#[derive(Error, Debug)]
pub enum ConfigError {
    #[error("missing key `{0}`")]
    Missing(String),
    #[error("invalid value {value:?} for `{key}` (expected {})", .expected.join(" or "))]
    Invalid {
        key: String,
        value: String,
        expected: Vec<&'static str>,
    },
    #[error("cannot read the configuration")]
    Read(#[from] OpenError),
    #[error("port {port:#06x} is reserved")]
    Reserved { port: u16 },
    #[error(transparent)]
    Io(#[from] io::Error),
}

/// A generic error: the derive adds the bounds its source needs. The cause
/// is returned by `source()` and so left out of the message, or a report
/// would print it twice.
#[derive(Error, Debug)]
#[error("step {step} failed")]
pub struct StepError<E: Debug> {
    step: usize,
    #[source]
    cause: E,
}

/// A conversion that captures a backtrace where the error is made.
#[derive(Error, Debug)]
#[error("parse failed")]
pub struct ParseError {
    #[from]
    source: std::num::ParseIntError,
    backtrace: Backtrace,
}

/// Prints an error, then each of its sources on its own line.
fn report(error: &dyn std::error::Error) {
    println!("error: {error}");
    let mut source = error.source();
    while let Some(cause) = source {
        println!("  caused by: {cause}");
        source = cause.source();
    }
}

fn read_port(text: &str) -> Result<u16, ParseError> {
    Ok(text.parse::<u16>()?)
}

fn flush() -> Result<(), ConfigError> {
    Err(io::Error::new(io::ErrorKind::WriteZero, "disk full"))?;
    Ok(())
}

fn main() {
    let open = OpenError {
        path: PathBuf::from("/etc/app.toml"),
        inner: io::Error::new(io::ErrorKind::NotFound, "no such file"),
    };
    let errors = [
        ConfigError::Missing("listen".to_owned()),
        ConfigError::Invalid {
            key: "port".to_owned(),
            value: "eighty".to_owned(),
            expected: vec!["a number", "`auto`"],
        },
        ConfigError::from(open),
        ConfigError::Reserved { port: 80 },
        flush().unwrap_err(),
    ];
    for error in &errors {
        report(error);
    }
    report(&StepError {
        step: 3,
        cause: read_port("eighty").unwrap_err(),
    });
}
