#[derive(causeway::Error, Debug)]
#[error("never closed)]
pub struct Open;
