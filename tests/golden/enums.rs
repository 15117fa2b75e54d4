#[derive(Error, Debug)]
enum Never {}

#[derive(Error, Debug)]
enum UserDisplay {
    A(#[source] io::Error),
}

#[derive(Error, Debug)]
enum E {
    #[error("io")]
    Io(#[from] io::Error),
    #[error("other")]
    Other,
}

#[derive(Error, Debug)]
enum Provide {
    #[error("a")]
    A {
        #[source]
        src: Inner,
        trace: Backtrace,
    },
    #[error("b")]
    B {
        #[source]
        #[backtrace]
        src: Inner,
    },
    #[error("c")]
    C {
        #[backtrace]
        bt: Backtrace,
        #[source]
        src: Inner,
    },
    #[error("d")]
    D(#[source] Inner),
    #[error("opt")]
    Opt {
        #[source]
        cause: Option<Inner>,
        #[backtrace]
        bt: Option<Backtrace>,
    },
    #[error("source is a backtrace by type")]
    SourceIsBacktrace {
        #[source]
        bt: std::backtrace::Backtrace,
    },
}

#[derive(Error, Debug)]
enum Generic<T> {
    #[error(transparent)]
    A(T),
    #[error("b")]
    B(#[source] T),
}

#[derive(Error, Debug)]
enum Traits<T>
where
    T: Clone,
{
    #[error("{0:?} {0}")]
    A(T),
    #[error("{}", 1)]
    B(T),
    #[error("{0}")]
    C(T),
    #[error("wrap")]
    Wrap(#[from] Option<Inner>),
}

#[derive(Error, Debug)]
#[error(transparent)]
enum AllTransparent {
    A(io::Error),
    B { inner: fmt::Error },
}

#[derive(Error, Debug)]
#[error("enum-level {0}")]
enum Inherited {
    A(u8),
    B(String),
    #[error("own {0}")]
    C(u8),
}

#[derive(Error, Debug)]
enum Lifetimes<'a> {
    #[error("x {0}")]
    X(&'a str),
}
