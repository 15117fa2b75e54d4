//! The [`#[derive(Error)]`](derive@Error) engine of
//! [`causeway`](https://docs.rs/causeway): depend on `causeway`, which
//! re-exports the derive, not on this crate. Generated code names
//! `causeway`'s support items, so it builds only where `causeway` is a
//! dependency.

// The bridge between the compiler and the C++ engine: it flattens the item's
// token trees into records, numbers every span, hands the records to the
// engine over its C ABI, and rebuilds the engine's output with the original
// spans. It knows nothing of Rust syntax beyond token trees, and it never
// panics: anything it cannot rebuild becomes a compile error.

mod abi;

use std::str::FromStr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use abi::{
    cw_derive_error, cw_free_output, CwInput, CwOutput, CwToken, CW_ALONE, CW_BRACE, CW_BRACKET,
    CW_GROUP, CW_IDENT, CW_INTERNAL, CW_JOINT, CW_LITERAL, CW_NONE, CW_OK,
    CW_PARENTHESIS, CW_PUNCT, CW_REFUSED, CW_SPAN_CALL_SITE_AT,
};

/// Derives `Display` and `std::error::Error` for a struct or enum, and `From`
/// for the errors it wraps. Use it through the `causeway` crate.
///
// A proc-macro crate's doctests cannot use the derive, which needs
// `causeway`: the runtime crate's documentation runs the same examples.
/// ```ignore
/// use causeway::Error;
///
/// #[derive(Error, Debug)]
/// pub enum LoadError {
///     #[error("missing key `{0}`")]
///     Missing(String),
///     #[error("cannot read {path}")]
///     Read { path: String, #[source] inner: std::io::Error },
///     #[error(transparent)]
///     Io(#[from] std::io::Error),
/// }
/// ```
///
/// - [`#[error("...")]`][error]: the `Display` text, naming fields as
///   `{field}` or `{0}` with any format spec, and further arguments as in
///   `format!`
/// - [`#[error(transparent)]`][transparent]: `Display` and `source()` of the
///   one field
/// - [`#[source]`][source]: the field that `source()` returns (a field named
///   `source` needs no attribute)
/// - [`#[from]`][from]: the source, and `impl From<FieldType>`
/// - [`#[backtrace]`][backtrace]: the error's backtrace
///
/// It does not derive `Debug`. It works in `#![no_std]` crates too: see
/// [`no_std` crates][no_std].
///
/// [error]: https://docs.rs/causeway/latest/causeway/#messages-error
/// [transparent]: https://docs.rs/causeway/latest/causeway/#forwarding-errortransparent
/// [source]: https://docs.rs/causeway/latest/causeway/#sources-source-and-fields-named-source
/// [from]: https://docs.rs/causeway/latest/causeway/#conversions-from
/// [backtrace]: https://docs.rs/causeway/latest/causeway/#backtraces-backtrace-fields-and-backtrace
/// [no_std]: https://docs.rs/causeway/latest/causeway/#no_std-crates
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    match expand(input) {
        Ok(tokens) => tokens,
        Err(message) => internal_error(&message),
    }
}

/// Releases the engine's output with the engine's own call.
struct Output(CwOutput);

impl Drop for Output {
    fn drop(&mut self) {
        // SAFETY: the output was filled by `cw_derive_error` and is freed once.
        unsafe { cw_free_output(&mut self.0) };
    }
}

impl Output {
    fn records(&self) -> &[CwToken] {
        if self.0.tokens.is_null() || self.0.count == 0 {
            return &[];
        }
        // SAFETY: the engine hands out `count` records at `tokens`, alive
        // until `cw_free_output`.
        unsafe { std::slice::from_raw_parts(self.0.tokens, self.0.count) }
    }

    fn pool(&self) -> &[u8] {
        if self.0.pool.is_null() || self.0.pool_len == 0 {
            return &[];
        }
        // SAFETY: as for `records`.
        unsafe { std::slice::from_raw_parts(self.0.pool, self.0.pool_len) }
    }
}

