//! A tour of the errors that causeway derives: each one is printed with its
//! chain of sources.

use std::error::Error as _;
use std::io;

use causeway::Error;

/// A struct error whose message names a field and whose cause is another error.
#[derive(Error, Debug)]
#[error("cannot open {path}")]
pub struct OpenError {
    path: String,
    #[source]
    inner: io::Error,
}

/// An enum error: one message per variant.
#[derive(Error, Debug)]
pub enum ConfigError {
    #[error("missing key `{0}`")]
    Missing(String),
    #[error("invalid value {value:?} for `{key}`")]
    Invalid { key: String, value: String },
    #[error("cannot read the configuration")]
    Read(#[from] OpenError),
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

fn main() {
    let open = OpenError {
        path: "/etc/app.toml".to_owned(),
        inner: io::Error::new(io::ErrorKind::NotFound, "no such file"),
    };
    let errors = [
        ConfigError::Missing("listen".to_owned()),
        ConfigError::Invalid {
            key: "port".to_owned(),
            value: "eighty".to_owned(),
        },
        ConfigError::from(open),
    ];
    for error in &errors {
        report(error);
    }
    assert!(errors[2].source().is_some());
}
