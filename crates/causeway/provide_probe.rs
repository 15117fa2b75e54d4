// Compiles exactly where this crate can use the nightly provide API, in the
// shape `src/private.rs` uses it: both features enabled, a macro that lets
// the API's names through, a `provide` method that offers a reference and
// forwards the request.
#![no_std]
#![feature(allow_internal_unstable, error_generic_member_access)]

use core::error::{Error, Request};
use core::fmt;

#[allow_internal_unstable(error_generic_member_access)]
macro_rules! provide {
    ($self:tt, $request:ident => $body:tt) => {
        fn provide<'a>(&'a $self, $request: &mut Request<'a>) $body
    };
}

#[derive(Debug)]
pub struct Probe(u8, Option<&'static Probe>);

impl fmt::Display for Probe {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("probe")
    }
}

impl Error for Probe {
    provide!(self, request => {
        if let Some(inner) = self.1 {
            Error::provide(inner, request);
        }
        request.provide_ref::<u8>(&self.0);
    });
}
