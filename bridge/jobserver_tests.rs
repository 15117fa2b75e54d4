//! The jobserver client against real named pipes.

use super::*;

#[test]
fn auth_is_read_from_makeflags() {
    let fds = |read, write| Some(Auth::Fds(read, write));
    let cases = [
        ("-j --jobserver-fds=3,4 --jobserver-auth=3,4", fds(3, 4)),
        (
            "-j4 --jobserver-auth=fifo:/tmp/GMfifo123",
            Some(Auth::Fifo("/tmp/GMfifo123".to_owned())),
        ),
        ("--jobserver-fds=5,6", fds(5, 6)),
        ("--jobserver-auth=3,4 --jobserver-auth=7,8", fds(7, 8)),
        ("-j4", None),
        ("", None),
        ("--jobserver-auth=", None),
        ("--jobserver-auth=3", None),
        ("--jobserver-auth=3,x", None),
        ("--jobserver-auth=-1,-1", None),
        ("--jobserver-auth=fifo:", None),
    ];
    for (makeflags, expected) in cases {
        assert_eq!(parse_auth(makeflags), expected, "{makeflags:?}");
    }
}

/// A named pipe holding `tokens` tokens, and the handle that keeps it open.
#[cfg(unix)]
fn jobserver_fifo(name: &str, tokens: usize) -> (std::path::PathBuf, File) {
    let dir =
        std::env::temp_dir().join(format!("causeway-jobserver-{}-{name}", std::process::id()));
    let _ = std::fs::remove_dir_all(&dir);
    std::fs::create_dir_all(&dir).expect("fifo directory");
    let path = dir.join("fifo");
    let made = std::process::Command::new("mkfifo").arg(&path).status();
    assert!(
        made.is_ok_and(|status| status.success()),
        "mkfifo {}",
        path.display()
    );
    let mut holder = std::fs::OpenOptions::new()
        .read(true)
        .write(true)
        .open(&path)
        .expect("open fifo");
    holder.write_all(&vec![b'+'; tokens]).expect("tokens");
    (path, holder)
}

/// Takes every free token without blocking, gives them back on drop, and
/// takes the same number again.
#[cfg(unix)]
fn check_tokens(client: &Client, free: usize) {
    let tokens = client.acquire_free(free + 2);
    assert_eq!(tokens.len(), free);
    assert!(
        client.try_acquire().is_none(),
        "a token beyond the free ones"
    );
    drop(tokens);
    assert_eq!(client.acquire_free(free + 2).len(), free);
}

#[cfg(unix)]
#[test]
fn tokens_come_from_a_fifo_and_go_back() {
    let (path, _holder) = jobserver_fifo("fifo", 3);
    let client = Client::from_makeflags(&format!("-j --jobserver-auth=fifo:{}", path.display()))
        .expect("fifo jobserver");
    check_tokens(&client, 3);
    let (empty, _holder) = jobserver_fifo("empty", 0);
    let client = Client::from_makeflags(&format!("--jobserver-auth=fifo:{}", empty.display()))
        .expect("empty jobserver");
    check_tokens(&client, 0);
}

#[cfg(any(target_os = "linux", target_os = "android"))]
#[test]
fn tokens_come_from_inherited_descriptors() {
    use std::os::unix::io::AsRawFd;
    let (_path, holder) = jobserver_fifo("fds", 2);
    let fd = holder.as_raw_fd();
    let client =
        Client::from_makeflags(&format!("--jobserver-auth={fd},{fd}")).expect("fd jobserver");
    check_tokens(&client, 2);

    // Descriptors that are closed, or not a pipe, are no jobserver.
    let file = File::open(file!()).expect("a regular file");
    let regular = file.as_raw_fd();
    for makeflags in [
        format!("--jobserver-auth={regular},{regular}"),
        "--jobserver-auth=100000,100001".to_owned(),
    ] {
        assert!(Client::from_makeflags(&makeflags).is_none(), "{makeflags}");
    }
}
