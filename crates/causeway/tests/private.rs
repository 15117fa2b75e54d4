//! The runtime traits, called the way generated code calls them, on real
//! field types.

#![cfg_attr(causeway_provide, feature(error_generic_member_access))]
#![deny(warnings)]

use std::error::Error;
use std::fmt;
use std::io;
use std::panic::UnwindSafe;
#[cfg(feature = "std")]
use std::path::{Path, PathBuf};
use std::sync::Arc;

#[derive(Debug)]
struct Leaf;

impl fmt::Display for Leaf {
    fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
        formatter.write_str("leaf")
    }
}

impl Error for Leaf {}

// An error whose `source` is written as the derive writes it, for each of
// the three call shapes: a field place, an `Option` field through
// `.as_ref()?`, and a transparent field handing on its own source.
macro_rules! with_source {
    ($name:ident $(<$param:ident>)?, $ty:ty, |$this:ident| $source:expr) => {
        #[derive(Debug)]
        struct $name $(<$param>)? {
            source: $ty,
        }

        impl $(<$param: Error + 'static>)? fmt::Display for $name $(<$param>)? {
            fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
                formatter.write_str("outer")
            }
        }

        impl $(<$param: Error + 'static>)? Error for $name $(<$param>)? {
            fn source(&self) -> ::core::option::Option<&(dyn Error + 'static)> {
                let $this = self;
                $source
            }
        }
    };
    ($name:ident $(<$param:ident>)?, $ty:ty) => {
        with_source!($name $(<$param>)?, $ty, |this| ::core::option::Option::Some(
            <$ty as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(&this.source)
        ));
    };
}

with_source!(Concrete, io::Error);
with_source!(Boxed, Box<dyn Error>);
with_source!(BoxedSend, Box<dyn Error + Send>);
with_source!(BoxedSendSync, Box<dyn Error + Send + Sync + 'static>);
with_source!(BoxedUnwindSafe, Box<dyn Error + Send + Sync + UnwindSafe>);
with_source!(Shared, Arc<dyn Error + Send + Sync>);
with_source!(BoxedConcrete, Box<Leaf>);
with_source!(Generic<T>, T);
with_source!(Optional<T>, Option<T>, |this| ::core::option::Option::Some(
    <T as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(this.source.as_ref()?)
));
with_source!(
    OptionalBoxed,
    Option<Box<dyn Error + Send + Sync>>,
    |this| ::core::option::Option::Some(
        <Box<dyn Error + Send + Sync> as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(
            this.source.as_ref()?
        )
    )
);
with_source!(Transparent<T>, T, |this| Error::source(
    <T as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(&this.source)
));
with_source!(TransparentBoxed, Box<dyn Error + Send + Sync>, |this| {
    Error::source(
        <Box<dyn Error + Send + Sync> as causeway::__private::ErrorSource<'_, _>>::as_dyn_error(
            &this.source,
        ),
    )
});

// The source is the error inside the box: it downcasts to the inner type and
// is the very object the box holds.
#[test]
fn boxed_sources_are_the_inner_error() {
    let err = BoxedSendSync {
        source: Box::new(Leaf),
    };
    let source = err.source().unwrap();
    assert!(source.downcast_ref::<Leaf>().is_some());
    let inner: &(dyn Error + Send + Sync) = &*err.source;
    assert!(std::ptr::addr_eq(source, inner));

    let io = io::Error::other("disk");
    assert_eq!(
        Boxed {
            source: Box::new(io)
        }
        .source()
        .unwrap()
        .to_string(),
        "disk"
    );
    let err = BoxedSend {
        source: Box::new(Leaf),
    };
    assert!(err.source().unwrap().is::<Leaf>());
    let err = BoxedUnwindSafe {
        source: Box::new(Leaf),
    };
    assert!(err.source().unwrap().is::<Leaf>());
}

#[test]
fn sized_sources_are_themselves() {
    let err = Concrete {
        source: io::Error::other("disk"),
    };
    assert!(err.source().unwrap().is::<io::Error>());
    assert_eq!(err.source().unwrap().to_string(), "disk");

    let err = Generic { source: Leaf };
    assert!(err.source().unwrap().is::<Leaf>());
    let nested = Generic {
        source: Generic { source: Leaf },
    };
    assert!(nested.source().unwrap().source().unwrap().is::<Leaf>());

    // A `Box<E>` and an `Arc<dyn Error>` are errors themselves, and forward
    // their source; neither is unwrapped as a `Box<dyn Error>` is.
    let err = BoxedConcrete {
        source: Box::new(Leaf),
    };
    assert!(err.source().unwrap().is::<Box<Leaf>>());
    let err = Shared {
        source: Arc::new(Concrete {
            source: io::Error::other("x"),
        }),
    };
    assert_eq!(err.source().unwrap().to_string(), "outer");
    assert_eq!(err.source().unwrap().source().unwrap().to_string(), "x");
}

