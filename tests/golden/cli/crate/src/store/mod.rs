mod disk;

#[derive(causeway::Error, Debug)]
#[error("store closed")]
pub struct Closed;
