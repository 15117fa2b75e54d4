#[derive(causeway::Error, Debug)]
#[error("disk full: {free} bytes free")]
pub struct DiskFull {
    free: u64,
}
