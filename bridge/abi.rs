//! The engine's C ABI, mirrored from include/causeway/engine.h.
//!
//! The layout checks below fail the build when a record's size or a field's
//! offset differs from the C header's, which pins the same figures with
//! `static_assert`; a test compares every constant with the header's text.

use std::ffi::c_int;
use std::mem::{align_of, offset_of, size_of};

// enum cw_kind
pub const CW_GROUP: u8 = 0;
pub const CW_IDENT: u8 = 1;
pub const CW_PUNCT: u8 = 2;
pub const CW_LITERAL: u8 = 3;
// enum cw_delimiter
pub const CW_PARENTHESIS: u8 = 0;
pub const CW_BRACE: u8 = 1;
pub const CW_BRACKET: u8 = 2;
pub const CW_NONE: u8 = 3;
// enum cw_spacing
pub const CW_ALONE: u8 = 0;
pub const CW_JOINT: u8 = 1;
// enum cw_status
pub const CW_OK: c_int = 0;
pub const CW_REFUSED: c_int = 1;
pub const CW_INTERNAL: c_int = 2;

pub const CW_SPAN_CALL_SITE_AT: u32 = 0x8000_0000;

#[repr(C)]
#[derive(Clone, Copy, Default)]
pub struct CwToken {
    pub kind: u8,
    pub delimiter: u8,
    pub spacing: u8,
    pub raw: u8,
    pub ch: u32,
    pub span: u32,
    pub span_open: u32,
    pub span_close: u32,
    pub len: u32,
    pub offset: u32,
}

const _: () = {
    assert!(size_of::<CwToken>() == 28 && align_of::<CwToken>() == 4);
    assert!(offset_of!(CwToken, kind) == 0);
    assert!(offset_of!(CwToken, delimiter) == 1);
    assert!(offset_of!(CwToken, spacing) == 2);
    assert!(offset_of!(CwToken, raw) == 3);
    assert!(offset_of!(CwToken, ch) == 4);
    assert!(offset_of!(CwToken, span) == 8);
    assert!(offset_of!(CwToken, span_open) == 12);
    assert!(offset_of!(CwToken, span_close) == 16);
    assert!(offset_of!(CwToken, len) == 20);
    assert!(offset_of!(CwToken, offset) == 24);
};

#[repr(C)]
pub struct CwInput {
    pub tokens: *const CwToken,
    pub count: usize,
    pub pool: *const u8,
    pub pool_len: usize,
}

#[repr(C)]
pub struct CwOutput {
    pub tokens: *mut CwToken,
    pub count: usize,
    pub pool: *mut u8,
    pub pool_len: usize,
}

// Pointers and sizes follow each other without padding.
const WORD: usize = size_of::<usize>();
const _: () = {
    assert!(size_of::<CwInput>() == 4 * WORD);
    assert!(offset_of!(CwInput, count) == WORD && offset_of!(CwInput, pool) == 2 * WORD);
    assert!(offset_of!(CwInput, pool_len) == 3 * WORD);
    assert!(size_of::<CwOutput>() == 4 * WORD);
    assert!(offset_of!(CwOutput, count) == WORD && offset_of!(CwOutput, pool) == 2 * WORD);
    assert!(offset_of!(CwOutput, pool_len) == 3 * WORD);
};

// The engine never unwinds: nothing is thrown across this boundary, and an
// internal failure comes back as `CW_INTERNAL` with a compile error in the
// output (engine.h says the same). So these are plain `extern "C"`
// functions, not `extern "C-unwind"`.
extern "C" {
    pub fn cw_derive_error(input: *const CwInput, output: *mut CwOutput) -> c_int;
    pub fn cw_free_output(output: *mut CwOutput);
}
