// Compiles only where the compiler offers the nightly provide API, in the
// shape the generated `provide` methods use it.
#![feature(error_generic_member_access)]

use std::backtrace::Backtrace;
use std::error::{Error, Request};
use std::fmt;

#[derive(Debug)]
pub struct Probe(Backtrace);

impl fmt::Display for Probe {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("probe")
    }
}

impl Error for Probe {
    fn provide<'a>(&'a self, request: &mut Request<'a>) {
        request.provide_ref::<Backtrace>(&self.0);
    }
}
