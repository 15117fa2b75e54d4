// Every message the derive gives, each from its own item.

#[derive(Error, Debug)]
#[error()]
pub struct EmptyArgs;

#[derive(Error, Debug)]
#[error]
pub struct Bare;

#[derive(Error, Debug)]
#[error = "x"]
pub struct NameValue;

#[derive(Error, Debug)]
#[error(42)]
pub struct NotAString;

#[derive(Error, Debug)]
#[error(transparent, extra)]
pub struct TrailingToken(std::io::Error);

#[derive(Error, Debug)]
#[error("a")]
#[error("b")]
pub struct TwoDisplays;

#[derive(Error, Debug)]
#[error("x")]
pub struct DuplicateSource {
    #[source]
    #[source]
    inner: std::io::Error,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct SourceWithArgs {
    #[source(inner)]
    inner: std::io::Error,
}

#[derive(Error, Debug)]
#[error("{}", .0u8)]
pub struct SuffixedIndex(u8);

#[derive(Error, Debug)]
#[error("{}", .99999999999)]
pub struct HugeIndex(u8);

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
