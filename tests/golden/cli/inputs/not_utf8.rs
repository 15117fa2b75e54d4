#[derive(causeway::Error, Debug)]
#[error("café")]
pub struct Latin1;
