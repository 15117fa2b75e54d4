//! What the type of a source field and of a `#[backtrace]` field must be,
//! as traits that generated code names with the field's type:
//! `<Type as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(...)`.
//! The compiler then chooses an impl by that type alone, and a type that has
//! none is one error at the field's type, in the words of the trait's
//! `on_unimplemented` message.
//!
//! Both traits have more than one route to a type, told apart by the
//! `Route` parameter, which generated code leaves to inference (`_`): the
//! routes may overlap for coherence, but for any one type at most one
//! applies, so inference always settles on it. The impls other than the
//! plain one are `do_not_recommend`, so an error names none of them.
//!
//! The crate root re-exports the traits (hidden), so that the compiler
//! names them `causeway::ErrorSource` in its messages rather than through
//! `__private`. (`do_not_recommend` is stable since Rust 1.85; older
//! compilers ignore it, hence the allowed lint.)
#![allow(unknown_or_malformed_diagnostic_attributes)]

use core::error::Error;
use core::ops::{Deref, DerefMut};
use core::panic::UnwindSafe;

/// Views the field that `source` hands out (a `#[source]` or `#[from]`
/// field, a field named `source`, or a transparent field) as `&dyn Error`.
///
/// The routes:
///
/// - `()`: a sized error is viewed as itself. A `Box<E>` or an
///   `Arc<dyn Error>` is an error of its own, and stays one.
/// - `Unsized`: an error trait object, as an unsized last field.
/// - `Owned`: a `Box<dyn Error + Send + Sync>`, which is no error itself (the
///   box's impl needs a sized error), is viewed as the error inside it. An
///   `Arc<dyn Error>` or `&dyn Error` derefs to a trait object as well, but
///   is an error already; `DerefMut`, which only an owning pointer has,
///   keeps the two routes apart without naming `Box` (that needs no alloc).
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be the source of an error: it does not implement `std::error::Error`",
    label = "not an error",
    note = "a source field (`#[source]`, `#[from]`, or named `source`) and the field of `#[error(transparent)]` must be an error: a type that implements `std::error::Error`, or a `Box<dyn Error + Send + Sync>`"
)]
pub trait ErrorSource<'a, Route = ()> {
    /// This field as an error trait object.
    fn as_dyn_error(&self) -> &(dyn Error + 'a);
}

/// The route of an error trait object itself.
pub struct Unsized;

/// The route of an owning pointer to an error trait object.
pub struct Owned;

impl<'a, T: Error + 'a> ErrorSource<'a> for T {
    #[inline]
    fn as_dyn_error(&self) -> &(dyn Error + 'a) {
        self
    }
}

#[diagnostic::do_not_recommend]
impl<'a, T: ?Sized + DynError<'a>> ErrorSource<'a, Unsized> for T {
    #[inline]
    fn as_dyn_error(&self) -> &(dyn Error + 'a) {
        self.upcast()
    }
}

#[diagnostic::do_not_recommend]
impl<'a, P: ?Sized + DerefMut> ErrorSource<'a, Owned> for P
where
    P::Target: DynError<'a>,
{
    #[inline]
    fn as_dyn_error(&self) -> &(dyn Error + 'a) {
        (**self).upcast()
    }
}

/// The error trait objects a source may be: `dyn Error`, with `Send`, with
/// `Send + Sync`, and with `Send + Sync + UnwindSafe`.
pub trait DynError<'a> {
    /// This trait object as a plain `dyn Error`.
    fn upcast(&self) -> &(dyn Error + 'a);
}

macro_rules! dyn_error {
    ($($object:ty),* $(,)?) => {
        $(
            impl<'a> DynError<'a> for $object {
                #[inline]
                fn upcast(&self) -> &(dyn Error + 'a) {
                    self
                }
            }
        )*
    };
}

dyn_error!(
    dyn Error + 'a,
    dyn Error + Send + 'a,
    dyn Error + Send + Sync + 'a,
    dyn Error + Send + Sync + UnwindSafe + 'a,
);

/// Views a `#[backtrace]` field as the `&B` that `provide` offers, where
/// generated code names `std::backtrace::Backtrace` as `B` (so this crate
/// needs no std for it).
///
/// The field is a `B` (route `()`), or derefs to one through as many steps
/// as it takes (route `(R,)` for one step more than `R`), exactly where a
/// `&Field` argument would deref-coerce to `&B`. `B` itself has no `Deref`,
/// so at most one route applies.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be the backtrace of an error: it is not a `{B}`",
    label = "not a backtrace",
    note = "a `#[backtrace]` field holds a `Backtrace`, an `Option<Backtrace>`, or a type that dereferences to a `Backtrace`; on the source field itself, `#[backtrace]` hands on the source's backtrace instead"
)]
pub trait BacktraceField<B, Route = ()> {
    /// This field as the backtrace.
    fn as_backtrace(&self) -> &B;

    /// Nothing: stands for the field where no `provide` method offers it
    /// (compilers without the provide API), so that every compiler checks
    /// the field's type alike.
    #[inline]
    fn is_backtrace() {}
}

#[diagnostic::do_not_recommend]
impl<B> BacktraceField<B> for B {
    #[inline]
    fn as_backtrace(&self) -> &B {
        self
    }
}

#[diagnostic::do_not_recommend]
impl<B, R, P: ?Sized + Deref> BacktraceField<B, (R,)> for P
where
    P::Target: BacktraceField<B, R>,
{
    #[inline]
    fn as_backtrace(&self) -> &B {
        (**self).as_backtrace()
    }
}
