//! Error types declared by `macro_rules!` reach the derive with invisible
//! groups around `vis`, `ty`, `literal`, `meta` and `expr` fragments; they
//! must behave exactly like the same types written by hand.

use std::error::Error as _;
use std::io;

use causeway::Error;

macro_rules! error_struct {
    ($(#[$m:meta])* $vis:vis struct $name:ident { $field:ident: $ty:ty } => $msg:literal, $arg:expr) => {
        $(#[$m])*
        #[derive(Error, Debug)]
        #[error($msg, $arg)]
        $vis struct $name {
            #[source]
            $field: $ty,
        }
    };
}

error_struct! {
    /// Documented.
    pub struct ReadFailed { inner: io::Error } => "read failed ({})", 7
}

macro_rules! error_enum {
    ($vis:vis enum $name:ident { $($variant:ident($ty:ty) => $msg:literal),* $(,)? }) => {
        #[derive(Error, Debug)]
        $vis enum $name {
            $(
                #[error($msg)]
                $variant(#[from] $ty),
            )*
        }
    };
}

error_enum! {
    enum Converted {
        Io(io::Error) => "io: {0}",
        Fmt(std::fmt::Error) => "fmt",
    }
}

macro_rules! transparent {
    ($name:ident, $ty:ty) => {
        #[derive(Error, Debug)]
        #[error(transparent)]
        struct $name($ty);
    };
}

transparent!(Wrapper, ReadFailed);

macro_rules! generic_field {
    ($name:ident<$t:ident>, $ty:ty) => {
        #[derive(Error, Debug)]
        #[error("value {0}")]
        struct $name<$t>($ty);
    };
}

generic_field!(Generic<T>, T);

// A display attribute can itself arrive as a `meta` fragment, here on a
// restricted `vis`. (The generated `source` code takes the spans of the
// `source`, `from` and `transparent` keywords, so those stay in the macro's
// own text.)
macro_rules! with_attributes {
    ($(#[$m:meta])* $vis:vis struct $name:ident($ty:ty);) => {
        #[derive(Error, Debug)]
        $(#[$m])*
        $vis struct $name(#[source] $ty);
    };
}

with_attributes! {
    /// Documented.
    #[error("wrapped {}: {0}", 40 + 2)]
    pub(crate) struct Wrapped(io::Error);
}

macro_rules! with_variant_attributes {
    ($name:ident { $($(#[$m:meta])* $variant:ident($ty:ty),)* }) => {
        #[derive(Error, Debug)]
        enum $name {
            $($(#[$m])* $variant(#[from] $ty),)*
        }
    };
}

with_variant_attributes! {
    Variants {
        #[error("io: {0}")]
        Io(io::Error),
        #[error("inner: {0:?}")]
        Inner(Wrapped),
    }
}

#[test]
fn macro_generated_items_behave_like_hand_written_ones() {
    let err = ReadFailed { inner: io::Error::other("disk") };
    assert_eq!(err.to_string(), "read failed (7)");
    assert_eq!(err.source().unwrap().to_string(), "disk");
    let converted = Converted::from(io::Error::other("x"));
    assert_eq!(converted.to_string(), "io: x");
    assert_eq!(Converted::from(std::fmt::Error).to_string(), "fmt");
    let wrapper = Wrapper(err);
    assert_eq!(wrapper.to_string(), "read failed (7)");
    assert_eq!(wrapper.source().unwrap().to_string(), "disk");
    assert_eq!(Generic(5).to_string(), "value 5");
}

#[test]
fn display_attributes_from_meta_fragments() {
    let wrapped = Wrapped(io::Error::other("disk"));
    assert_eq!(wrapped.to_string(), "wrapped 42: disk");
    assert_eq!(wrapped.source().unwrap().to_string(), "disk");
    let io = Variants::from(io::Error::other("x"));
    assert_eq!(io.to_string(), "io: x");
    assert_eq!(io.source().unwrap().to_string(), "x");
    let inner = Variants::from(Wrapped(io::Error::other("y")));
    assert!(inner.to_string().starts_with("inner: Wrapped(Custom"));
    assert_eq!(inner.source().unwrap().to_string(), "wrapped 42: y");
}
