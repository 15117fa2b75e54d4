#[derive(causeway::Error, Debug)]
#[error("proxy refused")]
pub struct ProxyRefused;
