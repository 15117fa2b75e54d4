// A type argument that lacks the bounds the format string needs gives the
// compiler's own trait error at the use, and nothing from the derive.
use causeway::Error;

#[derive(Error, Debug)]
#[error("value {0}")]
pub struct Shown<T>(T);

#[derive(Debug)]
pub struct NotDisplay;

pub fn boxed() -> Box<dyn std::error::Error> {
    Box::new(Shown(NotDisplay))
}
