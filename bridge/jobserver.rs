//! A client of cargo's jobserver, for the build script's parallel compile.
//!
//! Cargo (or a `make` above it) hands build scripts its jobserver in
//! `CARGO_MAKEFLAGS`: `--jobserver-auth=R,W` (inherited pipe descriptors) or
//! `--jobserver-auth=fifo:PATH`. Every byte in the pipe is a token that lets
//! one more job run; the build script's own job holds one token already.
//! Extra tokens are only ever taken without blocking, and every token taken
//! is written back when its `Token` is dropped, on every path out.
//!
//! Non-blocking reads need `O_NONBLOCK`, which std offers only through
//! `OpenOptionsExt::custom_flags` on Unix. A fifo is opened by path; an
//! inherited pipe is opened anew through `/proc/self/fd` on Linux, so that
//! the non-blocking mode is this process's own and never changes the
//! descriptor that cargo and its other jobs share. Where neither can be had
//! (other Unix systems with descriptors, Windows), there is no client and
//! the engine compiles serially.

use std::fs::File;
use std::io::{ErrorKind, Read, Write};

/// Where the jobserver is, as `CARGO_MAKEFLAGS` says.
#[derive(Clone, Debug, PartialEq, Eq)]
pub enum Auth {
    /// Descriptors of an inherited pipe: read end, write end.
    Fds(u32, u32),
    /// A named pipe.
    Fifo(String),
}

/// Reads the jobserver's place from make-style flags. The last
/// `--jobserver-auth` wins, as in make; `--jobserver-fds` is its older name.
pub fn parse_auth(makeflags: &str) -> Option<Auth> {
    let value = makeflags.split_whitespace().rev().find_map(|word| {
        word.strip_prefix("--jobserver-auth=")
            .or_else(|| word.strip_prefix("--jobserver-fds="))
    })?;
    if let Some(path) = value.strip_prefix("fifo:") {
        return (!path.is_empty()).then(|| Auth::Fifo(path.to_owned()));
    }
    let (read, write) = value.split_once(',')?;
    Some(Auth::Fds(read.parse().ok()?, write.parse().ok()?))
}

/// An open jobserver.
pub struct Client {
    reader: File,
    writer: File,
}

/// One token taken from the jobserver; dropping it writes it back.
pub struct Token<'a> {
    client: &'a Client,
    byte: u8,
}

impl Drop for Token<'_> {
    fn drop(&mut self) {
        // One byte is written to a pipe at once, whichever thread drops it.
        // A jobserver that can no longer take the token back is gone; there
        // is nobody left to give it to.
        let _ = (&self.client.writer).write_all(&[self.byte]);
    }
}

impl Client {
    /// Opens the jobserver of `CARGO_MAKEFLAGS`, if there is one that this
    /// platform can read without blocking.
    pub fn from_makeflags(makeflags: &str) -> Option<Client> {
        platform::open(&parse_auth(makeflags)?)
    }

    /// Takes a token if one is free at once.
    pub fn try_acquire(&self) -> Option<Token<'_>> {
        let mut byte = [0u8];
        loop {
            match (&self.reader).read(&mut byte) {
                Ok(1) => {
                    return Some(Token {
                        client: self,
                        byte: byte[0],
                    })
                }
                Err(err) if err.kind() == ErrorKind::Interrupted => {}
                // Empty (would block), closed, or broken: no token.
                _ => return None,
            }
        }
    }

    /// Takes up to `wanted` tokens, as many as are free at once.
    pub fn acquire_free(&self, wanted: usize) -> Vec<Token<'_>> {
        std::iter::from_fn(|| self.try_acquire())
            .take(wanted)
            .collect()
    }
}

#[cfg(unix)]
mod platform {
    use super::{Auth, Client};
    use std::fs::{File, OpenOptions};
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};

    /// `O_NONBLOCK` of the build machine's C library, where it is known.
    const O_NONBLOCK: Option<i32> = if cfg!(any(target_os = "linux", target_os = "android")) {
        Some(if cfg!(any(target_arch = "mips", target_arch = "mips64")) {
            0o200
        } else if cfg!(target_arch = "sparc64") {
            0x4000
        } else {
            0o4000
        })
    } else if cfg!(any(
        target_os = "macos",
        target_os = "ios",
        target_os = "freebsd",
        target_os = "openbsd",
        target_os = "netbsd",
        target_os = "dragonfly"
    )) {
        Some(0x0004)
    } else {
        None
    };

    pub fn open(auth: &Auth) -> Option<Client> {
        let (read_path, write_path) = match auth {
            Auth::Fifo(path) => (path.clone(), path.clone()),
            Auth::Fds(read, write) if cfg!(any(target_os = "linux", target_os = "android")) => (
                format!("/proc/self/fd/{read}"),
                format!("/proc/self/fd/{write}"),
            ),
            Auth::Fds(..) => return None,
        };
        let reader = OpenOptions::new()
            .read(true)
            .custom_flags(O_NONBLOCK?)
            .open(read_path)
            .ok()?;
        let writer = OpenOptions::new().write(true).open(write_path).ok()?;
        // Only a pipe holds tokens; anything else is not a jobserver.
        if !is_pipe(&reader) || !is_pipe(&writer) {
            return None;
        }
        Some(Client { reader, writer })
    }

    fn is_pipe(file: &File) -> bool {
        file.metadata().is_ok_and(|meta| meta.file_type().is_fifo())
    }
}

#[cfg(not(unix))]
mod platform {
    use super::{Auth, Client};

    pub fn open(_: &Auth) -> Option<Client> {
        None
    }
}

#[cfg(test)]
#[path = "jobserver_tests.rs"]
mod tests;
