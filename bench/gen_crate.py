#!/usr/bin/env python3
"""Generates a library crate of N error types in three flavours of the same types.

  causeway     `#[derive(Error, Debug)]` from causeway, with `#[error]`, `#[source]`,
               `#[from]` and `#[error(transparent)]`.
  hand         the same types with `#[derive(Debug)]` only, followed by the impls that
               `causeway-expand` prints for them: the derive's own output,
               written out by hand. It depends on a local copy of the runtime's
               `__private` module (a crate named `causeway` holding nothing else), so
               no procedural macro is built or run: the cost floor.
  derive_more  derive_more 0.99's `Display`, `Error` and `From` derives, with the same
               Display output (`#[display(fmt = "...", args)]`), served from Debian's
               local registry directory by a crate-local `.cargo/config.toml`.

The type mix is drawn from a seeded generator, so a given N and seed always give the
same crate: named and tuple structs, unit structs, enums of 3 to 20 variants, `#[from]`
and `#[source]` fields, transparent structs and variants, format strings naming fields
(`{path}`, `{0}`, `{code:#x}`, `{value:?}`), generic and lifetime-generic types. Sources
are standard library errors or error types defined earlier in the crate.

Each flavour also gets `examples/display.rs`, which builds a value of every type (every
variant of every enum) and prints its Display text and `source()` chain; the driver
compares these outputs across flavours.

Usage: gen_crate.py [--n N] [--seed S] [--out DIR] [--expand PATH] [--workspace DIR]
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass, field
from typing import List, Optional, Tuple, Union

# Standard library error types, with an expression that builds one.
STD_SOURCES = [
    ("std::io::Error", 'std::io::Error::new(std::io::ErrorKind::Other, "disk on fire")'),
    ("std::num::ParseIntError", '"x1".parse::<i32>().unwrap_err()'),
    ("std::num::ParseFloatError", '"x.5".parse::<f64>().unwrap_err()'),
    ("std::str::ParseBoolError", '"maybe".parse::<bool>().unwrap_err()'),
    ("std::char::ParseCharError", '"ab".parse::<char>().unwrap_err()'),
    ("std::string::FromUtf8Error", "String::from_utf8(vec![0xff_u8]).unwrap_err()"),
    ("std::str::Utf8Error", 'std::str::from_utf8(b"\\xff").unwrap_err()'),
    ("std::fmt::Error", "std::fmt::Error"),
    ("std::num::TryFromIntError", "u8::try_from(300_i32).unwrap_err()"),
    ("std::array::TryFromSliceError", "<[u8; 2]>::try_from(&[1_u8][..]).unwrap_err()"),
    ("std::env::VarError", "std::env::VarError::NotPresent"),
    ("std::ffi::NulError", "std::ffi::CString::new(vec![0_u8]).unwrap_err()"),
]

# Plain data fields: (name, type, sample expression, format specs that suit it).
DATA_FIELDS = [
    ("path", "std::path::PathBuf", 'std::path::PathBuf::from("/tmp/a")', [":?"]),
    ("code", "u32", "0x2a_u32", ["", ":#x"]),
    ("name", "String", 'String::from("alpha")', [""]),
    ("key", "String", 'String::from("colour")', ["", ":?"]),
    ("line", "usize", "12_usize", [""]),
    ("column", "usize", "7_usize", [""]),
    ("offset", "u64", "4096_u64", ["", ":#x"]),
    ("len", "usize", "3_usize", [""]),
    ("limit", "u64", "100_u64", [""]),
    ("host", "String", 'String::from("db.local")', [""]),
    ("port", "u16", "5432_u16", [""]),
    ("user", "String", 'String::from("ada")', ["", ":?"]),
    ("id", "u64", "77_u64", ["", ":#x"]),
    ("kind", "char", "'q'", ["", ":?"]),
    ("expected", "String", 'String::from("digit")', [""]),
    ("found", "String", 'String::from("letter")', [""]),
    ("attempts", "u32", "3_u32", [""]),
    ("delta", "i64", "-3_i64", [""]),
    ("enabled", "bool", "true", [""]),
    ("bytes", "Vec<u8>", "vec![1_u8, 2]", [":?"]),
    ("alias", "Option<String>", 'Some(String::from("k"))', [":?"]),
]
# The same kinds of value as tuple fields.
TUPLE_FIELDS = [(ty, sample, specs) for _, ty, sample, specs in DATA_FIELDS]

SOURCE_FIELD_NAMES = ["cause", "inner", "error", "err"]
TOPICS = [
    "Config", "Parse", "Io", "Net", "Auth", "Db", "Cache", "Query", "Schema", "Codec",
    "Http", "Tls", "Dns", "Fs", "Lock", "Queue", "Job", "Plugin", "Render", "Store",
]
VARIANT_WORDS = [
    "NotFound", "Timeout", "Invalid", "Denied", "Closed", "Busy", "Corrupt", "TooLarge",
    "Missing", "Duplicate", "Unsupported", "Overflow", "Io", "Parse", "Encode", "Decode",
    "Connect", "Protocol", "Exhausted", "Cancelled", "Expired", "Conflict", "Malformed",
    "Unavailable", "Internal", "Other", "Refused", "Truncated", "Stale", "Poisoned",
]
VERBS = [
    "failed to open", "cannot parse", "invalid", "unexpected", "missing", "timed out on",
    "refused", "could not resolve", "lost", "rejected", "cannot decode", "out of range",
]
NOUNS = [
    "config file", "record", "header", "token", "entry", "segment", "request", "reply",
    "schema", "index", "frame", "block", "session", "handle", "manifest",
]


@dataclass
class Field:
    name: Optional[str]  # None: a tuple field
    ty: str
    sample: str
    specs: List[str]
    role: str = "plain"  # plain | source | from


@dataclass
class Fmt:
    # Literal text or (member, spec): member is a field name or a tuple index.
    pieces: List[Union[str, Tuple[str, str]]]


@dataclass
class Shape:
    kind: str  # unit | named | tuple
    fields: List[Field] = field(default_factory=list)


@dataclass
class Variant:
    name: str
    shape: Shape
    fmt: Optional[Fmt]  # None: transparent


@dataclass
class Item:
    index: int
    name: str
    kind: str  # struct | enum
    params: str = ""  # generic parameters, e.g. "<E>"
    where: str = ""  # where clause, e.g. "where N: PartialOrd"
    instance: str = ""  # concrete arguments for samples, e.g. "::<std::io::Error>"
    shape: Optional[Shape] = None  # structs
    fmt: Optional[Fmt] = None  # structs; None with a shape: transparent
    variants: List[Variant] = field(default_factory=list)  # enums

    def is_generic(self) -> bool:
        return bool(self.params)


def escape_literal(text: str) -> str:
    return text.replace("{", "{{").replace("}", "}}")


def fmt_causeway(fmt: Fmt) -> str:
    out = []
    for piece in fmt.pieces:
        if isinstance(piece, str):
            out.append(escape_literal(piece))
        else:
            member, spec = piece
            out.append("{" + member + spec + "}")
    return '"' + "".join(out) + '"'


def fmt_derive_more(fmt: Fmt) -> str:
    # derive_more 0.99 binds named fields by name and tuple fields as `_0`, `_1`.
    out = []
    args = []
    for piece in fmt.pieces:
        if isinstance(piece, str):
            out.append(escape_literal(piece))
        else:
            member, spec = piece
            out.append("{" + spec + "}")
            args.append("_" + member if member.isdigit() else member)
    text = 'fmt = "' + "".join(out) + '"'
    return ", ".join([text] + args)


class Generator:
    def __init__(self, n: int, seed: int):
        self.rng = random.Random(seed)
        self.n = n
        self.items: List[Item] = []
        # Earlier non-generic items usable as sources: (type name, item index).
        self.local_sources: List[Tuple[str, int]] = []

    # Building blocks.

    def source_type(self) -> Tuple[str, str]:
        # Layered errors: about a third of the sources are the crate's own types.
        if self.local_sources and self.rng.random() < 0.35:
            name, index = self.rng.choice(self.local_sources[-200:])
            return name, f"mk_{index}()"
        return self.rng.choice(STD_SOURCES)

    def data_field(self) -> Field:
        ty, sample, specs = self.rng.choice(TUPLE_FIELDS)
        return Field(name=None, ty=ty, sample=sample, specs=specs)

    def message(self) -> str:
        return f"{self.rng.choice(VERBS)} {self.rng.choice(NOUNS)}"

    def fmt_for(self, shape: Shape) -> Fmt:
        pieces: List[Union[str, Tuple[str, str]]] = [self.message()]
        members = []
        for position, f in enumerate(shape.fields):
            member = f.name if f.name is not None else str(position)
            if f.role == "plain":
                if self.rng.random() < 0.85:
                    members.append((member, self.rng.choice(f.specs), f))
            elif self.rng.random() < 0.3:
                # Mention the source's own message now and then, as real crates do.
                members.append((member, "", f))
        for number, (member, spec, f) in enumerate(members):
            label = f.name if f.name is not None else "value"
            if number == 0:
                pieces.append(" `")
            else:
                pieces.append(f", {label} ")
            pieces.append((member, spec))
            if number == 0:
                pieces.append("`")
        if self.rng.random() < 0.05:
            # Literal braces, written `{{retry}}` in the format string.
            pieces.append(" {retry}")
        return Fmt(pieces)

    def named_fields(self, count: int, with_source: bool) -> List[Field]:
        fields = [Field(name=name, ty=ty, sample=sample, specs=specs)
                  for name, ty, sample, specs in self.rng.sample(DATA_FIELDS, count)]
        if with_source:
            ty, sample = self.source_type()
            if self.rng.random() < 0.3:
                # A field named `source` is a source without an attribute.
                fields.append(Field(name="source", ty=ty, sample=sample, specs=[""], role="source"))
            else:
                fields.append(Field(name=self.rng.choice(SOURCE_FIELD_NAMES), ty=ty,
                                    sample=sample, specs=[""], role="source"))
        return fields

    # Items.

    def name(self, index: int, stem: str) -> str:
        return f"{self.rng.choice(TOPICS)}{stem}{index}"

    def struct_named(self, index: int) -> Item:
        shape = Shape("named", self.named_fields(self.rng.randint(1, 3), self.rng.random() < 0.5))
        return Item(index, self.name(index, "Error"), "struct", shape=shape, fmt=self.fmt_for(shape))

    def struct_tuple(self, index: int) -> Item:
        if self.rng.random() < 0.4:
            ty, sample = self.source_type()
            fields = [self.data_field(),
                      Field(name=None, ty=ty, sample=sample, specs=[""], role="source")]
        else:
            fields = [self.data_field() for _ in range(self.rng.randint(1, 2))]
        shape = Shape("tuple", fields)
        return Item(index, self.name(index, "Fault"), "struct", shape=shape, fmt=self.fmt_for(shape))

    def struct_unit(self, index: int) -> Item:
        return Item(index, self.name(index, "Timeout"), "struct", shape=Shape("unit"),
                    fmt=Fmt([self.message()]))

    def struct_from(self, index: int) -> Item:
        ty, sample = self.source_type()
        if self.rng.random() < 0.5:
            shape = Shape("named", [Field("source", ty, sample, [""], "from")])
        else:
            shape = Shape("tuple", [Field(None, ty, sample, [""], "from")])
        return Item(index, self.name(index, "Failure"), "struct", shape=shape, fmt=self.fmt_for(shape))

    def struct_transparent(self, index: int) -> Item:
        ty, sample = self.source_type()
        role = "from" if self.rng.random() < 0.5 else "plain"
        shape = Shape("tuple", [Field(None, ty, sample, [""], role)])
        return Item(index, self.name(index, "Opaque"), "struct", shape=shape, fmt=None)

    def enum(self, index: int) -> Item:
        count = self.rng.randint(3, 20)
        words = self.rng.sample(VARIANT_WORDS, min(count, len(VARIANT_WORDS)))
        while len(words) < count:
            words.append(f"Case{len(words)}")
        from_types = set()
        transparent_done = False
        variants = []
        for word in words:
            roll = self.rng.random()
            if roll < 0.25:
                variants.append(Variant(word, Shape("unit"), Fmt([self.message()])))
                continue
            if roll < 0.55:
                shape = Shape("named", self.named_fields(self.rng.randint(1, 3), self.rng.random() < 0.25))
                variants.append(Variant(word, shape, self.fmt_for(shape)))
                continue
            if roll < 0.75:
                shape = Shape("tuple", [self.data_field() for _ in range(self.rng.randint(1, 2))])
                variants.append(Variant(word, shape, self.fmt_for(shape)))
                continue
            ty, sample = self.source_type()
            if roll < 0.93 and ty not in from_types:
                from_types.add(ty)
                name = "source" if self.rng.random() < 0.3 else None
                shape = Shape("named" if name else "tuple", [Field(name, ty, sample, [""], "from")])
                variants.append(Variant(word, shape, self.fmt_for(shape)))
                continue
            if roll >= 0.93 and not transparent_done and ty not in from_types:
                transparent_done = True
                from_types.add(ty)
                variants.append(Variant(word, Shape("tuple", [Field(None, ty, sample, [""], "from")]), None))
                continue
            shape = Shape("named", [Field("name", "String", 'String::from("beta")', [""]), Field("cause", ty, sample, [""], "source")])
            variants.append(Variant(word, shape, self.fmt_for(shape)))
        return Item(index, self.name(index, "Error"), "enum", variants=variants)

    def generic(self, index: int) -> Item:
        choice = index // 7 % 6
        if choice == 0:
            shape = Shape("named", [Field("context", "String", 'String::from("loading")', [""]),
                                    Field("source", "E", STD_SOURCES[0][1], [""], "source")])
            return Item(index, f"Context{index}", "struct", params="<E>",
                        instance="::<std::io::Error>", shape=shape,
                        fmt=Fmt(["while ", ("context", ""), f" (site {index})"]))
        if choice == 1:
            left = Variant("Left", Shape("tuple", [Field(None, "L", 'String::from("l")', [""])]),
                           Fmt(["left: ", ("0", "")]))
            right = Variant("Right", Shape("tuple", [Field(None, "R", "9_u32", [":?"])]),
                            Fmt(["right: ", ("0", ":?")]))
            return Item(index, f"Either{index}", "enum", params="<L, R>",
                        instance="::<String, u32>", variants=[left, right])
        if choice == 2:
            shape = Shape("named", [Field("value", "T", "-1_i64", [":?"]),
                                    Field("expected", "String", 'String::from("positive")', [""])])
            return Item(index, f"Invalid{index}", "struct", params="<T>", instance="::<i64>",
                        shape=shape, fmt=Fmt(["invalid value ", ("value", ":?"), ", expected ",
                                              ("expected", "")]))
        if choice == 3:
            shape = Shape("named", [Field("got", "N", "300_u32", [""]),
                                    Field("max", "N", "255_u32", [""])])
            return Item(index, f"Limit{index}", "struct", params="<N>",
                        where="where N: Copy + PartialOrd + std::fmt::Display,", instance="::<u32>", shape=shape,
                        fmt=Fmt([("got", ""), " exceeds ", ("max", "")]))
        if choice == 4:
            shape = Shape("named", [Field("key", "&'a str", '"colour"', [""]),
                                    Field("line", "usize", "3_usize", [""])])
            return Item(index, f"UnknownKey{index}", "struct", params="<'a>", shape=shape,
                        fmt=Fmt(["unknown key ", ("key", ""), " on line ", ("line", "")]))
        load = Variant("Load", Shape("tuple", [Field(None, "E", STD_SOURCES[1][1], [""], "source")]),
                       Fmt(["while loading: ", ("0", "")]))
        gave_up = Variant("GaveUp", Shape("named", [Field("attempts", "u32", "4_u32", [""])]),
                          Fmt(["gave up after ", ("attempts", ""), " attempts"]))
        return Item(index, f"Wrapped{index}", "enum", params="<E>",
                    instance="::<std::num::ParseIntError>", variants=[load, gave_up])

    def generate(self) -> List[Item]:
        makers = [
            (0.42, self.enum),
            (0.22, self.struct_named),
            (0.09, self.struct_tuple),
            (0.08, self.struct_from),
            (0.04, self.struct_transparent),
            (0.04, self.struct_unit),
            (0.11, self.generic),
        ]
        for index in range(self.n):
            roll = self.rng.random()
            for weight, maker in makers:
                if roll < weight:
                    break
                roll -= weight
            item = maker(index)
            self.items.append(item)
            if not item.is_generic():
                self.local_sources.append((item.name, index))
        return self.items


# Rendering.

def attr_lines(attrs: List[str], indent: str) -> str:
    return "".join(f"{indent}{attr}\n" for attr in attrs)


def render_fields(shape: Shape, flavour: str, indent: str, vis: str = "pub ") -> str:
    if shape.kind == "unit":
        return ""
    if shape.kind == "named":
        lines = []
        for f in shape.fields:
            attrs = field_attrs(f, shape, flavour)
            lines.append(attr_lines(attrs, indent + "    ") + f"{indent}    {vis}{f.name}: {f.ty},\n")
        return " {\n" + "".join(lines) + indent + "}"
    parts = []
    for f in shape.fields:
        attrs = field_attrs(f, shape, flavour)
        prefix = "".join(attr + " " for attr in attrs)
        parts.append(f"{prefix}{vis}{f.ty}")
    return "(" + ", ".join(parts) + ")"


def field_attrs(f: Field, shape: Shape, flavour: str) -> List[str]:
    if flavour == "causeway":
        if f.role == "from":
            return ["#[from]"]
        if f.role == "source" and f.name != "source":
            return ["#[source]"]
        return []
    if flavour == "derive_more":
        if f.role in ("source", "from"):
            return ["#[error(source)]"]
        # A lone tuple field counts as the source unless told otherwise.
        if shape.kind == "tuple" and len(shape.fields) == 1:
            return ["#[error(not(source))]"]
        return []
    return []


def has_from(shape: Shape) -> bool:
    return any(f.role == "from" for f in shape.fields)


def render_item(item: Item, flavour: str) -> str:
    wants_from = (has_from(item.shape) if item.kind == "struct"
                  else any(has_from(v.shape) for v in item.variants))
    derives = {
        "causeway": "#[derive(Error, Debug)]",
        "hand": "#[derive(Debug)]",
        "derive_more": "#[derive(Debug, Display, Error" + (", From" if wants_from else "") + ")]",
    }[flavour]
    lines = [derives]
    where = f" {item.where}" if item.where else ""
    if item.kind == "struct":
        lines += item_fmt_attrs(item.fmt, flavour, "")
        body = render_fields(item.shape, flavour, "")
        semicolon = ";" if item.shape.kind != "named" else ""
        if item.shape.kind == "named":
            lines.append(f"pub struct {item.name}{item.params}{where}{body}{semicolon}")
        else:
            lines.append(f"pub struct {item.name}{item.params}{body}{where}{semicolon}")
        return "\n".join(lines) + "\n"
    lines.append(f"pub enum {item.name}{item.params}{where} {{")
    for v in item.variants:
        for attr in item_fmt_attrs(v.fmt, flavour, "    "):
            lines.append(attr)
        if flavour == "derive_more" and wants_from and not has_from(v.shape):
            lines.append("    #[from(ignore)]")
        lines.append(f"    {v.name}{render_fields(v.shape, flavour, '    ', '')},")
    lines.append("}")
    return "\n".join(lines) + "\n"


def item_fmt_attrs(fmt: Optional[Fmt], flavour: str, indent: str) -> List[str]:
    if flavour == "causeway":
        if fmt is None:
            return [f"{indent}#[error(transparent)]"]
        return [f"{indent}#[error({fmt_causeway(fmt)})]"]
    if flavour == "derive_more":
        if fmt is None:
            # A lone field without a format forwards its Display, as transparent does.
            return []
        return [f"{indent}#[display({fmt_derive_more(fmt)})]"]
    return []


# Samples for examples/display.rs.

def construct(path: str, shape: Shape) -> str:
    if shape.kind == "unit":
        return path
    if shape.kind == "named":
        inner = ", ".join(f"{f.name}: {f.sample}" for f in shape.fields)
        return f"{path} {{ {inner} }}"
    return f"{path}({', '.join(f.sample for f in shape.fields)})"


def render_example(items: List[Item], crate: str) -> str:
    out = [
        "// Generated by bench/gen_crate.py: prints every type's Display text and source chain.",
        "#![allow(clippy::all, dead_code, invalid_from_utf8)]",
        f"use {crate}::*;",
        "",
        "fn show(error: &dyn std::error::Error) {",
        '    println!("{error}");',
        "    let mut next = error.source();",
        "    while let Some(cause) = next {",
        '        println!("  caused by: {cause}");',
        "        next = cause.source();",
        "    }",
        "}",
        "",
    ]
    for item in items:
        if item.is_generic():
            continue
        if item.kind == "struct":
            value = construct(item.name, item.shape)
        else:
            v = item.variants[0]
            value = construct(f"{item.name}::{v.name}", v.shape)
        out.append(f"fn mk_{item.index}() -> {item.name} {{ {value} }}")
    out.append("")
    out.append("fn main() {")
    for item in items:
        if item.kind == "struct":
            path = item.name + (item.instance if item.instance else "")
            out.append(f"    show(&{construct(path, item.shape)});")
            continue
        for v in item.variants:
            path = f"{item.name}{item.instance}::{v.name}"
            out.append(f"    show(&{construct(path, v.shape)});")
    out.append("}")
    return "\n".join(out) + "\n"


# The hand-written flavour: split causeway-expand's output into top-level items
# and give each impl to the type it is for.

TOKEN = re.compile(
    r"""
    (?P<raw>b?r(?P<hashes>\#*)")                 # raw string opener
  | (?P<str>b?"(?:[^"\\]|\\.)*")                 # string literal
  | (?P<char>b?'(?:[^'\\]|\\.[^']*)')            # character literal
  | (?P<lifetime>'[A-Za-z_]\w*)                  # lifetime
  | (?P<open>[(\[{])
  | (?P<close>[)\]}])
  | (?P<semi>;)
  | (?P<other>[A-Za-z_]\w*|\d[\w.]*|\s+|.)
    """,
    re.VERBOSE | re.DOTALL,
)


def split_top_level(text: str) -> List[str]:
    items = []
    depth = 0
    start = 0
    position = 0
    while position < len(text):
        match = TOKEN.match(text, position)
        if match is None:
            raise ValueError(f"cannot scan expansion at offset {position}")
        kind = match.lastgroup
        end = match.end()
        if match.group("raw") is not None:
            closer = '"' + match.group("hashes")
            end = text.index(closer, end) + len(closer)
        elif kind == "open":
            depth += 1
        elif kind == "close":
            depth -= 1
            if depth == 0 and match.group() == "}":
                items.append(text[start:end].strip())
                start = end
        elif kind == "semi" and depth == 0:
            items.append(text[start:end].strip())
            start = end
        position = end
    if text[start:].strip():
        raise ValueError("expansion ends inside an item")
    return items


IMPL_TARGET = re.compile(r"\bfor\s+([A-Za-z_]\w*)")


def hand_impls(items: List[Item], expansion: str) -> List[List[str]]:
    """The expansion's top-level items grouped per generated type, in order."""
    index_of = {item.name: position for position, item in enumerate(items)}
    groups: List[List[str]] = [[] for _ in items]
    last = 0
    for chunk in split_top_level(expansion):
        match = IMPL_TARGET.search(chunk)
        owner = index_of.get(match.group(1)) if match else None
        if owner is None or owner < last:
            raise ValueError(f"cannot tell which type this expansion is for:\n{chunk[:300]}")
        groups[owner].append(chunk)
        last = owner
    return groups


# Crates on disk.

HEADER = """// Generated by bench/gen_crate.py ({flavour} flavour, {n} types, seed {seed}).
#![allow(clippy::all)]
"""


def write(path: str, text: str) -> None:
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as handle:
        handle.write(text)


def cargo_toml(name: str, deps: str) -> str:
    return f"""[package]
name = "{name}"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
{deps}
# Its own workspace: the crate lives under the product's tree but is not part of it.
[workspace]
"""


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--n", type=int, default=1000, help="number of error types (default 1000)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", default=os.path.join(here, "out"))
    parser.add_argument("--workspace", default=os.path.dirname(here),
                        help="the causeway repository (default: this script's parent)")
    parser.add_argument("--expand", default=os.environ.get("CAUSEWAY_EXPAND"),
                        help="causeway-expand binary; without it the hand flavour is skipped")
    args = parser.parse_args()

    items = Generator(args.n, args.seed).generate()
    workspace = os.path.abspath(args.workspace)
    out = os.path.abspath(args.out)

    def header(flavour: str) -> str:
        return HEADER.format(flavour=flavour, n=args.n, seed=args.seed)

    # causeway
    root = os.path.join(out, "causeway")
    source = header("causeway") + "use causeway::Error;\n\n" + "\n".join(
        render_item(item, "causeway") for item in items)
    write(os.path.join(root, "src/lib.rs"), source)
    write(os.path.join(root, "Cargo.toml"), cargo_toml(
        "bench_causeway", f'causeway = {{ path = "{workspace}/crates/causeway" }}\n'))
    write(os.path.join(root, "examples/display.rs"), render_example(items, "bench_causeway"))

    # derive_more
    root = os.path.join(out, "derive_more")
    source = header("derive_more") + "use derive_more::{Display, Error, From};\n\n" + "\n".join(
        render_item(item, "derive_more") for item in items)
    write(os.path.join(root, "src/lib.rs"), source)
    write(os.path.join(root, "Cargo.toml"), cargo_toml(
        "bench_derive_more",
        'derive_more = { version = "0.99", default-features = false, '
        'features = ["display", "error", "from"] }\n'))
    write(os.path.join(root, ".cargo/config.toml"), """# Debian's packaged crates, as a local registry directory (apt: librust-derive-more-dev).
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "/usr/share/cargo/registry"

[net]
offline = true
""")
    write(os.path.join(root, "examples/display.rs"), render_example(items, "bench_derive_more"))

    # hand
    if not args.expand:
        print("gen_crate: no causeway-expand given, hand flavour skipped", file=sys.stderr)
        return 0
    causeway_lib = os.path.join(out, "causeway", "src/lib.rs")
    run = subprocess.run([args.expand, causeway_lib], capture_output=True, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stderr[:4000])
        print(f"gen_crate: causeway-expand exited with {run.returncode}", file=sys.stderr)
        return 1
    groups = hand_impls(items, run.stdout)
    root = os.path.join(out, "hand")
    # Pasted expansion binds fields as `source: source`; inside a derive's output
    # the compiler does not lint that, in pasted text it would.
    parts = [header("hand") + "#![allow(non_shorthand_field_patterns)]\n\n"]
    for item, impls in zip(items, groups):
        parts.append(render_item(item, "hand"))
        parts.extend(impl + "\n" for impl in impls)
        parts.append("\n")
    write(os.path.join(root, "src/lib.rs"), "".join(parts))
    write(os.path.join(root, "Cargo.toml"), cargo_toml(
        "bench_hand", 'causeway = { path = "runtime" }\n'))
    write(os.path.join(root, "examples/display.rs"), render_example(items, "bench_hand"))
    # The runtime's `__private` module alone, under the crate name the expansion uses.
    runtime = os.path.join(root, "runtime")
    write(os.path.join(runtime, "Cargo.toml"), """[package]
name = "causeway"
version = "0.0.0"
edition = "2021"
publish = false
""")
    write(os.path.join(runtime, "src/lib.rs"), """// The causeway runtime's `__private` module alone, copied by bench/gen_crate.py,
// so that the hand-written flavour builds without the derive; with the
// module of field traits it re-exports.
#![allow(unexpected_cfgs)]

#[doc(hidden)]
#[path = "private.rs"]
pub mod __private;

mod fields;
""")
    for module in ("private.rs", "fields.rs"):
        shutil.copyfile(os.path.join(workspace, "crates/causeway/src", module),
                        os.path.join(runtime, "src", module))
    return 0


if __name__ == "__main__":
    sys.exit(main())
