// A `#[backtrace]` field must hold a backtrace on every compiler, not only on
// one with the provide API: what is not one is an error at its type. A
// backtrace behind `Option` or a pointer is one, and `#[backtrace]` on the
// source field hands on the source's instead.
use std::backtrace::Backtrace;
use std::sync::Arc;

use causeway::Error;

#[derive(Error, Debug)]
#[error("note")]
pub struct Note {
    #[backtrace]
    note: String,
}

#[derive(Error, Debug)]
pub enum Variants {
    #[error("optional")]
    Optional(#[backtrace] Option<u8>),
    #[error("fine")]
    Fine {
        #[backtrace]
        shared: Arc<Backtrace>,
    },
    #[error("forwarded")]
    Forwarded {
        #[source]
        #[backtrace]
        source: Note,
    },
}

#[derive(Error, Debug)]
#[error("boxed")]
pub struct Boxed {
    #[backtrace]
    trace: Option<Box<Backtrace>>,
    #[source]
    cause: std::io::Error,
}
