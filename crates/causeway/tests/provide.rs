//! The nightly provide API: errors hand out their own backtrace, or their
//! source's. Runs only where the compiler offers the API (nightly, or
//! `RUSTC_BOOTSTRAP=1`); elsewhere this file compiles to nothing.
#![cfg(causeway_provide)]
#![feature(error_generic_member_access)]

use std::backtrace::Backtrace;
use std::error::request_ref;
use std::ptr;

use causeway::Error;

#[derive(Error, Debug)]
#[error("leaf")]
struct Leaf {
    backtrace: Backtrace,
}

fn leaf() -> Leaf {
    Leaf {
        backtrace: Backtrace::force_capture(),
    }
}

#[derive(Error, Debug)]
#[error("plain")]
struct Plain;

#[derive(Error, Debug)]
#[error("own")]
struct Own {
    #[backtrace]
    trace: Option<Backtrace>,
}

#[derive(Error, Debug)]
#[error("forwards")]
struct Forwards {
    #[source]
    inner: Leaf,
}

#[derive(Error, Debug)]
#[error("both")]
struct Both {
    #[source]
    inner: Plain,
    backtrace: Backtrace,
}

#[derive(Error, Debug)]
#[error("source is backtrace")]
struct SourceIsBacktrace {
    #[source]
    #[backtrace]
    inner: Leaf,
}

#[derive(Error, Debug)]
#[error(transparent)]
struct Transparent(Leaf);

#[derive(Error, Debug)]
enum Enum {
    #[error("by type")]
    ByType {
        #[source]
        inner: Leaf,
        backtrace: Backtrace,
    },
    #[error("same field")]
    Same(
        #[source]
        #[backtrace]
        Leaf,
    ),
    #[error("own only")]
    OwnOnly {
        #[backtrace]
        trace: Backtrace,
        #[source]
        inner: Leaf,
    },
    #[error("optional")]
    Optional(#[backtrace] Option<Backtrace>),
    #[error("optional source")]
    OptionalSource {
        #[source]
        #[backtrace]
        inner: Option<Leaf>,
    },
    #[error("none")]
    Nothing(#[source] Leaf),
    #[error(transparent)]
    Transparent(Leaf),
}

/// A source type whose name makes it the backtrace field too: the variant
/// binds the field once and forwards the request to it.
mod custom {
    #[derive(Debug)]
    pub struct Backtrace;

    impl std::fmt::Display for Backtrace {
        fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {
            f.write_str("custom")
        }
    }

    impl std::error::Error for Backtrace {}
}

#[derive(Error, Debug)]
enum SourceNamedBacktrace {
    #[error("wraps {inner}")]
    Wraps {
        #[source]
        inner: custom::Backtrace,
    },
}

// The field names and the attributes as the caller's tokens: the forwarding
// to the source, written at the field's name, must still read the method's
// own `self`.
macro_rules! forwarding_items {
    ($field:ident $(#[$attr:meta])*) => {
        #[derive(Error, Debug)]
        #[error("macro")]
        struct MacroForwards {
            $(#[$attr])*
            $field: Leaf,
        }

        #[derive(Error, Debug)]
        #[error("macro optional")]
        struct MacroOptional($(#[$attr])* Option<Leaf>);

        #[derive(Error, Debug)]
        enum MacroEnum {
            #[error("named")]
            Named { $(#[$attr])* $field: Leaf },
            #[error("optional")]
            Optional($(#[$attr])* Option<Leaf>),
        }
    };
}

forwarding_items!(inner #[source] #[backtrace]);

fn found(err: &dyn std::error::Error) -> Option<*const Backtrace> {
    request_ref::<Backtrace>(err).map(ptr::from_ref)
}

#[test]
fn structs_provide_their_own_or_their_sources_backtrace() {
    let own = Own {
        trace: Some(Backtrace::force_capture()),
    };
    assert_eq!(found(&own), own.trace.as_ref().map(ptr::from_ref));
    assert_eq!(found(&Own { trace: None }), None);
    let forwards = Forwards { inner: leaf() };
    assert_eq!(
        found(&forwards),
        None,
        "a source without #[backtrace] is not asked"
    );
    let both = Both {
        inner: Plain,
        backtrace: Backtrace::force_capture(),
    };
    assert_eq!(found(&both), Some(ptr::from_ref(&both.backtrace)));
    let same = SourceIsBacktrace { inner: leaf() };
    assert_eq!(found(&same), Some(ptr::from_ref(&same.inner.backtrace)));
    let transparent = Transparent(leaf());
    assert_eq!(found(&transparent), None);
    let from_macro = MacroForwards { inner: leaf() };
    assert_eq!(
        found(&from_macro),
        Some(&from_macro.inner.backtrace as *const _)
    );
    let optional = MacroOptional(Some(leaf()));
    assert!(found(&optional).is_some());
    let named = MacroEnum::Named { inner: leaf() };
    if let MacroEnum::Named { inner } = &named {
        assert_eq!(found(&named), Some(&inner.backtrace as *const _));
    }
    assert!(found(&MacroEnum::Optional(Some(leaf()))).is_some());
}

#[test]
fn enums_provide_by_variant() {
    let by_type = Enum::ByType {
        inner: leaf(),
        backtrace: Backtrace::force_capture(),
    };
    if let Enum::ByType { inner, .. } = &by_type {
        // The source is asked first, so its backtrace wins.
        assert_eq!(found(&by_type), Some(ptr::from_ref(&inner.backtrace)));
    }
    let same = Enum::Same(leaf());
    if let Enum::Same(inner) = &same {
        assert_eq!(found(&same), Some(ptr::from_ref(&inner.backtrace)));
    }
    let own = Enum::OwnOnly {
        trace: Backtrace::force_capture(),
        inner: leaf(),
    };
    if let Enum::OwnOnly { trace, .. } = &own {
        assert_eq!(found(&own), Some(ptr::from_ref(trace)));
    }
    assert_eq!(found(&Enum::Optional(None)), None);
    let optional = Enum::Optional(Some(Backtrace::force_capture()));
    assert!(found(&optional).is_some());
    let optional_source = Enum::OptionalSource {
        inner: Some(leaf()),
    };
    assert!(found(&optional_source).is_some());
    assert_eq!(found(&Enum::OptionalSource { inner: None }), None);
    assert_eq!(found(&Enum::Nothing(leaf())), None);
    assert_eq!(found(&Enum::Transparent(leaf())), None);
    let named = SourceNamedBacktrace::Wraps {
        inner: custom::Backtrace,
    };
    assert_eq!(named.to_string(), "wraps custom");
    assert_eq!(found(&named), None);
}
