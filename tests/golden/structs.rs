#[derive(Error, Debug)]
#[error("unit")]
struct Unit;

#[derive(Error, Debug)]
struct NoDisplay {
    source: io::Error,
}

#[derive(Error, Debug)]
#[error("cannot open {path}")]
struct OpenError {
    path: String,
    #[source]
    inner: io::Error,
}

#[derive(Error, Debug)]
#[error("read failed")]
struct ReadError<E> {
    #[source]
    inner: E,
    trace: Backtrace,
}

#[derive(Error, Debug)]
#[error("optional")]
struct Optional {
    #[from]
    source: Option<io::Error>,
}

#[derive(Error, Debug)]
#[error("both")]
struct SourceAndBacktrace {
    #[source]
    #[backtrace]
    inner: Inner,
}

#[derive(Error, Debug)]
#[error(transparent)]
struct Wrap<T>(T);

#[derive(Error, Debug)]
#[error("{a:?} {b}")]
struct SameType<T> {
    a: T,
    b: T,
}

#[derive(Error, Debug)]
#[error("lifetimes only {0}")]
struct Borrowed<'a, const N: usize>(&'a str);

#[derive(Error, Debug)]
#[error("from with backtrace")]
struct FromBacktrace(#[from] Option<Inner>, Backtrace);

#[derive(Error, Debug)]
#[error("generic from")]
struct GenericFrom<T>
where
    T: Clone,
{
    #[from]
    source: T,
}
