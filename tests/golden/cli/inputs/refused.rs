#[derive(causeway::Error, Debug)]
pub enum Refused {
    #[error("fine")]
    Fine,
    Unlabelled,
}