fn expand(input: TokenStream) -> Result<TokenStream, String> {
    let mut flat = Flattener::default();
    flat.stream(input)?;
    let cw_input = CwInput {
        tokens: flat.records.as_ptr(),
        count: flat.records.len(),
        pool: flat.pool.as_ptr(),
        pool_len: flat.pool.len(),
    };
    let mut output = Output(CwOutput {
        tokens: std::ptr::null_mut(),
        count: 0,
        pool: std::ptr::null_mut(),
        pool_len: 0,
    });
    // SAFETY: the input points into `flat`, alive for the call; the engine
    // fills `output`, which `Output` frees.
    let status = unsafe { cw_derive_error(&cw_input, &mut output.0) };
    // The pool is checked once, so that each record's text is a slice of it.
    let rebuilt = std::str::from_utf8(output.pool())
        .map_err(|_| "text not UTF-8".to_owned())
        .and_then(|pool| {
            Rebuilder {
                records: output.records(),
                pool,
                spans: &flat.spans,
            }
            .all()
        });
    match (status, rebuilt) {
        (CW_OK | CW_REFUSED, Ok(tokens)) => Ok(tokens),
        // The engine failed and says so in a compile error of its own.
        (CW_INTERNAL, Ok(tokens)) if !tokens.is_empty() => Ok(tokens),
        (CW_OK | CW_REFUSED | CW_INTERNAL, Err(message)) => {
            Err(format!("unreadable engine output: {message}"))
        }
        (CW_INTERNAL, Ok(_)) => Err("the engine failed without a message".to_owned()),
        (other, _) => Err(format!("unknown engine status {other}")),
    }
}

/// The compiler's token trees as records in pre-order. Span id `n` names
/// `spans[n - 1]`; id 0 is the call site. Ids stay below
/// `CW_SPAN_CALL_SITE_AT`, which the engine sets on spans of its own.
#[derive(Default)]
struct Flattener {
    records: Vec<CwToken>,
    pool: Vec<u8>,
    spans: Vec<Span>,
}

/// A token tree that is no group: one record, with nothing inside it.
enum Leaf {
    Ident(Ident),
    Punct(Punct),
    Literal(Literal),
}

impl Flattener {
    fn span(&mut self, span: Span) -> Result<u32, String> {
        self.spans.push(span);
        u32::try_from(self.spans.len())
            .ok()
            .filter(|&id| id < CW_SPAN_CALL_SITE_AT)
            .ok_or_else(|| "too many tokens".to_owned())
    }

    fn text(&mut self, record: &mut CwToken, text: &str) -> Result<(), String> {
        record.offset = u32::try_from(self.pool.len()).map_err(|_| "item too large".to_owned())?;
        record.len = u32::try_from(text.len()).map_err(|_| "token too large".to_owned())?;
        self.pool.extend_from_slice(text.as_bytes());
        Ok(())
    }

    /// Flattens `stream`. Groups are entered with an explicit stack (each
    /// open group's record and the trees left after it), so that deep
    /// nesting costs heap, not the compiler thread's stack.
    fn stream(&mut self, stream: TokenStream) -> Result<(), String> {
        let mut open: Vec<(usize, proc_macro::token_stream::IntoIter)> = Vec::new();
        let mut trees = stream.into_iter();
        loop {
            let Some(tree) = trees.next() else {
                let Some((index, rest)) = open.pop() else {
                    return Ok(());
                };
                self.records[index].len = u32::try_from(self.records.len() - index - 1)
                    .map_err(|_| "group too large".to_owned())?;
                trees = rest;
                continue;
            };
            let leaf = match tree {
                TokenTree::Group(group) => {
                    let record = self.group(&group)?;
                    open.push((
                        self.records.len(),
                        std::mem::replace(&mut trees, group.stream().into_iter()),
                    ));
                    self.records.push(record);
                    continue;
                }
                TokenTree::Ident(ident) => Leaf::Ident(ident),
                TokenTree::Punct(punct) => Leaf::Punct(punct),
                TokenTree::Literal(literal) => Leaf::Literal(literal),
            };
            self.leaf(leaf)?;
        }
    }

    /// A group's record; its contents follow it.
    fn group(&mut self, group: &Group) -> Result<CwToken, String> {
        Ok(CwToken {
            kind: CW_GROUP,
            delimiter: match group.delimiter() {
                Delimiter::Parenthesis => CW_PARENTHESIS,
                Delimiter::Brace => CW_BRACE,
                Delimiter::Bracket => CW_BRACKET,
                Delimiter::None => CW_NONE,
            },
            span: self.span(group.span())?,
            span_open: self.span(group.span_open())?,
            span_close: self.span(group.span_close())?,
            ..CwToken::default()
        })
    }

