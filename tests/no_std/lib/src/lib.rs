//! A `#![no_std]` library whose errors use every form of the derive, with
//! the runtime's `std` feature off. It must build warning-free, and as it
//! has no `std` at all, any generated path through `std` fails its build.
//! (Clippy's `std_instead_of_core` holds this crate's own code to `core`;
//! it passes over code that a derive generates.) `causeway-no-std-user`
//! checks what the errors do.

#![no_std]
#![deny(warnings)]
#![deny(clippy::std_instead_of_core)]

extern crate alloc;

use alloc::boxed::Box;
use core::fmt;

use causeway::Error;

/// The longest frame, named in a message as a constant in scope.
pub const MAX_FRAME: usize = 64;

/// A unit struct.
#[derive(Error, Debug)]
#[error("checksum mismatch")]
pub struct ChecksumError;

/// A named field with a format spec, and a `#[source]`.
#[derive(Error, Debug)]
#[error("frame {id:#06x} rejected")]
pub struct FrameError {
    pub id: u16,
    #[source]
    pub cause: ChecksumError,
}

/// Every kind of variant: a positional field with a spec, `#[from]` on a
/// tuple field and on a field named `source`, the dot shorthand, an
/// optional source and a transparent boxed error.
#[derive(Error, Debug)]
pub enum BusError {
    #[error("timed out after {0:>4} ms")]
    Timeout(u32),
    #[error("malformed frame")]
    Frame(#[from] FrameError),
    #[error("cannot format the report")]
    Format {
        #[from]
        source: fmt::Error,
    },
    #[error("{} of {MAX_FRAME} bytes, first {:#04x}", .pending.len(), .pending[0])]
    Pending { pending: [u8; 2] },
    #[error("device {name} gone")]
    Gone {
        name: &'static str,
        source: Option<ChecksumError>,
    },
    #[error(transparent)]
    Other(Box<dyn core::error::Error + Send + Sync>),
}

/// A generic struct: `T` is bounded by `Display` for `{reading}`, `E` by
/// `Error + 'static` as the source, on the impls only.
#[derive(Error, Debug)]
#[error("reading {reading} out of range")]
pub struct RangeError<T, E> {
    pub reading: T,
    #[source]
    pub cause: E,
}

/// A generic transparent wrapper.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque<E>(pub E);

/// A generic enum with a `#[from]` conversion, and the enum-level message
/// for the variant without one (which bounds `D` by `Debug`).
#[derive(Error, Debug)]
#[error("fault {0:?}")]
pub enum Fault<D> {
    #[error("bus")]
    Bus(#[from] BusError),
    Detail(D),
}
