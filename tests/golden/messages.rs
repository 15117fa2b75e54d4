// Messages not covered by the compile-fail fixtures (linked here as
// attributes.rs and validation.rs), each from its own item.

#[derive(Error, Debug)]
pub union U {
    a: u8,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct DuplicateBacktrace {
    #[backtrace]
    #[backtrace]
    a: Backtrace,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct DuplicateFrom {
    #[from]
    #[from]
    a: io::Error,
}

#[derive(Error, Debug)]
#[error(transparent)]
#[error(transparent)]
pub struct DuplicateTransparent(io::Error);

#[derive(Error, Debug)]
#[error(b"x")]
pub struct ByteString;

#[derive(Error, Debug)]
#[error(transparent)]
pub enum TransparentVariantSource {
    A(#[source] io::Error),
}

#[derive(Error, Debug)]
#[source]
#[backtrace]
pub struct SourceOnStruct;

#[derive(Error, Debug)]
#[error("x")]
pub enum BacktraceOnVariant {
    #[backtrace]
    A,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct TwoSources {
    #[source]
    a: io::Error,
    #[source]
    b: io::Error,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct TwoFroms {
    #[from]
    a: io::Error,
    #[from]
    b: io::Error,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct TwoBacktraces {
    #[backtrace]
    a: Backtrace,
    #[backtrace]
    b: Backtrace,
}

#[derive(Error, Debug)]
#[error(transparent)]
#[error("x")]
pub struct FirstErrorWins {
    #[source]
    #[source]
    a: io::Error,
}
