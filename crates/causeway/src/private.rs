//! Runtime support that generated code names as `causeway::__private::...`.
//! Not a public API: the items here may change with any release.
//!
//! Generated code imports each trait anonymously (`use ... as _;`) and calls
//! its one method on a field, so method resolution (auto-ref and auto-deref)
//! picks the impl. The impls are chosen so that this resolution lands on the
//! useful type: the error inside a `Box<dyn Error>`, the `Display` adapter
//! of a `Path`.

use core::fmt::Display;
use core::panic::UnwindSafe;
use std::error::Error;
use std::path::{self, Path, PathBuf};

mod sealed {
    use core::fmt::Display;
    use std::error::Error;
    use std::path::{Path, PathBuf};

    /// Closes `AsDynError` and `CausewayProvide` to the types below.
    pub trait SealedError {}
    impl<T: Error + ?Sized> SealedError for T {}

    /// Closes `AsDisplay` to the types below.
    pub trait SealedDisplay {}
    impl<T: Display + ?Sized> SealedDisplay for &T {}
    impl SealedDisplay for Path {}
    impl SealedDisplay for PathBuf {}
}

/// Views a source field as `&dyn Error`.
///
/// Implemented for every sized error type, and for the error trait objects
/// themselves, so that a `Box<dyn Error + Send + Sync>` field auto-derefs to
/// the trait object (a box of a trait object is not itself an error) and
/// the inner error is returned rather than the box.
pub trait AsDynError<'a>: sealed::SealedError {
    /// This value as an error trait object.
    fn as_dyn_error(&self) -> &(dyn Error + 'a);
}

impl<'a, T: Error + 'a> AsDynError<'a> for T {
    #[inline]
    fn as_dyn_error(&self) -> &(dyn Error + 'a) {
        self
    }
}

impl<'a> AsDynError<'a> for dyn Error + 'a {
    #[inline]
    fn as_dyn_error(&self) -> &(dyn Error + 'a) {
        self
    }
}

impl<'a> AsDynError<'a> for dyn Error + Send + 'a {
    #[inline]
    fn as_dyn_error(&self) -> &(dyn Error + 'a) {
        self
    }
}

impl<'a> AsDynError<'a> for dyn Error + Send + Sync + 'a {
    #[inline]
    fn as_dyn_error(&self) -> &(dyn Error + 'a) {
        self
    }
}

impl<'a> AsDynError<'a> for dyn Error + Send + Sync + UnwindSafe + 'a {
    #[inline]
    fn as_dyn_error(&self) -> &(dyn Error + 'a) {
        self
    }
}

/// Turns a field binding into something `Display` formats.
///
/// The bindings in generated `fmt` bodies are references to the fields. A
/// `&T` with `T: Display` displays as itself; a `Path` or `PathBuf`, which
/// has no `Display` of its own, displays through `Path::display`.
pub trait AsDisplay<'a>: sealed::SealedDisplay {
    /// What the format argument becomes.
    type Target: Display;

    /// The displayable form of this value.
    fn as_display(&'a self) -> Self::Target;
}

impl<'a, T: Display + ?Sized + 'a> AsDisplay<'a> for &T {
    type Target = &'a T;

    #[inline]
    fn as_display(&'a self) -> Self::Target {
        *self
    }
}

impl<'a> AsDisplay<'a> for Path {
    type Target = path::Display<'a>;

    #[inline]
    fn as_display(&'a self) -> Self::Target {
        self.display()
    }
}

impl<'a> AsDisplay<'a> for PathBuf {
    type Target = path::Display<'a>;

    #[inline]
    fn as_display(&'a self) -> Self::Target {
        self.display()
    }
}

/// Hands a `provide` request on to a source field.
///
/// Implemented for every error type, sized or not, so that a boxed trait
/// object source forwards to the error inside the box.
#[cfg(causeway_provide)]
pub trait CausewayProvide: sealed::SealedError {
    /// Forwards `request` to this error's `provide`.
    fn causeway_provide<'a>(&'a self, request: &mut std::error::Request<'a>);
}

#[cfg(causeway_provide)]
impl<T: Error + ?Sized> CausewayProvide for T {
    #[inline]
    fn causeway_provide<'a>(&'a self, request: &mut std::error::Request<'a>) {
        Error::provide(self, request);
    }
}
