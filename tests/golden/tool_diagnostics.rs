// Diagnostics count columns in characters and underline one line.

#[derive(Error, Debug)]
#[error("é")] #[error("second")]
struct Twice;

#[derive(Error)]
	pub union U {
    a: u8,
}

#[derive(Error, Debug)]
#[error("{}", .0u8)]
struct Suffixed(u8);
