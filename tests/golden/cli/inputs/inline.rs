// Inline modules give the module path; `mod name;` is not followed outside
// crate mode.
mod elsewhere;

mod outer {
    #[derive(causeway::Error, Debug)]
    #[error("outer")]
    pub struct Shallow;

    pub(crate) mod inner {
        #[derive(causeway::Error, Debug)]
        #[error("inner")]
        pub struct Deep;
    }
}
