//! Uses the errors of `causeway-provide-lib`. On every channel they convert,
//! capture and chain as on stable; with the `request-ref` feature (nightly
//! only) `request_ref::<Backtrace>` finds the backtrace each one holds.

#![cfg_attr(
    all(test, feature = "request-ref"),
    feature(error_generic_member_access)
)]

#[cfg(test)]
mod tests {
    use std::error::Error as _;
    use std::io;

    use causeway_provide_lib::{AppError, LoadError, Opaque, ReadError};

    fn read_error() -> ReadError {
        ReadError::from(io::Error::other("gone"))
    }

    #[test]
    fn conversions_capture_and_sources_chain() {
        let load = LoadError { read: read_error() };
        assert_eq!(load.source().unwrap().to_string(), "cannot read the config");
        let opaque = Opaque::from(AppError::from(io::Error::other("disk full")));
        assert_eq!(opaque.to_string(), "i/o failed");
        assert_eq!(opaque.source().unwrap().to_string(), "disk full");
        assert!(AppError::Untraced(None).source().is_none());
    }

    #[cfg(feature = "request-ref")]
    #[test]
    fn request_ref_finds_each_backtrace() {
        use std::backtrace::Backtrace;
        use std::error::{request_ref, Error};
        use std::ptr;

        fn found(err: &dyn Error) -> Option<*const Backtrace> {
            request_ref::<Backtrace>(err).map(ptr::from_ref)
        }

        let read = read_error();
        assert_eq!(found(&read), Some(ptr::from_ref(&read.backtrace)));
        let load = LoadError { read: read_error() };
        assert_eq!(found(&load), Some(ptr::from_ref(&load.read.backtrace)));
        let io = AppError::from(io::Error::other("gone"));
        let AppError::Io { backtrace, .. } = &io else {
            unreachable!()
        };
        assert_eq!(found(&io), Some(ptr::from_ref(backtrace)));
        let nested = AppError::Load(LoadError { read: read_error() });
        let AppError::Load(inner) = &nested else {
            unreachable!()
        };
        assert_eq!(found(&nested), Some(ptr::from_ref(&inner.read.backtrace)));
        let untraced = AppError::Untraced(Some(Backtrace::force_capture()));
        let AppError::Untraced(Some(trace)) = &untraced else {
            unreachable!()
        };
        assert_eq!(found(&untraced), Some(ptr::from_ref(trace)));
        assert_eq!(found(&AppError::Untraced(None)), None);
    }
}
