#[derive(causeway::Error, Debug)]
#[error("before the fault")]
pub struct Before;

mod inner {
    #[derive(causeway::Error, Debug)]
    #[error("inside a module before the fault")]
    pub struct Inside;
}

fn fault() -> &'static str {
    "never closed
}
