#[derive(Error, Debug)]
#[error("{} {} {}", .code, .0, .1.len())]
struct Basic(u8, String);

#[derive(Error, Debug)]
#[error("{} {}", .0.1, .1.0.len())]
struct Nested((u8, u8), (String,));

#[derive(Error, Debug)]
#[error("{} {} {} {}", x.y, f().z, foo(.bar, &.baz), [.a, .b])]
struct Calls;

#[derive(Error, Debug)]
#[error("{} {} {}", n = .count + 1, .a - .b, if .ok { "yes" } else { "no" })]
struct Operators;

#[derive(Error, Debug)]
#[error("{:?} {}", S { a: .b }, .self)]
struct Kept;

#[derive(Error, Debug)]
#[error("x" .y)]
struct NoCommaFirst;

#[derive(Error, Debug)]
#[error("{} {} {}", ._, .r#type, .1e3)]
struct Odd;
