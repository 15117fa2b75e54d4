#[derive(causeway::Error, Debug)]
#[error("beside the renamed file")]
pub struct Sibling;
