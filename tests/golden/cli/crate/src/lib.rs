//! A crate whose modules sit in every place rustc looks for them.
use causeway::Error;

#[derive(Error, Debug)]
#[error("the crate is not ready")]
pub struct NotReady;

pub mod config;
mod store;
#[path = "extra/renamed.rs"]
mod special;

pub mod net {
    use causeway::Error;

    #[derive(Error, Debug)]
    #[error("timed out after {0} s")]
    pub struct Timeout(u64);

    mod tls;
    #[path = "proxy_impl.rs"]
    mod proxy;
}

#[cfg(feature = "absent")]
mod missing;

#[derive(Error, Debug)]
pub enum LastError {
    #[error("declared after the modules")]
    Late,
}
