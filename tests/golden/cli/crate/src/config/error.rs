use causeway::Error;

#[derive(Error, Debug)]
pub enum ConfigError {
    #[error("missing key `{0}`")]
    Missing(String),
    #[error("cannot read the configuration")]
    Read(#[from] std::io::Error),
}