    fn leaf(&mut self, leaf: Leaf) -> Result<(), String> {
        let mut record = CwToken::default();
        match leaf {
            Leaf::Ident(ident) => {
                record.kind = CW_IDENT;
                record.span = self.span(ident.span())?;
                let text = ident.to_string();
                let unraw = match text.strip_prefix("r#") {
                    Some(unraw) => {
                        record.raw = 1;
                        unraw
                    }
                    None => &text,
                };
                self.text(&mut record, unraw)?;
            }
            Leaf::Punct(punct) => {
                record.kind = CW_PUNCT;
                record.span = self.span(punct.span())?;
                record.ch = u32::from(punct.as_char());
                record.spacing = match punct.spacing() {
                    Spacing::Alone => CW_ALONE,
                    Spacing::Joint => CW_JOINT,
                };
            }
            Leaf::Literal(literal) => {
                record.kind = CW_LITERAL;
                record.span = self.span(literal.span())?;
                self.text(&mut record, &literal.to_string())?;
            }
        }
        self.records.push(record);
        Ok(())
    }
}

/// Rebuilds the engine's records into token trees, checking every record.
struct Rebuilder<'a> {
    records: &'a [CwToken],
    pool: &'a str,
    spans: &'a [Span],
}

/// A group being rebuilt: where its records end, its delimiter and span,
/// and the trees rebuilt so far.
struct OpenGroup {
    end: usize,
    delimiter: Delimiter,
    span: Span,
    trees: Vec<TokenTree>,
}

impl Rebuilder<'_> {
    /// Every record's tree. Groups are rebuilt with an explicit stack, so
    /// that deep nesting costs heap, not the compiler thread's stack; the
    /// top-level trees stand apart from it.
    fn all(&self) -> Result<TokenStream, String> {
        let mut top_level: Vec<TokenTree> = Vec::new();
        let mut stack: Vec<OpenGroup> = Vec::new();
        let mut index = 0;
        loop {
            let end = stack.last().map_or(self.records.len(), |open| open.end);
            if index == end {
                let Some(done) = stack.pop() else {
                    return Ok(top_level.into_iter().collect());
                };
                let mut group = Group::new(done.delimiter, done.trees.into_iter().collect());
                group.set_span(done.span);
                let parent = stack
                    .last_mut()
                    .map_or(&mut top_level, |open| &mut open.trees);
                parent.push(TokenTree::Group(group));
                continue;
            }
            let record = &self.records[index];
            index += 1;
            let span = self.span(record.span, index)?;
            if record.kind != CW_GROUP {
                let tree = self.leaf(record, index, span)?;
                stack
                    .last_mut()
                    .map_or(&mut top_level, |open| &mut open.trees)
                    .push(tree);
                continue;
            }
            let len = usize::try_from(record.len).map_err(|_| bad(index, "group length"))?;
            if len > end - index {
                return Err(bad(index, "group runs past its enclosing group"));
            }
            let delimiter = match record.delimiter {
                CW_PARENTHESIS => Delimiter::Parenthesis,
                CW_BRACE => Delimiter::Brace,
                CW_BRACKET => Delimiter::Bracket,
                CW_NONE => Delimiter::None,
                _ => return Err(bad(index, "delimiter")),
            };
            stack.push(OpenGroup {
                end: index + len,
                delimiter,
                span,
                trees: Vec::new(),
            });
        }
    }

    /// The identifier, punctuation or literal of one record.
    fn leaf(&self, record: &CwToken, index: usize, span: Span) -> Result<TokenTree, String> {
        match record.kind {
            CW_IDENT => Ok(TokenTree::Ident(
                make_ident(self.text(record, index)?, record.raw, span)
                    .ok_or_else(|| bad(index, "identifier"))?,
            )),
            CW_PUNCT => {
                let ch = char::from_u32(record.ch)
                    .filter(|&ch| is_punct_char(ch))
                    .ok_or_else(|| bad(index, "punctuation character"))?;
                let spacing = match record.spacing {
                    CW_ALONE => Spacing::Alone,
                    CW_JOINT => Spacing::Joint,
                    _ => return Err(bad(index, "spacing")),
                };
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(span);
                Ok(TokenTree::Punct(punct))
            }
            CW_LITERAL => {
                let mut literal = Literal::from_str(self.text(record, index)?)
                    .map_err(|_| bad(index, "literal"))?;
                literal.set_span(span);
                Ok(TokenTree::Literal(literal))
            }
            _ => Err(bad(index, "kind")),
        }
    }

    /// The span of an output id: the call site, an input span, or the call
    /// site located at an input span, which resolves names where the impl
    /// is and reports at that span.
    fn span(&self, id: u32, index: usize) -> Result<Span, String> {
        let input = id & !CW_SPAN_CALL_SITE_AT;
        let span = if input == 0 {
            Span::call_site()
        } else {
            usize::try_from(input - 1)
                .ok()
                .and_then(|at| self.spans.get(at))
                .copied()
                .ok_or_else(|| bad(index, "span id"))?
        };
        if id & CW_SPAN_CALL_SITE_AT == 0 {
            return Ok(span);
        }
        Ok(Span::call_site().located_at(span))
    }

    fn text(&self, record: &CwToken, index: usize) -> Result<&str, String> {
        let start = usize::try_from(record.offset).map_err(|_| bad(index, "text offset"))?;
        let len = usize::try_from(record.len).map_err(|_| bad(index, "text length"))?;
        start
            .checked_add(len)
            .and_then(|end| self.pool.get(start..end))
            .ok_or_else(|| bad(index, "text outside the pool or splitting a character"))
    }
}

