//! `source()` chains, `From` conversions and transparent forwarding.

use std::error::Error as _;
use std::io;

use causeway::Error;

fn chain(err: &(dyn std::error::Error + 'static)) -> Vec<String> {
    let mut out = vec![err.to_string()];
    let mut next = err.source();
    while let Some(err) = next {
        out.push(err.to_string());
        next = err.source();
    }
    out
}

#[derive(Error, Debug)]
#[error("leaf")]
struct Leaf;

#[derive(Error, Debug)]
#[error("named source field")]
struct NamedSource {
    source: Leaf,
}

#[derive(Error, Debug)]
#[error("attribute source")]
struct AttrSource {
    #[source]
    cause: Leaf,
    source: u8,
}

#[derive(Error, Debug)]
#[error("optional source")]
struct OptionalSource {
    #[source]
    cause: Option<Leaf>,
}

#[derive(Error, Debug)]
#[error("boxed: {0}")]
struct Boxed(#[source] Box<dyn std::error::Error + Send + Sync>);

#[derive(Error, Debug)]
#[error("no source {0}")]
struct NoSource(io::ErrorKind);

#[derive(Error, Debug)]
#[error(transparent)]
struct Transparent(#[from] io::Error);

#[derive(Error, Debug)]
#[error(transparent)]
struct TransparentNamed {
    inner: NamedSource,
}

#[derive(Error, Debug)]
enum AppError {
    #[error("io failed")]
    Io(#[from] io::Error),
    #[error("parse failed at {line}")]
    Parse {
        line: usize,
        #[source]
        cause: std::num::ParseIntError,
    },
    #[error(transparent)]
    Other(#[from] NamedSource),
    #[error("maybe")]
    Maybe(#[from] Option<Leaf>),
    #[error("none")]
    Plain,
}

fn read(fail: bool) -> Result<(), AppError> {
    if fail {
        Err(io::Error::new(io::ErrorKind::NotFound, "gone"))?;
    }
    Ok(())
}

#[test]
fn struct_sources() {
    assert_eq!(
        chain(&NamedSource { source: Leaf }),
        ["named source field", "leaf"]
    );
    assert_eq!(
        chain(&AttrSource {
            cause: Leaf,
            source: 0
        }),
        ["attribute source", "leaf"]
    );
    assert_eq!(
        chain(&OptionalSource { cause: Some(Leaf) }),
        ["optional source", "leaf"]
    );
    assert_eq!(chain(&OptionalSource { cause: None }), ["optional source"]);
    assert_eq!(
        chain(&NoSource(io::ErrorKind::Other)),
        ["no source other error"]
    );
    let boxed = Boxed(Box::new(Leaf));
    assert_eq!(chain(&boxed), ["boxed: leaf", "leaf"]);
    assert!(boxed.source().unwrap().is::<Leaf>());
}

#[test]
fn transparent_forwards_display_and_source() {
    let inner = io::Error::other(Leaf);
    let err = Transparent::from(inner);
    assert_eq!(err.to_string(), "leaf");
    // io::Error forwards its own source to the wrapped error's source.
    assert_eq!(chain(&err), ["leaf"]);
    let named = TransparentNamed {
        inner: NamedSource { source: Leaf },
    };
    assert_eq!(chain(&named), ["named source field", "leaf"]);
}

#[test]
fn enum_sources_and_conversions() {
    let err = read(true).unwrap_err();
    assert!(matches!(err, AppError::Io(_)));
    assert_eq!(chain(&err), ["io failed", "gone"]);
    let parse = AppError::Parse {
        line: 3,
        cause: "x".parse::<u8>().unwrap_err(),
    };
    assert_eq!(
        chain(&parse),
        ["parse failed at 3", "invalid digit found in string"]
    );
    let other = AppError::from(NamedSource { source: Leaf });
    assert_eq!(chain(&other), ["named source field", "leaf"]);
    assert_eq!(chain(&AppError::from(Leaf)), ["maybe", "leaf"]);
    assert!(AppError::Plain.source().is_none());
    assert!(read(false).is_ok());
}
