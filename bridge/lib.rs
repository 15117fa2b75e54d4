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

use std::fmt::Write;
use std::str::FromStr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use abi::{
    cw_derive_error, cw_free_output, CwInput, CwOutput, CwToken, CW_ALONE, CW_BRACE, CW_BRACKET,
    CW_GROUP, CW_IDENT, CW_INTERNAL, CW_JOINT, CW_LITERAL, CW_NONE, CW_OK, CW_PARENTHESIS,
    CW_PUNCT, CW_REFUSED, CW_SPAN_CALL_SITE_AT,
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
    let rebuilt = Rebuilder {
        records: output.records(),
        pool: output.pool(),
        spans: &flat.spans,
        call_site: Span::call_site(),
        idents: [const { None }; IDENT_SLOTS],
    }
    .all();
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

// Proc macros run unoptimised in dev builds, where every iterator adaptor,
// closure, `?` and `Option` combinator is a call of its own. The code below
// runs for every token, so it is written as plain loops, indexing and
// matches, and it asks the compiler for as little as it can: each `Span`,
// `Literal` and stream is a round trip into it.

/// The compiler's token trees as records in pre-order. Span id `n` names
/// `spans[n - 1]`; id 0 is the call site. Ids stay below
/// `CW_SPAN_CALL_SITE_AT`, which the engine sets on spans of its own.
#[derive(Default)]
struct Flattener {
    records: Vec<CwToken>,
    pool: String,
    spans: Vec<Span>,
    /// The id of the last span numbered; it stops at `CW_SPAN_CALL_SITE_AT`,
    /// which refuses the item once it is flattened.
    last_span: u32,
}

impl Flattener {
    fn span(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        if self.last_span < CW_SPAN_CALL_SITE_AT {
            self.last_span += 1;
        }
        self.last_span
    }

    /// Appends the printed token to the pool, where `record` refers to it.
    fn text(&mut self, record: &mut CwToken, token: &dyn std::fmt::Display) -> Result<(), String> {
        let start = self.pool.len();
        if write!(self.pool, "{token}").is_err() {
            return Err("a token that does not print".to_owned());
        }
        let (Ok(offset), Ok(len)) = (u32::try_from(start), u32::try_from(self.pool.len() - start))
        else {
            return Err("item too large".to_owned());
        };
        record.offset = offset;
        record.len = len;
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
                    break;
                };
                let Ok(inside) = u32::try_from(self.records.len() - index - 1) else {
                    return Err("group too large".to_owned());
                };
                self.records[index].len = inside;
                trees = rest;
                continue;
            };
            let mut record = CwToken::default();
            match tree {
                TokenTree::Group(group) => {
                    record.kind = CW_GROUP;
                    record.delimiter = match group.delimiter() {
                        Delimiter::Parenthesis => CW_PARENTHESIS,
                        Delimiter::Brace => CW_BRACE,
                        Delimiter::Bracket => CW_BRACKET,
                        Delimiter::None => CW_NONE,
                    };
                    record.span = self.span(group.span());
                    record.span_open = self.span(group.span_open());
                    record.span_close = self.span(group.span_close());
                    open.push((
                        self.records.len(),
                        std::mem::replace(&mut trees, group.stream().into_iter()),
                    ));
                }
                TokenTree::Ident(ident) => {
                    record.kind = CW_IDENT;
                    record.span = self.span(ident.span());
                    self.text(&mut record, &ident)?;
                    // The pool holds a raw identifier without its `r#`.
                    let start = record.offset as usize;
                    let printed = self.pool.as_bytes();
                    if record.len > 2 && printed[start] == b'r' && printed[start + 1] == b'#' {
                        let unraw = self.pool[start + 2..].to_owned();
                        self.pool.truncate(start);
                        self.pool.push_str(&unraw);
                        record.raw = 1;
                        record.len -= 2;
                    }
                }
                TokenTree::Punct(punct) => {
                    record.kind = CW_PUNCT;
                    record.span = self.span(punct.span());
                    record.ch = u32::from(punct.as_char());
                    record.spacing = match punct.spacing() {
                        Spacing::Alone => CW_ALONE,
                        Spacing::Joint => CW_JOINT,
                    };
                }
                TokenTree::Literal(literal) => {
                    record.kind = CW_LITERAL;
                    record.span = self.span(literal.span());
                    self.text(&mut record, &literal)?;
                }
            }
            self.records.push(record);
        }
        if self.last_span == CW_SPAN_CALL_SITE_AT {
            return Err("too many tokens".to_owned());
        }
        Ok(())
    }
}