// Proc macros run unoptimised in dev builds, where every iterator adaptor
// and closure costs a call per character: the checks below that run for
// every token are plain matches and loops.

/// The characters `Punct::new` accepts.
fn is_punct_char(ch: char) -> bool {
    matches!(
        ch,
        '=' | '<' | '>' | '!' | '~' | '+' | '-' | '*' | '/' | '%' | '^' | '&' | '|' | '@' | '.'
            | ',' | ';' | ':' | '#' | '$' | '?' | '\''
    )
}

/// Whether `text` is an ASCII identifier: a letter or `_`, then letters,
/// digits and `_`.
fn is_ascii_ident(text: &[u8]) -> bool {
    let Some((&first, rest)) = text.split_first() else {
        return false;
    };
    if !matches!(first, b'a'..=b'z' | b'A'..=b'Z' | b'_') {
        return false;
    }
    let mut at = 0;
    while at < rest.len() {
        if !matches!(rest[at], b'a'..=b'z' | b'A'..=b'Z' | b'0'..=b'9' | b'_') {
            return false;
        }
        at += 1;
    }
    true
}

/// Identifiers that `Ident::new_raw` refuses.
const NOT_RAW: [&str; 5] = ["_", "crate", "self", "super", "Self"];

fn bad(index: usize, what: &str) -> String {
    format!("record {}: invalid {what}", index - 1)
}

/// An identifier from its text, or nothing where `Ident::new` would panic.
/// ASCII text is checked here; other text goes through the compiler's own
/// lexer, which must yield exactly this one identifier.
fn make_ident(text: &str, raw: u8, span: Span) -> Option<Ident> {
    let raw = match raw {
        0 => false,
        1 => true,
        _ => return None,
    };
    if raw && NOT_RAW.contains(&text) {
        return None;
    }
    if is_ascii_ident(text.as_bytes()) {
        return Some(if raw {
            Ident::new_raw(text, span)
        } else {
            Ident::new(text, span)
        });
    }
    if text.is_ascii() {
        return None;
    }
    let full = if raw {
        format!("r#{text}")
    } else {
        text.to_owned()
    };
    let mut trees = TokenStream::from_str(&full).ok()?.into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut ident)), None) if ident.to_string() == full => {
            ident.set_span(span);
            Some(ident)
        }
        _ => None,
    }
}

/// `::core::compile_error! { "..." }` for a failure of the derive itself.
fn internal_error(detail: &str) -> TokenStream {
    let message = format!(
        "causeway: internal error in the derive ({detail}); please report a bug with the item that triggered it"
    );
    let span = Span::call_site();
    let punct = |ch, spacing| {
        let mut punct = Punct::new(ch, spacing);
        punct.set_span(span);
        TokenTree::Punct(punct)
    };
    let mut literal = Literal::string(&message);
    literal.set_span(span);
    let mut body = Group::new(Delimiter::Brace, TokenTree::Literal(literal).into());
    body.set_span(span);
    [
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("core", span)),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("compile_error", span)),
        punct('!', Spacing::Alone),
        TokenTree::Group(body),
    ]
    .into_iter()
    .collect()
}

#[cfg(test)]
mod mirror_tests;
