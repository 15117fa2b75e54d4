#[derive(Error, Debug)]
#[error("layer {0} is missing")]
pub struct LayerMissing(pub u32);
