//! A std crate using the errors of the `#![no_std]` library: messages,
//! sources and conversions, seen through `core::error::Error`. Built alone,
//! it gets the runtime without its `std` feature, as the library does.

#[cfg(test)]
mod tests {
    use core::error::Error;
    use std::backtrace::Backtrace;

    use causeway_no_std_lib::{BusError, ChecksumError, Fault, FrameError, Opaque, RangeError};

    fn frame() -> FrameError {
        FrameError {
            id: 0x2a,
            cause: ChecksumError,
        }
    }

    fn source_text(error: &dyn Error) -> Option<String> {
        error.source().map(ToString::to_string)
    }

    #[test]
    fn messages() {
        let cases: [(&dyn Error, &str); 10] = [
            (&ChecksumError, "checksum mismatch"),
            (&frame(), "frame 0x002a rejected"),
            (&BusError::Timeout(50), "timed out after   50 ms"),
            (
                &BusError::Pending { pending: [0xab, 1] },
                "2 of 64 bytes, first 0xab",
            ),
            (
                &BusError::Gone {
                    name: "imu",
                    source: None,
                },
                "device imu gone",
            ),
            (&BusError::Other("link down".into()), "link down"),
            (
                &RangeError {
                    reading: -4i8,
                    cause: ChecksumError,
                },
                "reading -4 out of range",
            ),
            (&Opaque(frame()), "frame 0x002a rejected"),
            (&Fault::<u8>::Bus(BusError::Timeout(1)), "bus"),
            (&Fault::Detail("stuck"), "fault \"stuck\""),
        ];
        for (error, expected) in cases {
            assert_eq!(error.to_string(), expected);
        }
    }

    #[test]
    fn sources() {
        let gone = |source| BusError::Gone {
            name: "imu",
            source,
        };
        let inner: Box<dyn Error + Send + Sync> = Box::new(frame());
        let cases: [(&dyn Error, Option<&str>); 10] = [
            (&ChecksumError, None),
            (&frame(), Some("checksum mismatch")),
            (&BusError::Timeout(50), None),
            (&BusError::Frame(frame()), Some("frame 0x002a rejected")),
            (
                &BusError::Format {
                    source: core::fmt::Error,
                },
                Some("an error occurred when formatting an argument"),
            ),
            (&gone(Some(ChecksumError)), Some("checksum mismatch")),
            (&gone(None), None),
            // Transparent: the inner error's own source, not the inner error.
            (&BusError::Other(inner), Some("checksum mismatch")),
            (&Opaque(frame()), Some("checksum mismatch")),
            (
                &RangeError {
                    reading: 1u8,
                    cause: frame(),
                },
                Some("frame 0x002a rejected"),
            ),
        ];
        for (error, expected) in cases {
            assert_eq!(source_text(error).as_deref(), expected, "source of {error}");
        }
        let ranged = RangeError {
            reading: 1u8,
            cause: frame(),
        };
        assert!(ranged.source().unwrap().is::<FrameError>());
    }

    #[test]
    fn conversions() {
        fn report() -> Result<(), BusError> {
            Err(core::fmt::Error)?
        }
        fn send() -> Result<(), Fault<()>> {
            Err(BusError::from(frame()))?
        }
        assert!(matches!(report(), Err(BusError::Format { .. })));
        assert!(matches!(
            BusError::from(frame()),
            BusError::Frame(FrameError { id: 0x2a, .. })
        ));
        let Err(Fault::Bus(BusError::Frame(inner))) = send() else {
            panic!("expected a converted frame error");
        };
        assert_eq!(inner.id, 0x2a);
    }

    // A backtrace field needs std in its own crate, not the runtime's
    // feature.
    #[derive(causeway::Error, Debug)]
    #[error("sensor offline")]
    struct Offline {
        #[from]
        source: BusError,
        backtrace: Backtrace,
    }

    #[test]
    fn backtrace_fields_without_the_std_feature() {
        let offline = Offline::from(BusError::Timeout(5));
        assert_eq!(
            source_text(&offline).as_deref(),
            Some("timed out after    5 ms")
        );
        // Captured by the conversion; it holds frames when RUST_BACKTRACE
        // asks for them.
        let _ = offline.backtrace.status();
    }
}
