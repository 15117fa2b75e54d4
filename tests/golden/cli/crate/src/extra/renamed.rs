// A `#[path]` file: its children sit beside it, and naming itself again
// would be a cycle.
mod sibling;
#[path = "renamed.rs"]
mod again;

#[derive(causeway::Error, Debug)]
#[error(transparent)]
pub struct Refused;
