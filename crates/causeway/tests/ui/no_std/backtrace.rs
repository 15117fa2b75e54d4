// A field whose type is named `Backtrace` is taken for std's backtrace, and
// a `From` conversion captures one with `std::backtrace::Backtrace`. A crate
// without std (not even `extern crate std;`) cannot name that type: rustc
// says so at the derive.
#![no_std]

use causeway::Error;

#[derive(Debug)]
pub struct Backtrace;

#[derive(Error, Debug)]
#[error("failed")]
pub struct Failed {
    #[from]
    source: core::fmt::Error,
    backtrace: Backtrace,
}
