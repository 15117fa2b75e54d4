//! Whether the engine's static library is one that the derive can link: it
//! must define the C ABI's entry points in native code.
//!
//! A flag such as `-flto` (distribution build flags carry it) makes objects
//! of link-time-optimisation code, which the archive holds like any other
//! and which rustc cannot read when it links the derive: the derive would
//! build and then fail to load. So the build reads the archive's objects
//! (ELF, Mach-O or COFF, the formats of every platform the derive builds on)
//! and looks for the definitions in their symbol tables. The toolchain's own
//! `nm` would not do: it reads LTO objects through its plugin as if they
//! were native.
//!
//! Every read is bounds-checked: a field beyond the end of the file reads as
//! 0, so a file that is not what it claims to be defines nothing, and never
//! panics. Plain loops over bytes keep the build script's compile cheap.

/// The functions of the C ABI (`include/causeway/engine.h`) that the bridge
/// calls.
pub const ENTRY_POINTS: [&str; 2] = ["cw_derive_error", "cw_free_output"];

/// Which of `ENTRY_POINTS` the objects read so far define.
type Found = [bool; ENTRY_POINTS.len()];

/// Whether an `ar` archive (GNU, BSD or Microsoft's `.lib`) defines every
/// one of `ENTRY_POINTS` in one of its objects.
pub fn defines_entry_points(archive: &[u8]) -> bool {
    let mut found = [false; ENTRY_POINTS.len()];
    if !archive.starts_with(b"!<arch>\n") {
        return false;
    }
    let mut at = 8;
    while at + 60 <= archive.len() {
        let header = &archive[at..at + 60];
        let start = at + 60;
        let end = start + decimal(&header[48..58]).min(archive.len() - start);
        let mut member = &archive[start..end];
        // Members start at even offsets.
        at = end + (end - start) % 2;
        let mut name = &header[..16];
        // A BSD archive puts a long name at the start of the member's data.
        if name.starts_with(b"#1/") {
            (name, member) = member.split_at(decimal(&name[3..]).min(member.len()));
        }
        // The symbol indexes and the long-name table are not objects.
        let index = name.starts_with(b"/ ") || name.starts_with(b"// ");
        if !index && !name.starts_with(b"/SYM64/") && !name.starts_with(b"__.SYMDEF") {
            object_symbols(member, &mut found);
        }
    }
    found == [true; ENTRY_POINTS.len()]
}

/// Marks each entry point that an object file defines.
fn object_symbols(data: &[u8], found: &mut Found) {
    if data.starts_with(b"\x7fELF") {
        elf_symbols(data, found);
    } else if data.starts_with(b"\xcf\xfa\xed\xfe") || data.starts_with(b"\xce\xfa\xed\xfe") {
        macho_symbols(data, found);
    } else if data.starts_with(b"\xca\xfe\xba\xbe") {
        // A universal Mach-O file: each architecture's object in turn, from
        // a table of 20-byte records after the count.
        let mut count = offset(data, 0, 4, 4, true);
        let mut at = 8;
        while count > 0 && at < data.len() {
            count -= 1;
            let start = offset(data, at, 8, 4, true);
            let size = offset(data, at, 12, 4, true);
            macho_symbols(&data[start..(start + size).min(data.len())], found);
            at += 20;
        }
    } else {
        coff_symbols(data, found);
    }
}

/// Marks `name` when it is a defined entry point. Mach-O and 32-bit Windows
/// names carry a leading underscore.
fn mark(found: &mut Found, name: &[u8]) {
    let mut index = 0;
    while index < ENTRY_POINTS.len() {
        let entry = ENTRY_POINTS[index].as_bytes();
        if name == entry || (name.starts_with(b"_") && &name[1..] == entry) {
            found[index] = true;
        }
        index += 1;
    }
}

