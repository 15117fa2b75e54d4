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