/// Rebuilds the engine's records into token trees, checking every record.
struct Rebuilder<'a> {
    records: &'a [CwToken],
    pool: &'a [u8],
    spans: &'a [Span],
    call_site: Span,
    /// Identifiers made so far, by `ident_slot` of their text: the output
    /// repeats a few hundred names thousands of times, so each is checked
    /// and made once, then copied with the span of each use.
    idents: [Option<MadeIdent<'a>>; IDENT_SLOTS],
}

const IDENT_SLOTS: usize = 256;

struct MadeIdent<'a> {
    text: &'a [u8],
    ident: Ident,
}

/// The slot of a name that is not empty. Its length and its first and last
/// bytes tell most names apart; a name that meets another in its slot
/// takes the slot over.
fn ident_slot(text: &[u8]) -> usize {
    let len = text.len();
    ((len << 4) ^ (usize::from(text[len - 1]) << 1) ^ usize::from(text[0])) % IDENT_SLOTS
}

/// A group being rebuilt: its delimiter and span, where its trees start in
/// the trees rebuilt so far, and where its enclosing group's records end.
struct OpenGroup {
    delimiter: Delimiter,
    span: Span,
    first_tree: usize,
    parent_end: usize,
}

impl<'a> Rebuilder<'a> {
    /// Every record's tree. Groups are rebuilt with an explicit stack, so
    /// that deep nesting costs heap, not the compiler thread's stack. The
    /// trees of every open group share one list: a group takes its own off
    /// its end when it closes.
    fn all(mut self) -> Result<TokenStream, String> {
        let records = self.records;
        let mut trees: Vec<TokenTree> = Vec::with_capacity(records.len());
        let mut open: Vec<OpenGroup> = Vec::new();
        // Where the records of the innermost open group end.
        let mut end = records.len();
        let mut index = 0;
        loop {
            if index == end {
                let Some(done) = open.pop() else {
                    break;
                };
                let inside = trees.split_off(done.first_tree);
                let mut group = Group::new(done.delimiter, inside.into_iter().collect());
                group.set_span(done.span);
                trees.push(TokenTree::Group(group));
                end = done.parent_end;
                continue;
            }
            let record = &records[index];
            index += 1;
            let Some(span) = self.span(record.span) else {
                return Err(bad(index, "span id"));
            };
            let tree = match record.kind {
                CW_GROUP => {
                    let len = record.len as usize;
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
                    open.push(OpenGroup {
                        delimiter,
                        span,
                        first_tree: trees.len(),
                        parent_end: end,
                    });
                    end = index + len;
                    continue;
                }
                CW_IDENT => self.ident(record, span),
                CW_PUNCT => punct(record, span),
                CW_LITERAL => self.literal(record, span),
                _ => Err("kind"),
            };
            match tree {
                Ok(tree) => trees.push(tree),
                Err(what) => return Err(bad(index, what)),
            }
        }
        Ok(trees.into_iter().collect())
    }

    fn ident(&mut self, record: &CwToken, span: Span) -> Result<TokenTree, &'static str> {
        let Some(text) = self.text(record) else {
            return Err("identifier text");
        };
        if record.raw != 0 || text.is_empty() {
            return match make_ident(text, record.raw, span) {
                Some(ident) => Ok(TokenTree::Ident(ident)),
                None => Err("identifier"),
            };
        }
        let slot = &mut self.idents[ident_slot(text)];
        if let Some(made) = slot {
            if made.text == text {
                let mut ident = made.ident.clone();
                ident.set_span(span);
                return Ok(TokenTree::Ident(ident));
            }
        }
        let Some(ident) = make_ident(text, 0, span) else {
            return Err("identifier");
        };
        *slot = Some(MadeIdent {
            text,
            ident: ident.clone(),
        });
        Ok(TokenTree::Ident(ident))
    }

    fn literal(&self, record: &CwToken, span: Span) -> Result<TokenTree, &'static str> {
        let Some(text) = self.text(record) else {
            return Err("literal text");
        };
        let Ok(text) = std::str::from_utf8(text) else {
            return Err("literal text");
        };
        let mut literal = if is_plain_string(text.as_bytes()) {
            // Made here: lexing it would be a round trip into the compiler.
            Literal::string(&text[1..text.len() - 1])
        } else {
            let Ok(literal) = Literal::from_str(text) else {
                return Err("literal");
            };
            literal
        };
        literal.set_span(span);
        Ok(TokenTree::Literal(literal))
    }

    /// The span of an output id: the call site, an input span, or the call
    /// site located at an input span, which resolves names where the impl
    /// is and reports at that span.
    fn span(&self, id: u32) -> Option<Span> {
        let input = (id & !CW_SPAN_CALL_SITE_AT) as usize;
        let span = if input == 0 {
            self.call_site
        } else if input <= self.spans.len() {
            self.spans[input - 1]
        } else {
            return None;
        };
        if id & CW_SPAN_CALL_SITE_AT == 0 {
            return Some(span);
        }
        Some(self.call_site.located_at(span))
    }

    /// A record's text: its bytes of the pool, if they lie in it.
    fn text(&self, record: &CwToken) -> Option<&'a [u8]> {
        let start = record.offset as usize;
        let len = record.len as usize;
        if start > self.pool.len() || len > self.pool.len() - start {
            return None;
        }
        Some(&self.pool[start..start + len])
    }
}

