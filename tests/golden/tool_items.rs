// Items the tool finds: at the top level, inside modules and function
// bodies, with a visibility, with `Error` among other derives or as a path.
// Other attributes and doc comments stay; items that do not derive `Error`
// are skipped.

/// Documented.
#[derive(Debug)]
#[derive(Clone, causeway::Error)]
#[error("top {0}")]
pub(crate) struct Top(u8);

#[derive(Debug)]
struct NotDerived;

mod inner {
    fn f() {
        #[derive(Error, Debug)]
        enum InFn {
            #[error("a")]
            A,
        }
    }

    #[derive(Debug, Error)]
    #[error("inner")]
    pub struct Inner<T: Fn() -> u8>
    where
        T: Clone,
    {
        t: T,
    }
}

// A brace group inside a header's angle brackets does not end the item.
#[derive(Error, Debug)]
#[error("array of {0:?}")]
pub struct Array<const N: usize = { 2 + 1 }>([u8; N]);
