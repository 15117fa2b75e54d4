// Without the `std` feature nothing displays a `Path` or `PathBuf`, even in
// a crate that links std itself: the error names the field's type and the
// feature, at the format string. Any other field without `Display` gets the
// same message.
#![no_std]
extern crate std;

use causeway::Error;
use std::path::{Path, PathBuf};

#[derive(Error, Debug)]
#[error("cannot read {path}")]
pub struct Owned {
    path: PathBuf,
}

#[derive(Error, Debug)]
pub enum Borrowed<'a> {
    #[error("cannot open {0}")]
    Open(&'a Path),
}

#[derive(Debug)]
pub struct NotDisplay;

#[derive(Error, Debug)]
#[error("value {value}")]
pub struct Other {
    value: NotDisplay,
}
