//! Errors with backtrace fields in every form the derive gives `provide`
//! for, in a crate with no feature gate. It must build warning-free on
//! stable, on nightly (where the derive's `provide` methods are compiled)
//! and on nightly with `-Zallow-features=` (where they are left out).
//! `causeway-provide-user` checks what the errors hand out.

#![deny(warnings)]

use std::backtrace::Backtrace;
use std::io;

use causeway::Error;

/// A backtrace of its own, captured by the `From` conversion.
#[derive(Error, Debug)]
#[error("cannot read the config")]
pub struct ReadError {
    #[from]
    pub source: io::Error,
    pub backtrace: Backtrace,
}

/// A source with a backtrace inside, to which the request is forwarded.
#[derive(Error, Debug)]
#[error("cannot load the config")]
pub struct LoadError {
    #[source]
    #[backtrace]
    pub read: ReadError,
}

/// Every variant form of an enum.
#[derive(Error, Debug)]
pub enum AppError {
    /// `#[from]` beside a backtrace that the conversion captures.
    #[error("i/o failed")]
    Io {
        #[from]
        source: io::Error,
        backtrace: Backtrace,
    },
    /// A source with a backtrace inside.
    #[error("loading failed")]
    Load(
        #[source]
        #[backtrace]
        LoadError,
    ),
    /// A backtrace that may be absent.
    #[error("no trace")]
    Untraced(#[backtrace] Option<Backtrace>),
    /// Forwarding to an error with a backtrace.
    #[error(transparent)]
    Read(ReadError),
}

/// Transparent over an enum with backtraces.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque(#[from] pub AppError);