/// Where ELF keeps the fields that the check reads, in 32-bit and 64-bit
/// files: offsets in the file header, a section header and a symbol.
struct ElfLayout {
    /// The size of an address, offset or size.
    word: usize,
    /// `e_shoff`, `e_shentsize` and `e_shnum`.
    section_table: usize,
    section_entry: usize,
    section_count: usize,
    /// `sh_offset`, `sh_size` and `sh_link`.
    section_start: usize,
    section_size: usize,
    section_link: usize,
    /// A symbol's size, its `st_info` and its `st_shndx`.
    symbol_size: usize,
    symbol_info: usize,
    symbol_section: usize,
}

const ELF_LAYOUTS: [ElfLayout; 2] = [
    ElfLayout {
        word: 4,
        section_table: 0x20,
        section_entry: 0x2e,
        section_count: 0x30,
        section_start: 16,
        section_size: 20,
        section_link: 24,
        symbol_size: 16,
        symbol_info: 12,
        symbol_section: 14,
    },
    ElfLayout {
        word: 8,
        section_table: 0x28,
        section_entry: 0x3a,
        section_count: 0x3c,
        section_start: 24,
        section_size: 32,
        section_link: 40,
        symbol_size: 24,
        symbol_info: 4,
        symbol_section: 6,
    },
];

/// ELF, 32 or 64 bits, either byte order: every `SHT_SYMTAB` section. A
/// GCC LTO object's symbols define nothing; a fat one has native code and
/// real symbols beside its LTO sections.
fn elf_symbols(data: &[u8], found: &mut Found) {
    let layout = &ELF_LAYOUTS[usize::from(read(data, 0, 4, 1, false) == 2)];
    let (word, big) = (layout.word, read(data, 0, 5, 1, false) == 2);
    let table = offset(data, 0, layout.section_table, word, big);
    let entry = offset(data, 0, layout.section_entry, 2, big);
    let mut count = offset(data, 0, layout.section_count, 2, big);
    // With 0xff00 sections or more, the first section header holds the count.
    if count == 0 {
        count = offset(data, table, layout.section_size, word, big);
    }
    let mut section = table;
    while count > 0 && section < data.len() {
        count -= 1;
        // SHT_SYMTAB, with its string table's section index in sh_link.
        if read(data, section, 4, 4, big) == 2 {
            let mut symbol = offset(data, section, layout.section_start, word, big);
            let end = symbol + offset(data, section, layout.section_size, word, big);
            let link = offset(data, section, layout.section_link, 4, big);
            let names_header = table + link.saturating_mul(entry);
            let names = offset(data, names_header, layout.section_start, word, big);
            while symbol + layout.symbol_size <= end.min(data.len()) {
                let binding = read(data, symbol, layout.symbol_info, 1, big) >> 4;
                // Global, weak and unique symbols in a section; local ones
                // are never linked to.
                if binding != 0 && read(data, symbol, layout.symbol_section, 2, big) != 0 {
                    mark(found, name(data, names + offset(data, symbol, 0, 4, big)));
                }
                symbol += layout.symbol_size;
            }
        }
        section += entry;
    }
}

/// Mach-O, 32 or 64 bits, by its `LC_SYMTAB` load command.
fn macho_symbols(data: &[u8], found: &mut Found) {
    let wide = data.starts_with(b"\xcf");
    let entry = if wide { 16 } else { 12 };
    let mut at = if wide { 32 } else { 28 };
    let mut commands = offset(data, 0, 16, 4, false);
    while commands > 0 && at < data.len() {
        commands -= 1;
        if read(data, at, 0, 4, false) == 2 {
            let mut symbol = offset(data, at, 8, 4, false);
            let mut count = offset(data, at, 12, 4, false);
            let names = offset(data, at, 16, 4, false);
            while count > 0 && symbol < data.len() {
                count -= 1;
                let kind = read(data, symbol, 4, 1, false);
                // External, no debugging entry, and a type other than N_UNDF.
                if kind & 0xe1 == 1 && kind & 0x0e != 0 {
                    mark(found, name(data, names + offset(data, symbol, 0, 4, false)));
                }
                symbol += entry;
            }
        }
        // A command's size, which is never below 8 in a real file.
        let size = offset(data, at, 4, 4, false);
        at += if size < 8 { 8 } else { size };
    }
}