#[test]
fn optional_and_transparent_sources() {
    assert!(Optional::<Leaf> { source: None }.source().is_none());
    assert!(Optional { source: Some(Leaf) }
        .source()
        .unwrap()
        .is::<Leaf>());
    let err = OptionalBoxed {
        source: Some(Box::new(Leaf)),
    };
    assert!(err.source().unwrap().is::<Leaf>());
    assert!(OptionalBoxed { source: None }.source().is_none());

    let inner = Concrete {
        source: io::Error::other("deep"),
    };
    assert_eq!(
        Transparent { source: inner }.source().unwrap().to_string(),
        "deep"
    );
    let inner = Concrete {
        source: io::Error::other("deep"),
    };
    let err = TransparentBoxed {
        source: Box::new(inner),
    };
    assert_eq!(err.source().unwrap().to_string(), "deep");
}

// A backtrace field is offered as the `Backtrace` it is or derefs to, as a
// generated `provide` offers it.
#[test]
fn backtrace_fields_are_the_backtrace_they_deref_to() {
    use causeway::__private::BacktraceField;
    use std::backtrace::Backtrace;

    fn offered<F: ?Sized + BacktraceField<Backtrace, R>, R>(field: &F) -> &Backtrace {
        field.as_backtrace()
    }

    let plain = Backtrace::disabled();
    assert!(std::ptr::eq(offered(&plain), &plain));
    let boxed = Box::new(Backtrace::disabled());
    assert!(std::ptr::eq(offered(&boxed), &*boxed));
    let shared = Arc::new(Backtrace::disabled());
    let borrowed = &shared;
    assert!(std::ptr::eq(offered(&borrowed), &*shared));
}

// A display body as the derive writes it: the fields bound by reference,
// each formatted through `as_display`. Paths display only with std.
#[cfg(feature = "std")]
struct Fields<'a, T> {
    path: PathBuf,
    borrowed: &'a Path,
    boxed: Box<Path>,
    name: String,
    text: &'a str,
    value: T,
}

#[cfg(feature = "std")]
impl<T: fmt::Display> fmt::Display for Fields<'_, T> {
    fn fmt(&self, __formatter: &mut fmt::Formatter) -> fmt::Result {
        use causeway::__private::AsDisplay as _;
        #[allow(unused_variables)]
        let Self {
            path,
            borrowed,
            boxed,
            name,
            text,
            value,
        } = self;
        ::core::write!(
            __formatter,
            "{path} {borrowed} {boxed} {name} {text} {value}",
            path = path.as_display(),
            borrowed = borrowed.as_display(),
            boxed = boxed.as_display(),
            name = name.as_display(),
            text = text.as_display(),
            value = value.as_display(),
        )
    }
}

#[cfg(feature = "std")]
#[test]
fn display_of_paths_and_displayable_fields() {
    let fields = Fields {
        path: PathBuf::from("/tmp/a.txt"),
        borrowed: Path::new("b"),
        boxed: PathBuf::from("c/d").into_boxed_path(),
        name: String::from("name"),
        text: "text",
        value: 7u8,
    };
    assert_eq!(fields.to_string(), "/tmp/a.txt b c/d name text 7");
}

#[test]
fn display_keeps_the_format_spec() {
    use causeway::__private::AsDisplay as _;
    let number = &3u32;
    let text = &"t";
    assert_eq!(
        format!("[{:03}] [{:>3}]", number.as_display(), text.as_display()),
        "[003] [  t]"
    );
    #[cfg(feature = "std")]
    {
        let path = &PathBuf::from("p");
        assert_eq!(format!("[{:>4}]", path.as_display()), "[   p]");
    }
}

#[cfg(causeway_provide)]
mod provide {
    use std::error::{request_ref, request_value, Error, Request};
    use std::fmt;

    #[derive(Debug)]
    struct Tagged(u32);

    impl fmt::Display for Tagged {
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            formatter.write_str("tagged")
        }
    }

    impl Error for Tagged {
        fn provide<'a>(&'a self, request: &mut Request<'a>) {
            request
                .provide_value::<u32>(self.0)
                .provide_ref::<u32>(&self.0);
        }
    }

    // Forwards requests the way a generated `provide` body does.
    #[derive(Debug)]
    struct Outer<S> {
        source: S,
    }

    impl<S> fmt::Display for Outer<S> {
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            formatter.write_str("outer")
        }
    }

    impl<S: Error + 'static> Error for Outer<S> {
        fn provide<'_request>(&'_request self, request: &mut Request<'_request>) {
            use causeway::__private::CausewayProvide as _;
            self.source.causeway_provide(request);
        }
    }

    #[test]
    fn requests_reach_the_source() {
        let outer = Outer { source: Tagged(5) };
        assert_eq!(request_value::<u32>(&outer), Some(5));
        assert_eq!(request_ref::<u32>(&outer), Some(&5));
    }

    #[test]
    fn requests_reach_the_error_inside_a_box() {
        let boxed = OuterBoxed {
            source: Box::new(Tagged(9)),
        };
        assert_eq!(request_value::<u32>(&boxed), Some(9));
    }

    #[derive(Debug)]
    struct OuterBoxed {
        source: Box<dyn Error + Send + Sync>,
    }

    impl fmt::Display for OuterBoxed {
        fn fmt(&self, formatter: &mut fmt::Formatter<'_>) -> fmt::Result {
            formatter.write_str("outer")
        }
    }

    impl Error for OuterBoxed {
        fn provide<'_request>(&'_request self, request: &mut Request<'_request>) {
            use causeway::__private::CausewayProvide as _;
            self.source.causeway_provide(request);
        }
    }
}
