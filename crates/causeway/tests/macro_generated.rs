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

// Every attribute can arrive as a `meta` fragment, here on a restricted `vis`.
macro_rules! with_attributes {
    ($(#[$m:meta])* $vis:vis struct $name:ident($(#[$f:meta])* $ty:ty);) => {
        #[derive(Error, Debug)]
        $(#[$m])*
        $vis struct $name($(#[$f])* $ty);
    };
}

with_attributes! {
    /// Documented.
    #[error("wrapped {}: {0}", 40 + 2)]
    pub(crate) struct Wrapped(#[source] io::Error);
}

macro_rules! with_variant_attributes {
    ($name:ident { $($(#[$m:meta])* $variant:ident($(#[$f:meta])* $ty:ty),)* }) => {
        #[derive(Error, Debug)]
        enum $name {
            $($(#[$m])* $variant($(#[$f])* $ty),)*
        }
    };
}

with_variant_attributes! {
    Variants {
        #[error("io: {0}")]
        Io(#[from] io::Error),
        #[error("inner: {0:?}")]
        Inner(#[from] Wrapped),
    }
}

#[derive(Error, Debug)]
#[error("leaf")]
pub struct Leaf;

#[derive(Error, Debug)]
#[error("cause")]
pub struct Cause(#[source] Leaf);

/// What an error displays, then what its source displays.
fn shown(err: &dyn std::error::Error) -> Vec<String> {
    let mut out = vec![err.to_string()];
    out.extend(err.source().map(ToString::to_string));
    out
}

// Structs, tuple structs and variants whose `transparent`, `#[source]`,
// `#[from]` and `#[backtrace]` are tokens of the caller, in the place of
// each `{...}`. The keywords then resolve in the caller's context, while
// the generated `self` and bindings must stay those of the generated
// methods; `check` asserts what the same items written by hand do.
macro_rules! keyword_items {
    ({$($transparent:tt)*} {$($source:tt)*} {$($from:tt)*} {$($backtrace:tt)*}) => {
        use std::backtrace::Backtrace;

        use causeway::Error;

        use super::{shown, Cause, Leaf};

        #[derive(Error, Debug)]
        $($transparent)*
        pub struct Transparent {
            inner: Cause,
        }

        #[derive(Error, Debug)]
        $($transparent)*
        pub struct TransparentTuple(Cause);

        #[derive(Error, Debug)]
        #[error("named")]
        pub struct Named {
            $($source)*
            inner: Leaf,
        }

        #[derive(Error, Debug)]
        #[error("tuple: {0}")]
        pub struct Tuple($($from)* Leaf, $($backtrace)* Backtrace);

        #[derive(Error, Debug)]
        pub enum Variants {
            $($transparent)*
            Transparent(Cause),
            $($transparent)*
            TransparentNamed { inner: Cause },
            #[error("named")]
            Named { $($source)* inner: Leaf },
            #[error("tuple: {0}")]
            Tuple($($from)* Leaf, $($backtrace)* Backtrace),
        }

        pub fn check() {
            let cause = ["cause", "leaf"];
            assert_eq!(shown(&Transparent { inner: Cause(Leaf) }), cause);
            assert_eq!(shown(&TransparentTuple(Cause(Leaf))), cause);
            assert_eq!(shown(&Named { inner: Leaf }), ["named", "leaf"]);
            assert_eq!(shown(&Tuple::from(Leaf)), ["tuple: leaf", "leaf"]);
            assert_eq!(shown(&Variants::Transparent(Cause(Leaf))), cause);
            assert_eq!(shown(&Variants::TransparentNamed { inner: Cause(Leaf) }), cause);
            assert_eq!(shown(&Variants::Named { inner: Leaf }), ["named", "leaf"]);
            assert_eq!(shown(&Variants::from(Leaf)), ["tuple: leaf", "leaf"]);
        }
    };
}

/// Each keyword as a `tt` fragment in the attribute the macro writes.
macro_rules! keywords_as_tt {
    ($transparent:tt $source:tt $from:tt $backtrace:tt) => {
        keyword_items!({#[error($transparent)]} {#[$source]} {#[$from]} {#[$backtrace]});
    };
}

/// Each attribute as one `meta` fragment.
macro_rules! attributes_as_meta {
    (#[$transparent:meta] #[$source:meta] #[$from:meta] #[$backtrace:meta]) => {
        keyword_items!({#[$transparent]} {#[$source]} {#[$from]} {#[$backtrace]});
    };
}

/// Each place's attributes as repeated `meta` fragments.
macro_rules! attributes_as_repeated_meta {
    ($(#[$transparent:meta])*; $(#[$source:meta])*; $(#[$from:meta])*; $(#[$backtrace:meta])*) => {
        keyword_items!({$(#[$transparent])*} {$(#[$source])*} {$(#[$from])*} {$(#[$backtrace])*});
    };
}

mod as_tt {
    keywords_as_tt!(transparent source from backtrace);
}

mod as_meta {
    attributes_as_meta!(#[error(transparent)] #[source] #[from] #[backtrace]);
}

mod as_repeated_meta {
    attributes_as_repeated_meta!(
        /// Documented.
        #[error(transparent)];
        #[source]
        #[allow(dead_code)];
        #[from];
        /// The trace.
        #[backtrace]
    );
}

#[test]
fn macro_generated_items_behave_like_hand_written_ones() {
    let err = ReadFailed {
        inner: io::Error::other("disk"),
    };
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

#[test]
fn keywords_from_fragments_behave_like_hand_written_ones() {
    as_tt::check();
    as_meta::check();
    as_repeated_meta::check();
}
