//! Runtime support that generated code names as `causeway::__private::...`.
//! Not a public API: the items here may change with any release.
//!
//! Generated code imports `AsDisplay` and `CausewayProvide` anonymously
//! (`use ... as _;`) and calls their one method on a field, so method
//! resolution (auto-ref and auto-deref) picks the impl: the `Display`
//! adapter of a `Path`, the error inside a `Box<dyn Error>`. The traits of
//! source and backtrace fields (`ErrorSource`, `BacktraceField`) are named
//! with the field's type instead (`<Type as Trait<_>>::...`), so that a type
//! that does not fit is one error at that type; they are defined in the
//! crate's `fields` module.
//!
//! Generated code is the same whatever this crate's features: only the impls
//! behind the traits change.

#[cfg(causeway_provide)]
use core::error::Error;
use core::fmt::Display;
#[cfg(feature = "std")]
use std::path::{self, Path, PathBuf};

pub use crate::fields::{BacktraceField, ErrorSource};

mod sealed {
    #[cfg(causeway_provide)]
    use core::error::Error;
    #[cfg(feature = "std")]
    use core::fmt::Display;
    #[cfg(feature = "std")]
    use std::path::{Path, PathBuf};

    /// Closes `CausewayProvide` to the types below.
    #[cfg(causeway_provide)]
    pub trait SealedError {}
    #[cfg(causeway_provide)]
    impl<T: Error + ?Sized> SealedError for T {}

    /// Closes `AsDisplay` to the types below.
    pub trait SealedDisplay {}
    #[cfg(feature = "std")]
    impl<T: Display + ?Sized> SealedDisplay for &T {}
    #[cfg(feature = "std")]
    impl SealedDisplay for Path {}
    #[cfg(feature = "std")]
    impl SealedDisplay for PathBuf {}
    #[cfg(not(feature = "std"))]
    impl<T: ?Sized> SealedDisplay for &T {}
}

/// Turns a field binding into something `Display` formats.
///
/// The bindings in generated `fmt` bodies are references to the fields. A
/// `&T` with `T: Display` displays as itself; a `Path` or `PathBuf`, which
/// has no `Display` of its own, displays through `Path::display`.
#[cfg(feature = "std")]
pub trait AsDisplay<'a>: sealed::SealedDisplay {
    /// What the format argument becomes.
    type Target: Display;

    /// The displayable form of this value.
    fn as_display(&'a self) -> Self::Target;
}

#[cfg(feature = "std")]
impl<'a, T: Display + ?Sized + 'a> AsDisplay<'a> for &T {
    type Target = &'a T;

    #[inline]
    fn as_display(&'a self) -> Self::Target {
        *self
    }
}

#[cfg(feature = "std")]
impl<'a> AsDisplay<'a> for Path {
    type Target = path::Display<'a>;

    #[inline]
    fn as_display(&'a self) -> Self::Target {
        self.display()
    }
}

#[cfg(feature = "std")]
impl<'a> AsDisplay<'a> for PathBuf {
    type Target = path::Display<'a>;

    #[inline]
    fn as_display(&'a self) -> Self::Target {
        self.display()
    }
}

/// Turns a field binding into something `Display` formats.
///
/// Without std there is nothing to adapt: a `&T` displays as `T` does. The
/// one impl applies to every binding, and `Display` is asked for by the
/// method's own bound, which the compiler checks after picking the method;
/// so a field that cannot be displayed fails on `DisplayField`, with its
/// message. (An unmet bound on the impl would fail method resolution
/// instead, E0599, which shows no message of this crate.) The value comes
/// back as a trait object because only the method's bound knows it is
/// `Display`.
#[cfg(not(feature = "std"))]
pub trait AsDisplay<'a>: sealed::SealedDisplay {
    /// This value as a `Display` trait object.
    fn as_display(&'a self) -> &'a (dyn Display + 'a)
    where
        Self: DisplayField;
}

#[cfg(not(feature = "std"))]
impl<'a, T: ?Sized + 'a> AsDisplay<'a> for &T {
    #[inline]
    fn as_display(&'a self) -> &'a (dyn Display + 'a)
    where
        Self: DisplayField,
    {
        self
    }
}

/// What a field shown by an `#[error("...")]` message needs: `Display`.
#[cfg(not(feature = "std"))]
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be shown in an `#[error(\"...\")]` message: it does not implement `Display`",
    note = "a `Path` or `PathBuf` field is shown through `Path::display`, which needs the `std` feature of `causeway`"
)]
pub trait DisplayField: Display {}

#[cfg(not(feature = "std"))]
impl<T: Display + ?Sized> DisplayField for T {}

// The nightly provide API.
//
// Generated code writes every `provide` method as
// `causeway::__private::provide! { self, request => { BODY } }`, with BODY
// naming only the items below. Where this crate's build script finds the API
// usable, the macro writes the method and, by `allow_internal_unstable`, lets
// the API's names through, so that the crate using the derive needs no
// feature gate of its own; everywhere else it writes nothing. `self` and
// `request` come from the caller, so that BODY's `self` and `request` are
// the method's own.

/// Writes `fn provide` with BODY (a brace group) where the API is usable.
#[cfg(causeway_provide)]
#[doc(hidden)]
#[macro_export]
#[allow_internal_unstable(error_generic_member_access)]
macro_rules! __causeway_provide {
    ($self:tt, $request:ident => $body:tt) => {
        fn provide<'_request>(
            &'_request $self,
            $request: &mut ::core::error::Request<'_request>,
        ) $body
    };
}

/// Writes nothing: the compiler, or the flags it runs with, leave the
/// provide API out of reach.
#[cfg(not(causeway_provide))]
#[doc(hidden)]
#[macro_export]
macro_rules! __causeway_provide {
    ($self:tt, $request:ident => $body:tt) => {};
}

pub use crate::__causeway_provide as provide;

/// Offers `value` to `request` as a `&T`.
#[cfg(causeway_provide)]
#[inline]
pub fn provide_ref<'a, T: ?Sized + 'static>(request: &mut core::error::Request<'a>, value: &'a T) {
    request.provide_ref::<T>(value);
}

/// Hands a `provide` request on to a source field.
///
/// Implemented for every error type, sized or not, so that a boxed trait
/// object source forwards to the error inside the box.
#[cfg(causeway_provide)]
pub trait CausewayProvide: sealed::SealedError {
    /// Forwards `request` to this error's `provide`.
    fn causeway_provide<'a>(&'a self, request: &mut core::error::Request<'a>);
}

#[cfg(causeway_provide)]
impl<T: Error + ?Sized> CausewayProvide for T {
    #[inline]
    fn causeway_provide<'a>(&'a self, request: &mut core::error::Request<'a>) {
        Error::provide(self, request);
    }
}
