// Malformed helper attributes: each item reports one error at the faulty
// tokens, and the placeholder impls keep the item usable as an error.
use causeway::Error;

#[derive(Error, Debug)]
#[error()]
pub struct EmptyArgs;

#[derive(Error, Debug)]
#[error]
pub struct Bare;

#[derive(Error, Debug)]
#[error = "x"]
pub struct NameValue;

#[derive(Error, Debug)]
#[error(42)]
pub struct NotAString;

#[derive(Error, Debug)]
#[error(transparent, extra)]
pub struct TrailingToken(std::io::Error);

#[derive(Error, Debug)]
#[error("a")]
#[error("b")]
pub struct TwoDisplays;

#[derive(Error, Debug)]
#[error("x")]
pub struct DuplicateSource {
    #[source]
    #[source]
    inner: std::io::Error,
}

#[derive(Error, Debug)]
#[error("x")]
pub struct SourceWithArgs {
    #[source(inner)]
    inner: std::io::Error,
}

#[derive(Error, Debug)]
#[error("{}", .0u8)]
pub struct SuffixedIndex(u8);

#[derive(Error, Debug)]
#[error("{}", .99999999999)]
pub struct HugeIndex(u8);

fn takes(_: &dyn std::error::Error) {}

pub fn uses(a: &EmptyArgs, b: &Bare, c: &TwoDisplays) {
    takes(a);
    takes(b);
    takes(c);
}
