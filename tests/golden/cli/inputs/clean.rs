#[derive(causeway::Error, Debug)]
#[error("clean")]
pub struct Clean;
