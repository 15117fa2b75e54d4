// A union is refused with one error at the item; the placeholder impls keep
// it usable as an error, so the call below reports nothing more.
use causeway::Error;

#[derive(Error)]
pub union U {
    a: u8,
}

impl std::fmt::Debug for U {
    fn fmt(&self, formatter: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        formatter.write_str("U")
    }
}

fn takes(_: &dyn std::error::Error) {}

pub fn f(u: &U) {
    takes(u);
}
