//! Generated code is silent under every lint a user may deny: this file
//! derives every form of item under `deny(warnings)`, all of clippy's groups
//! (`cargo clippy --all-targets`; with `RUSTC_BOOTSTRAP=1`, the `provide`
//! methods too) and those of rustc's allow-by-default lints that can see
//! generated code (not those about `unsafe`, `async`, FFI or casts between
//! pointers and integers, which it has none of, nor those about the user's
//! own crate, types and dependencies, except the documentation and `Debug`
//! ones).
#![cfg_attr(causeway_provide, feature(error_generic_member_access))]
#![deny(warnings)]
#![deny(clippy::all, clippy::pedantic, clippy::nursery, clippy::cargo)]
#![deny(
    deprecated_in_future,
    elided_lifetimes_in_paths,
    explicit_outlives_requirements,
    if_let_rescope,
    keyword_idents_2018,
    keyword_idents_2024,
    let_underscore_drop,
    meta_variable_misuse,
    missing_debug_implementations,
    missing_docs,
    non_ascii_idents,
    redundant_imports,
    redundant_lifetimes,
    rust_2021_prelude_collisions,
    rust_2024_incompatible_pat,
    rust_2024_prelude_collisions,
    single_use_lifetimes,
    tail_expr_drop_order,
    trivial_casts,
    trivial_numeric_casts,
    unit_bindings,
    unreachable_pub,
    unsafe_code,
    unused_extern_crates,
    unused_import_braces,
    unused_lifetimes,
    unused_macro_rules,
    unused_qualifications,
    unused_results
)]

use std::backtrace::Backtrace;
use std::fmt::{self, Debug, Display};
use std::io;
#[cfg(feature = "std")]
use std::path::PathBuf;

use causeway::Error;

/// A unit struct.
#[derive(Error, Debug)]
#[error("unit")]
pub struct Unit;

/// Fields named with an underscore and as a raw identifier.
#[derive(Error, Debug)]
#[error("{_private} and {r#type}")]
pub struct Underscored {
    _private: u8,
    r#type: u8,
}

/// A deprecated field in the message.
#[derive(Error, Debug)]
#[error("deprecated field {old}")]
pub struct DeprecatedField {
    #[deprecated]
    old: u8,
}

/// A generic wrapper whose parameter carries the bounds the message needs.
#[derive(Error, Debug)]
#[error("wrapped {0}")]
pub struct Wrap<T: Debug + Display>(pub T);

/// The same bounds in a where clause, and a second parameter.
#[derive(Error, Debug)]
#[error("{value} of {unit:?}")]
pub struct Measured<T, U>
where
    T: Debug + Display,
    U: Debug,
{
    value: T,
    unit: U,
}

/// A borrowed field, a lifetime bound, and a const parameter.
#[derive(Error, Debug)]
#[error("{text} in {N} bytes")]
pub struct Borrowed<'a, const N: usize> {
    text: &'a str,
    bytes: [u8; N],
}

/// A path shown through its display adapter (which needs the std feature).
#[cfg(feature = "std")]
#[derive(Error, Debug)]
#[error("cannot read {path}")]
pub struct ReadPath {
    path: PathBuf,
    #[source]
    cause: io::Error,
}

/// A transparent wrapper over a generic error bounded where it is declared.
#[derive(Error, Debug)]
#[error(transparent)]
pub struct Opaque<E: std::error::Error + 'static>(#[from] E);

/// A generic source, bounded only by the derive.
#[derive(Error, Debug)]
#[error("retry failed after {attempts} attempts")]
pub struct Retry<E> {
    attempts: u32,
    #[source]
    last: E,
}

/// Conversions that capture a backtrace.
#[derive(Error, Debug)]
#[error("cannot save")]
pub struct Save {
    #[from]
    source: io::Error,
    #[backtrace]
    backtrace: Option<Backtrace>,
}

/// A boxed source and a backtrace found by its type.
#[derive(Error, Debug)]
#[error("request failed")]
pub struct Request {
    #[source]
    cause: Box<dyn std::error::Error + Send + Sync>,
    backtrace: Backtrace,
}

/// Every kind of variant.
#[derive(Error, Debug)]
pub enum Everything<T: Debug + Display + 'static> {
    /// A conversion.
    #[error("io {0}")]
    Io(#[from] io::Error),
    /// A generic field with a format spec.
    #[error("generic {value:?}")]
    Generic {
        /// The value.
        value: T,
    },
    /// A deprecated variant.
    #[deprecated]
    #[error("deprecated variant")]
    Deprecated,
    /// A conversion with a backtrace.
    #[error("with backtrace")]
    WithBacktrace {
        /// The source.
        #[from]
        source: fmt::Error,
        /// Its backtrace.
        backtrace: Backtrace,
    },
    /// A transparent variant.
    #[error(transparent)]
    Transparent(Box<dyn std::error::Error + Send + Sync>),
    /// An optional source, shown by the dot shorthand.
    #[error("source {}", .source.is_some())]
    Source {
        /// The source.
        #[source]
        source: Option<Unit>,
    },
    /// A source that hands on its backtrace.
    #[error("forwarded")]
    Forwarded(
        #[source]
        #[backtrace]
        Save,
    ),
    /// Positional fields.
    #[error("tuple {0} {1:#x}")]
    Tuple(u8, u16),
}

/// One parameter as a transparent error and as a source.
#[derive(Error, Debug)]
pub enum Twice<T> {
    /// Transparent.
    #[error(transparent)]
    Transparent(T),
    /// A source.
    #[error("source")]
    Source(#[source] T),
}

/// A transparent enum over generic errors.
#[derive(Error, Debug)]
pub enum Either<L, R> {
    /// The left error.
    #[error(transparent)]
    Left(L),
    /// The right error, as a source.
    #[error("right")]
    Right(#[source] R),
}

/// An enum that writes its own `Display`.
#[derive(Error, Debug)]
pub enum NoDisplay {
    /// A source.
    A(#[source] Unit),
}

impl Display for NoDisplay {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("no display")
    }
}

/// An item that a `macro_rules!` writes, whose fragments reach the derive
/// in invisible groups.
macro_rules! wrapper {
    ($(#[$attr:meta])* $name:ident($ty:ty) => $message:literal) => {
        $(#[$attr])*
        #[derive(Error, Debug)]
        #[error($message)]
        pub struct $name(#[source] pub $ty);
    };
}

wrapper! {
    /// A wrapper written by a macro.
    FromMacro(io::Error) => "wrapped: {0}"
}

/// An enum without variants.
#[derive(Error, Debug)]
pub enum Never {}

#[test]
fn builds_clean() {
    assert_eq!(Unit.to_string(), "unit");
    assert_eq!(
        Underscored {
            _private: 1,
            r#type: 2
        }
        .to_string(),
        "1 and 2"
    );
    assert_eq!(Wrap(3).to_string(), "wrapped 3");
}
