#[derive(Error, Debug)]
#[error("failed to open {path}: code {code:#x}")]
struct Named {
    path: String,
    code: u32,
}

#[derive(Error, Debug)]
#[error("{0} at {1:?}, again {0}")]
struct Tuple(String, u8);

#[derive(Error, Debug)]
#[error("bad {r#type}")]
struct Raw {
    r#type: String,
}

#[derive(Error, Debug)]
#[error("{code} {detail}", detail = lookup(code))]
struct UserNamed {
    code: u8,
}

#[derive(Error, Debug)]
#[error("{code}", code = 7)]
struct BoundTwice {
    code: u8,
}

#[derive(Error, Debug)]
#[error("{0} and {code}", x)]
struct PositionalNotField {
    code: u8,
}

#[derive(Error, Debug)]
#[error("{a} {}", y,)]
struct TrailingComma {
    a: u8,
}

#[derive(Error, Debug)]
#[error("{{raw}} {x} {LIMIT} {v:w$} {}", 1, w = 3)]
struct Mixed {
    x: u8,
    v: u8,
}

#[derive(Error, Debug)]
#[error("{{")]
struct OnlyEscape;

#[derive(Error, Debug)]
#[error("{x} {")]
struct Unclosed {
    x: u8,
}

#[derive(Error, Debug)]
#[error(r"raw {x} \n")]
struct RawLiteral {
    x: u8,
}

#[derive(Error, Debug)]
#[error("\u{7b}x}")]
struct EscapedBrace {
    x: u8,
}

#[derive(Error, Debug)]
#[error("{value} {value:e} {value:x?}")]
struct TraitTable {
    value: f32,
}

#[derive(Error, Debug)]
#[error("{r#} {r#self}")]
struct UnusableRaw;
