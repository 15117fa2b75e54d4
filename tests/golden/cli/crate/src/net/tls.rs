#[derive(causeway::Error, Debug)]
#[error("bad certificate")]
pub struct BadCertificate;
