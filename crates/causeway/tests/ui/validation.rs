// Attribute combinations the derive refuses, each at its own span.
use std::backtrace::Backtrace;
use std::io;

use causeway::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct TransparentTwoFields(io::Error, u8);

#[derive(Error, Debug)]
#[error(transparent)]
pub struct TransparentSource(#[source] io::Error);

#[derive(Error, Debug)]
#[error(transparent)]
#[error("both")]
pub struct TransparentAndDisplay(io::Error);

#[derive(Error, Debug)]
#[error("x")]
#[from]
pub struct FromOnStruct(io::Error);

#[derive(Error, Debug)]
pub enum MissingDisplay {
    #[error("a")]
    A,
    B,
}

#[derive(Error, Debug)]
#[error(transparent)]
pub enum TransparentVariantTwoFields {
    One(io::Error),
    Two(io::Error, u8),
}

#[derive(Error, Debug)]
#[error("x")]
pub struct FromNotSource {
    #[from]
    a: io::Error,
    #[source]
    b: io::Error,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct FromWithExtraField {
    #[from]
    source: io::Error,
    count: u32,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct FromIsBacktrace {
    #[from]
    #[backtrace]
    source: io::Error,
    bt: Backtrace,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct BorrowedSource<'a> {
    #[source]
    inner: &'a io::Error,
}

#[derive(Error, Debug)]
pub enum SameFromType {
    #[error("a")]
    A(#[from] io::Error),
    #[error("b")]
    B(#[from] io::Error),
}

#[derive(Error, Debug)]
#[error("x")]
pub struct DisplayOnField {
    #[error("field")]
    inner: u8,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct TransparentOnField {
    #[error(transparent)]
    inner: io::Error,
}