fn punct(record: &CwToken, span: Span) -> Result<TokenTree, &'static str> {
    if record.ch >= 0x80 {
        return Err("punctuation character");
    }
    let ch = PUNCT_BY_CODE[record.ch as usize];
    if ch == '\0' {
        return Err("punctuation character");
    }
    let spacing = match record.spacing {
        CW_ALONE => Spacing::Alone,
        CW_JOINT => Spacing::Joint,
        _ => return Err("spacing"),
    };
    let mut punct = Punct::new(ch, spacing);
    punct.set_span(span);
    Ok(TokenTree::Punct(punct))
}

/// The characters `Punct::new` accepts.
const PUNCT_CHARS: &[u8] = b"=<>!~+-*/%^&|@.,;:#$?'";

/// Each ASCII code's punctuation character, or `'\0'` for the codes that
/// `Punct::new` refuses. A `static`, read in place: an unoptimised build
/// copies a `const` array whole at every use.
static PUNCT_BY_CODE: [char; 0x80] = {
    let mut table = ['\0'; 0x80];
    let mut at = 0;
    while at < PUNCT_CHARS.len() {
        let code = PUNCT_CHARS[at];
        table[code as usize] = code as char;
        at += 1;
    }
    table
};

/// Whether `text` is an ASCII identifier: a letter or `_`, then letters,
/// digits and `_`.
fn is_ascii_ident(text: &[u8]) -> bool {
    if text.is_empty() || !matches!(text[0], b'a'..=b'z' | b'A'..=b'Z' | b'_') {
        return false;
    }
    let mut at = 1;
    while at < text.len() {
        if !matches!(text[at], b'a'..=b'z' | b'_' | b'A'..=b'Z' | b'0'..=b'9') {
            return false;
        }
        at += 1;
    }
    true
}

/// Whether `text` is a string literal of printable ASCII other than `"` and
/// `\`, which `Literal::string` writes as it stands.
fn is_plain_string(text: &[u8]) -> bool {
    let len = text.len();
    if len < 2 || text[0] != b'"' || text[len - 1] != b'"' {
        return false;
    }
    let mut at = 1;
    while at < len - 1 {
        if !matches!(text[at], b' ' | b'!' | b'#'..=b'[' | b']'..=b'~') {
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
fn make_ident(text: &[u8], raw: u8, span: Span) -> Option<Ident> {
    let raw = match raw {
        0 => false,
        1 => true,
        _ => return None,
    };
    if is_ascii_ident(text) {
        // ASCII bytes are UTF-8 as they stand.
        let Ok(text) = std::str::from_utf8(text) else {
            return None;
        };
        if !raw {
            return Some(Ident::new(text, span));
        }
        if is_not_raw(text) {
            return None;
        }
        return Some(Ident::new_raw(text, span));
    }
    // Other ASCII text is no identifier.
    let mut at = 0;
    while at < text.len() && text[at] < 0x80 {
        at += 1;
    }
    if at == text.len() {
        return None;
    }
    let Ok(text) = std::str::from_utf8(text) else {
        return None;
    };
    let full = if raw {
        format!("r#{text}")
    } else {
        text.to_owned()
    };
    let Ok(stream) = TokenStream::from_str(&full) else {
        return None;
    };
    let mut trees = stream.into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut ident)), None) if ident.to_string() == full => {
            ident.set_span(span);
            Some(ident)
        }
        _ => None,
    }
}

fn is_not_raw(text: &str) -> bool {
    let mut at = 0;
    while at < NOT_RAW.len() {
        if NOT_RAW[at] == text {
            return true;
        }
        at += 1;
    }
    false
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
    let trees = vec![
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("core", span)),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("compile_error", span)),
        punct('!', Spacing::Alone),
        TokenTree::Group(body),
    ];
    trees.into_iter().collect()
}

#[cfg(test)]
mod mirror_tests;
