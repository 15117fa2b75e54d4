// A source, `#[from]` or transparent field whose type is not an error is one
// error at that type, in words about the field; a type behind `Option` is
// the type inside it. (With the provide API, the source's provide is reached
// the same way, so a backtrace beside it adds no second error.)
use std::backtrace::Backtrace;

use causeway::Error;

#[derive(Error, Debug)]
#[error("cannot load")]
pub struct Marked {
    #[source]
    cause: String,
}

#[derive(Error, Debug)]
#[error("cannot load")]
pub struct Named {
    source: Option<u32>,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error(transparent)]
pub struct Transparent(&'static str);

#[derive(Error, Debug)]
pub enum Conversions {
    #[error("parse")]
    Parse(#[from] String),
    #[error(transparent)]
    Other(Box<str>),
}
