//! Derive `std::error::Error` and `Display` for your own error types.
//!
//! `#[derive(Error)]` writes the impls that an error type needs and that are
//! tedious by hand: `std::error::Error` with its `source` (and, on nightly,
//! `provide`) method, `Display` from a format string on the type, and `From`
//! conversions from the errors it wraps. The generated code is what you would
//! write yourself; nothing of this crate shows in your public API, and
//! swapping the derive for hand-written impls is never a breaking change.
//!
//! ```
//! use causeway::Error;
//! use std::error::Error as _;
//!
//! #[derive(Error, Debug)]
//! #[error("cannot open {path}")]
//! pub struct OpenError {
//!     path: String,
//!     #[source]
//!     inner: std::io::Error,
//! }
//!
//! let err = OpenError {
//!     path: "config.toml".to_owned(),
//!     inner: std::io::Error::other("permission denied"),
//! };
//! assert_eq!(err.to_string(), "cannot open config.toml");
//! assert_eq!(err.source().unwrap().to_string(), "permission denied");
//! ```
//!
//! The derive works on structs (named, tuple and unit) and on enums; every
//! variant of an enum is a case of its own. It does not derive `Debug`:
//! derive or write that yourself, as `std::error::Error` requires it.
//!
//! The crate root exports the derive macro alone, so that an `enum Error`
//! of your own can stand beside `use causeway::Error;`.
//!
//! # Messages: `#[error("...")]`
//!
//! The attribute on a struct, or on each variant of an enum, gives the
//! `Display` text. It takes a format string as `format!` does, and the
//! string may name the fields directly:
//!
//! - `{field}` formats the field `field` with `Display`, `{0}` the first
//!   field of a tuple struct or variant;
//! - `{field:?}`, `{0:#x}`, `{field:>8}` and every other format spec apply
//!   to the field as they would to an argument;
//! - further arguments follow the string as in `format!`, and may refer to
//!   fields with a leading dot: `.field`, `.0`, `.0.len()`;
//! - a name that is no field (`{LIMIT}`) is looked up where the impl
//!   stands, such as a constant in scope.
//!
//! ```
//! use causeway::Error;
//!
//! const LIMIT: usize = 8;
//!
//! #[derive(Error, Debug)]
//! pub enum ConfigError {
//!     #[error("missing key `{key}`")]
//!     Missing { key: String },
//!     #[error("value {0} is out of range (at most {max})", max = u8::MAX)]
//!     OutOfRange(u32),
//!     #[error("expected {expected:?}, found {found:?}")]
//!     Mismatch { expected: Vec<u8>, found: Vec<u8> },
//!     #[error("{} entries, first {:#x}, at most {LIMIT}", .0.len(), .0[0])]
//!     Entries(Vec<u32>),
//!     #[error("config is empty")]
//!     Empty,
//! }
//!
//! let missing = ConfigError::Missing { key: "name".to_owned() };
//! assert_eq!(missing.to_string(), "missing key `name`");
//! assert_eq!(ConfigError::OutOfRange(300).to_string(), "value 300 is out of range (at most 255)");
//! let mismatch = ConfigError::Mismatch { expected: vec![1], found: vec![2, 3] };
//! assert_eq!(mismatch.to_string(), "expected [1], found [2, 3]");
//! assert_eq!(ConfigError::Entries(vec![255, 1]).to_string(), "2 entries, first 0xff, at most 8");
//! assert_eq!(ConfigError::Empty.to_string(), "config is empty");
//! ```
//!
//! A `Path` or `PathBuf` field has no `Display` of its own; `{path}`
//! prints it through `Path::display` (this needs the `std` feature, see
//! [`no_std` crates](#no_std-crates)):
//!
#![cfg_attr(feature = "std", doc = "```")]
#![cfg_attr(not(feature = "std"), doc = "```ignore")]
//! use causeway::Error;
//! use std::path::PathBuf;
//!
//! #[derive(Error, Debug)]
//! #[error("cannot read {path}")]
//! pub struct ReadError {
//!     path: PathBuf,
//! }
//!
//! let err = ReadError { path: PathBuf::from("/etc/app.toml") };
//! assert_eq!(err.to_string(), "cannot read /etc/app.toml");
//! ```
//!
//! An `#[error("...")]` on the enum itself serves every variant that has
//! none of its own. When an enum has no `#[error]` attribute at all, no
//! `Display` impl is generated and you write it yourself; once one variant
//! has one, every variant needs one (or `#[error(transparent)]`).
//!
//! # Forwarding: `#[error(transparent)]`
//!
//! A struct or variant with exactly one field can hand both its message and
//! its `source` to that field: `Display` prints the inner error, and
//! `source()` returns the inner error's source, so the wrapper does not add
//! a level to the chain. This suits a catch-all variant, and an opaque
//! public error type whose representation can change later.
//!
//! ```
//! use causeway::Error;
//! use std::error::Error as _;
//!
//! #[derive(Error, Debug)]
//! pub enum AppError {
//!     #[error("bad input")]
//!     Input,
//!     #[error(transparent)]
//!     Other(#[from] Box<dyn std::error::Error + Send + Sync>),
//! }
//!
//! #[derive(Error, Debug)]
//! #[error(transparent)]
//! pub struct PublicError(#[from] AppError);
//!
//! let err = PublicError::from(AppError::Other("disk full".into()));
//! assert_eq!(err.to_string(), "disk full");
//! assert!(err.source().is_none());
//! ```
//!
//! # Sources: `#[source]` and fields named `source`
//!
//! The field that holds the underlying error is returned by `source()`. It
//! is the field marked `#[source]`, or else a field named `source`. Its type
//! may be any error type, a generic one, a `Box<dyn Error + Send + Sync>`
//! (the boxed error itself is returned, not the box), or an `Option` of one
//! of these, for a source that may be absent.
//!
//! ```
//! use causeway::Error;
//! use std::error::Error as _;
//!
//! #[derive(Error, Debug)]
//! #[error("request failed")]
//! pub struct RequestError {
//!     #[source]
//!     cause: Box<dyn std::error::Error + Send + Sync>,
//! }
//!
//! #[derive(Error, Debug)]
//! pub enum LoadError {
//!     #[error("cannot load")]
//!     Io { source: std::io::Error },
//!     #[error("cannot parse")]
//!     Parse { source: Option<std::num::ParseIntError> },
//! }
//!
//! let err = RequestError { cause: "timed out".into() };
//! assert_eq!(err.source().unwrap().to_string(), "timed out");
//! let err = LoadError::Io { source: std::io::Error::other("gone") };
//! assert_eq!(err.source().unwrap().to_string(), "gone");
//! assert!(LoadError::Parse { source: None }.source().is_none());
//! ```
//!
//! A source must be `'static`, as `std::error::Error::source` returns
//! `&(dyn Error + 'static)`; a source type that names another lifetime is
//! refused.
//!
//! # Conversions: `#[from]`
//!
//! `#[from]` on a field generates `impl From<FieldType>` for the struct or
//! variant, so that `?` converts the inner error. A `#[from]` field is the
//! source as well; beside it the struct or variant may hold only a
//! backtrace field, which the conversion fills in (see below). A `#[from]`
//! field of type `Option<E>` converts from `E`. Two variants of one enum
//! cannot convert from the same type.
//!
//! ```
//! use causeway::Error;
//!
//! #[derive(Error, Debug)]
//! pub enum CliError {
//!     #[error("i/o failed")]
//!     Io(#[from] std::io::Error),
//!     #[error("not a number: {0}")]
//!     Number(#[from] std::num::ParseIntError),
//! }
//!
//! fn parse(text: &str) -> Result<u32, CliError> {
//!     Ok(text.trim().parse()?)
//! }
//!
//! assert_eq!(parse(" 42 ").unwrap(), 42);
//! assert_eq!(parse("x").unwrap_err().to_string(), "not a number: invalid digit found in string");
//! ```
//!
//! # Backtraces: `Backtrace` fields and `#[backtrace]`
//!
//! A field of type `std::backtrace::Backtrace` (or `Option<Backtrace>`, when
//! marked `#[backtrace]`) is the error's backtrace. A generated `From`
//! conversion captures it with `Backtrace::capture()`, which records frames
//! when `RUST_BACKTRACE` or `RUST_LIB_BACKTRACE` asks for them.
//!
//! ```
//! use causeway::Error;
//! use std::backtrace::Backtrace;
//!
//! #[derive(Error, Debug)]
//! #[error("cannot save")]
//! pub struct SaveError {
//!     #[from]
//!     source: std::io::Error,
//!     backtrace: Backtrace,
//! }
//!
//! let err = SaveError::from(std::io::Error::other("disk full"));
//! println!("{}", err.backtrace);
//! ```
//!
//! On stable Rust that is all: the backtrace is captured and stored, and you
//! read the field yourself. Handing it out through `std::error::Error`
//! needs the `provide` method, which is unstable. Where the compiler offers
//! the API (nightly, and no flag such as `-Zallow-features=` that forbids
//! it), every type with a backtrace field gets `provide`: the error offers
//! its own backtrace to `std::error::request_ref::<Backtrace>`, and
//! forwards the request to its source first, so the deepest backtrace is
//! found. Your crate needs no feature gate for that, on any channel: only
//! code that calls the unstable API itself, such as `request_ref`, enables
//! `#![feature(error_generic_member_access)]`. `#[backtrace]` on the source
//! field itself forwards the request to the source alone.
//!
//! ```
//! # #![cfg_attr(causeway_provide, feature(error_generic_member_access))]
//! use causeway::Error;
//! use std::backtrace::Backtrace;
//!
//! #[derive(Error, Debug)]
//! #[error("low level")]
//! pub struct LowError {
//!     backtrace: Backtrace,
//! }
//!
//! #[derive(Error, Debug)]
//! #[error("high level")]
//! pub struct HighError {
//!     #[source]
//!     #[backtrace]
//!     low: LowError,
//! }
//!
//! let err = HighError { low: LowError { backtrace: Backtrace::force_capture() } };
//! # #[cfg(causeway_provide)]
//! # {
//! // Nightly only: the request reaches the source's backtrace.
//! let backtrace = std::error::request_ref::<Backtrace>(&err).unwrap();
//! assert!(std::ptr::eq(backtrace, &err.low.backtrace));
//! # }
//! ```
//!
//! # Generic errors
//!
//! Type parameters get the bounds their use needs, on the generated impls
//! only: a field formatted with `{field}` is bounded by `Display`, a generic
//! source by `core::error::Error + 'static`, and the error impl asks for
//! `Self: Debug + Display`. The type definition itself stays unbounded.
//!
//! ```
//! use causeway::Error;
//! use std::error::Error as _;
//!
//! #[derive(Error, Debug)]
//! #[error("at line {line}: {detail}")]
//! pub struct ParseError<D> {
//!     line: usize,
//!     detail: D,
//! }
//!
//! #[derive(Error, Debug)]
//! #[error("retry failed")]
//! pub struct RetryError<E> {
//!     #[source]
//!     last: E,
//! }
//!
//! let err = ParseError { line: 3, detail: "unexpected `}`" };
//! assert_eq!(err.to_string(), "at line 3: unexpected `}`");
//! let err = RetryError { last: std::fmt::Error };
//! assert!(err.source().unwrap().is::<std::fmt::Error>());
//! ```
//!
//! # `no_std` crates
//!
//! Generated code names `core` wherever `core` has the item
//! (`::core::error::Error`, `::core::fmt::Display`, ...), so the derive works
//! in a `#![no_std]` crate on Rust 1.81 or later, where the error trait is
//! `core::error::Error` (the trait that `std::error::Error` re-exports). This
//! crate decides what needs std, through its default `std` feature; a
//! `#![no_std]` crate turns it off:
//!
//! ```toml
//! [dependencies]
//! causeway = { path = "...", default-features = false }
//! ```
//!
//! ```
//! #![no_std]
//! extern crate alloc;
//! # extern crate std; // A doctest is a program; std gives it a panic handler.
//!
//! use alloc::string::ToString;
//! use causeway::Error;
//! use core::error::Error as _;
//!
//! #[derive(Error, Debug)]
//! pub enum SensorError {
//!     #[error("sensor {id} timed out after {ms} ms")]
//!     Timeout { id: u8, ms: u32 },
//!     #[error("cannot format the reading")]
//!     Format(#[from] core::fmt::Error),
//! }
//!
//! # fn main() {
//! let err = SensorError::Timeout { id: 3, ms: 50 };
//! assert_eq!(err.to_string(), "sensor 3 timed out after 50 ms");
//! assert!(SensorError::from(core::fmt::Error).source().is_some());
//! # }
//! ```
//!
//! Only one thing needs the `std` feature: `{path}` for a `Path` or
//! `PathBuf` field, which prints through `Path::display`. Without the
//! feature such a field is a compile error at the format string that names
//! the feature (`.path.display()` as an argument still works in a crate
//! that has std). A `Backtrace` field is std's type, so the crate that has
//! one links std (`extern crate std;`), and that is all it needs: generated
//! code names `std::backtrace::Backtrace` only for such fields, and does
//! not need the feature.
//!
//! The generated code is the same with and without the feature, which only
//! adds impls to this crate; so when another crate in the build turns it on
//! (cargo unifies features), a `#![no_std]` crate's errors work as before.
//!
//! # Mistakes are compile errors
//!
//! Attribute combinations that cannot work are refused with a message at
//! the attribute, such as two `#[source]` fields in one struct:
//!
//! ```compile_fail
//! use causeway::Error;
//!
//! #[derive(Error, Debug)]
//! #[error("two causes")]
//! pub struct Twice {
//!     #[source]
//!     first: std::io::Error,
//!     #[source] // error: duplicate #[source] attribute
//!     second: std::io::Error,
//! }
//! ```
//!
//! A field whose type cannot do what its attribute asks is refused at that
//! type, on every compiler: a source, `#[from]` or transparent field that is
//! no error ("`String` cannot be the source of an error: it does not
//! implement `std::error::Error`"), or a `#[backtrace]` field that neither is
//! nor dereferences to a `Backtrace` (unless it is the source field, whose
//! backtrace it hands on).
//!
//! ```compile_fail
//! use causeway::Error;
//!
//! #[derive(Error, Debug)]
//! #[error("cannot load")]
//! pub struct Load {
//!     #[source]
//!     cause: String, // error: `String` cannot be the source of an error
//! }
//! ```

#![no_std]
#![cfg_attr(
    causeway_provide,
    feature(allow_internal_unstable, error_generic_member_access),
    allow(internal_features)
)]

#[cfg(feature = "std")]
extern crate std;

pub use causeway_derive::Error;

#[doc(hidden)]
#[path = "private.rs"]
pub mod __private;

mod fields;
// Generated code names these through `__private`; this path is the one the
// compiler writes in its messages about a field's type.
#[doc(hidden)]
pub use fields::{BacktraceField, ErrorSource};

// The README's examples are doctests too, so that what the registry shows
// compiles and runs.
#[cfg(doctest)]
#[doc = include_str!("../README.md")]
struct ReadmeDoctests;
