//! Backtrace fields on stable: `From` captures them, and the types work as
//! errors without the nightly provide API.

use std::backtrace::Backtrace;
use std::error::Error as _;
use std::io;

use causeway::Error;

#[derive(Error, Debug)]
#[error("with backtrace")]
struct WithBacktrace {
    #[from]
    source: io::Error,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("optional backtrace")]
struct OptionalBacktrace {
    #[from]
    source: io::Error,
    #[backtrace]
    trace: Option<Backtrace>,
}

#[derive(Error, Debug)]
enum Variants {
    #[error("io")]
    Io {
        #[from]
        source: io::Error,
        backtrace: Backtrace,
    },
    #[error("fmt")]
    Fmt(#[from] std::fmt::Error, #[backtrace] Option<Backtrace>),
}

fn fail() -> io::Error {
    io::Error::other("low")
}

#[test]
fn from_captures_a_backtrace() {
    let err = WithBacktrace::from(fail());
    assert_eq!(err.source().unwrap().to_string(), "low");
    let _: &Backtrace = &err.backtrace;
    let optional = OptionalBacktrace::from(fail());
    assert!(optional.trace.is_some());
    match Variants::from(fail()) {
        Variants::Io { backtrace, .. } => drop(backtrace),
        Variants::Fmt(..) => panic!("wrong variant"),
    }
    match Variants::from(std::fmt::Error) {
        Variants::Fmt(_, trace) => assert!(trace.is_some()),
        Variants::Io { .. } => panic!("wrong variant"),
    }
}
