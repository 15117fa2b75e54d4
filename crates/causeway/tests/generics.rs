//! Generic errors compile without user-written bounds, and get exactly the
//! bounds their format strings and sources need.

use std::error::Error as _;
use std::fmt;

use causeway::Error;

#[derive(Error, Debug)]
#[error("wrapped: {inner}")]
struct Wrapped<T> {
    inner: T,
}

#[derive(Error, Debug)]
#[error("debugged: {0:?}")]
struct Debugged<T>(T);

#[derive(Error, Debug)]
#[error("read failed")]
struct ReadError<E> {
    #[source]
    inner: E,
}

#[derive(Error, Debug)]
#[error(transparent)]
struct Wrap<T>(T);

#[derive(Error, Debug)]
enum Either<L, R> {
    #[error("left {0}")]
    Left(L),
    #[error(transparent)]
    Right(R),
}

#[derive(Error, Debug)]
#[error("borrowed {text}")]
struct Borrowed<'a> {
    text: &'a str,
}

#[derive(Error, Debug)]
#[error("array of {N}")]
struct ConstSized<const N: usize> {
    data: [u8; N],
}

#[derive(Error, Debug)]
#[error("with clause {0}")]
struct WithWhere<T>(T)
where
    T: Clone;

#[derive(Error, Debug)]
enum Empty {}

#[derive(Error, Debug)]
#[error("inner")]
struct Inner;

/// Debug but not Display: fine for `{0:?}`.
#[derive(Debug)]
struct OnlyDebug;

/// Display but not Debug: fine for `{inner}` (the error impl needs `Self: Debug`,
/// which `derive(Debug)` gives only with `T: Debug`, so it is used as Display only).
struct OnlyDisplay;

impl fmt::Display for OnlyDisplay {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("shown")
    }
}

fn display_only<T: fmt::Display>(value: T) -> String {
    value.to_string()
}

#[test]
fn generic_structs_and_enums() {
    assert_eq!(Wrapped { inner: 5 }.to_string(), "wrapped: 5");
    assert_eq!(
        display_only(Wrapped { inner: OnlyDisplay }),
        "wrapped: shown"
    );
    assert_eq!(Debugged(OnlyDebug).to_string(), "debugged: OnlyDebug");
    let read = ReadError { inner: Inner };
    assert_eq!(read.source().unwrap().to_string(), "inner");
    let wrap = Wrap(ReadError { inner: Inner });
    assert_eq!(wrap.to_string(), "read failed");
    assert_eq!(wrap.source().unwrap().to_string(), "inner");
    let left: Either<u8, Inner> = Either::Left(1);
    assert_eq!(left.to_string(), "left 1");
    let right: Either<u8, Inner> = Either::Right(Inner);
    assert_eq!(right.to_string(), "inner");
    assert_eq!(Borrowed { text: "t" }.to_string(), "borrowed t");
    assert_eq!(ConstSized { data: [0; 3] }.to_string(), "array of 3");
    assert_eq!(WithWhere(7).to_string(), "with clause 7");
}

fn assert_error<E: std::error::Error>() {}

#[test]
fn error_impls_exist_for_every_form() {
    assert_error::<Wrapped<u8>>();
    assert_error::<Either<u8, Inner>>();
    assert_error::<Borrowed<'static>>();
    assert_error::<ConstSized<4>>();
    assert_error::<Empty>();
    let _ = |e: &Empty| -> String { e.to_string() };
}