/// The class of MSVC's `/bigobj` objects; any other anonymous object (such
/// as a `/GL` one) holds code for link-time code generation.
const BIGOBJ_CLASS: &[u8] = b"\xc7\xa1\xba\xd1\xee\xba\xa9\x4b\xaf\x20\xfa\xf6\x6a\xa4\xdc\xb8";

/// COFF, plain or `/bigobj`. A plain object has its machine type as the
/// only magic: x86, x86-64, and 64-bit and 32-bit Arm (with its EC mode).
fn coff_symbols(data: &[u8], found: &mut Found) {
    let machine = read(data, 0, 0, 2, false);
    // Where the symbol table and its count are, the size of a record, and
    // how wide its section number is.
    let (table, count, entry, number) = if data.starts_with(b"\0\0\xff\xff") {
        if data.len() < 28 || &data[12..28] != BIGOBJ_CLASS {
            return;
        }
        (
            offset(data, 0, 48, 4, false),
            offset(data, 0, 52, 4, false),
            20,
            4,
        )
    } else if matches!(machine, 0x14c | 0x8664 | 0xaa64 | 0x1c4 | 0xa641) {
        (
            offset(data, 0, 8, 4, false),
            offset(data, 0, 12, 4, false),
            18,
            2,
        )
    } else {
        return;
    };
    // The string table follows the symbols.
    let names = table + count.saturating_mul(entry);
    let mut symbol = table;
    while symbol < names.min(data.len()) {
        let section = read(data, symbol, 12, number, false);
        let class = read(data, symbol, 14 + number, 1, false);
        // External and weak external symbols in a section: section numbers
        // are signed, and 0 and below are undefined, absolute or debugging.
        if (class == 2 || class == 105) && section != 0 && section >> (8 * number - 1) == 0 {
            // A long name is an offset into the string table; a short one
            // is the record's first 8 bytes.
            let long = read(data, symbol, 0, 4, false) == 0;
            let short = &data[symbol..(symbol + 8).min(data.len())];
            mark(
                found,
                if long {
                    name(data, names + offset(data, symbol, 4, 4, false))
                } else {
                    name(short, 0)
                },
            );
        }
        // The record and its auxiliary records.
        symbol += entry * (1 + offset(data, symbol, 15 + number, 1, false));
    }
}

/// The unsigned field of `size` bytes at `at` in the record at `base`, or 0
/// when it is not all in the file; `usize::MAX` when it does not fit.
fn read(data: &[u8], base: usize, at: usize, size: usize, big: bool) -> usize {
    let start = base + at;
    if start > data.len() || data.len() - start < size {
        return 0;
    }
    let mut value: usize = 0;
    let mut index = 0;
    while index < size {
        let byte = data[start + if big { index } else { size - 1 - index }];
        value = value.saturating_mul(256) | usize::from(byte);
        index += 1;
    }
    value
}

/// A field that holds an offset, size or count: none of them can exceed the
/// file's length, so a larger value is cut to it.
fn offset(data: &[u8], base: usize, at: usize, size: usize, big: bool) -> usize {
    read(data, base, at, size, big).min(data.len())
}

/// The NUL-terminated name at `at`.
fn name(data: &[u8], at: usize) -> &[u8] {
    let start = at.min(data.len());
    let mut end = start;
    while end < data.len() && data[end] != 0 {
        end += 1;
    }
    &data[start..end]
}

/// A decimal number in an archive header's field, padded with spaces; 0
/// when it is none.
pub fn decimal(field: &[u8]) -> usize {
    let mut value: usize = 0;
    for &byte in field {
        if !byte.is_ascii_digit() || value > usize::MAX / 10 - 9 {
            break;
        }
        value = value * 10 + usize::from(byte - b'0');
    }
    value
}

#[cfg(test)]
#[path = "library_tests.rs"]
mod tests;
