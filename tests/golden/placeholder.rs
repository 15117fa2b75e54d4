// Refused items: the compile error comes first, then the two placeholder impls.
#[derive(Error)]
pub union Bits<T: Copy> {
    a: T,
    b: u8,
}

#[derive(Error, Debug)]
#[error(transparent)]
struct Defaults<'a, T: Clone = String> {
    a: &'a T,
    b: T,
}

#[derive(Error, Debug)]
#[source]
struct WhereClause<T>(T)
where
    T: Clone;

#[derive(Error, Debug)]
#[error("x")]
#[from]
struct NoGenerics;
