mod error;
// Within config.rs, an inline module's `#[path]` starts from config/.
#[path = "deep"]
mod layered {
    #[path = "inner.rs"]
    mod inner;
}
