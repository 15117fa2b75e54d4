#!/usr/bin/env bash
# The engine with every C++ toolchain the derive supports, and the build
# script's answer to toolchains it cannot use.
#
# 1. The engine and the expansion tool compile warning-free with the oldest
#    g++ and clang that the derive supports and with the mingw-w64 g++
#    (Windows objects: the tool's terminal test takes its Windows branch).
# 2. A missing compiler, one that builds for another platform, and a failed
#    compile each fail the derive's build with one message, never a panic.
# 3. HOST_CXX and CXX_<host> choose the derive's compiler over a CXX that
#    cannot build it.
# 4. Link-time optimisation and visibility flags in CXXFLAGS, with g++ and
#    clang, give a derive that loads; a compiler that makes LTO objects
#    whatever the flags is refused with one message, never rustc's E0463.
# 5. A failed build shows its message within the first 10 lines that cargo
#    prints for the build script.
# 6. The engine's library needs nothing of the C++ runtime, which the derive
#    does not link, with g++, clang and clang with libc++.
set -euo pipefail
cd "$(dirname "$0")/../.."

compilers=(g++-11 clang++-13 x86_64-w64-mingw32-g++-posix)
for compiler in "${compilers[@]}"; do
    echo "== engine and tool with $compiler"
    find src tools -name '*.cpp' -print0 | sort -z |
        xargs -0 -P "$(nproc)" -n 4 "$compiler" -std=c++20 -Wall -Wextra -Wpedantic -Werror \
            -Isrc -Iinclude -DCAUSEWAY_VERSION='"0"' -fsyntax-only
done

target_dir=${TOOLCHAIN_TARGET_DIR:-target/toolchain}
host=$(rustc -vV | sed -n 's/^host: //p')
host_var=CXX_${host//-/_}
failures=0

# expect_failure WHAT PATTERN ENV...: the derive's build fails, its message
# matches PATTERN and names the variables that choose another compiler, and
# nothing panicked. The message starts within the first 10 lines that cargo
# prints for the build script.
expect_failure() {
    local advice="Choose another C++20 compiler with CXX, or with HOST_CXX or $host_var"
    expect_refusal "$1" "$2" "$advice" "${@:3}"
}

# expect_refusal WHAT PATTERN ADVICE ENV...: as expect_failure, with the
# advice that the message must give.
expect_refusal() {
    local what=$1 pattern=$2 advice=$3 log
    shift 3
    log=$(env "$@" cargo build -p causeway-derive --target-dir "$target_dir" 2>&1) && {
        echo "FAIL: $what: the build succeeded"
        failures=$((failures + 1))
        return
    }
    local first
    first=$(sed -n '/failed to run custom build command/,$p' <<<"$log" | head -n 10 |
        grep -c '^  error: ' || true)
    if grep -q panicked <<<"$log" || ! grep -q -- "$pattern" <<<"$log" ||
        ! grep -q -- "$advice" <<<"$log" || ((first != 1)); then
        echo "FAIL: $what: expected \"$pattern\" within the first 10 lines, and no panic, in:"
        echo "$log" | head -n 30
        failures=$((failures + 1))
        return
    fi
    echo "ok: $what"
}

# expect_build WHAT ENV...: the derive builds and the runtime's tests pass.
expect_build() {
    local what=$1
    shift
    if env "$@" cargo test -q -p causeway --test display --target-dir "$target_dir" >/dev/null 2>&1; then
        echo "ok: $what"
    else
        echo "FAIL: $what: the build or the test failed"
        failures=$((failures + 1))
    fi
}

expect_failure "missing compiler" "could not be run: No such file" \
    CXX=/nonexistent/c++
expect_refusal "missing compiler: how to get one" "could not be run" \
    "To install one: \`apt install g++\` (Debian, Ubuntu), \`dnf install gcc-c++\` (Fedora)" \
    CXX=nonexistent-c++
expect_failure "compiler for another platform" "builds for windows, but the derive is built for linux" \
    CXX=x86_64-w64-mingw32-g++-posix
expect_failure "C++20 turned off" "does not build C++20" CXXFLAGS=-std=c++17
expect_failure "failed compile" "failed (exit status: 1)" CXXFLAGS=-DResult=int
expect_build "HOST_CXX over an unusable CXX" CXX=/nonexistent/c++ HOST_CXX=c++
expect_build "$host_var over an unusable CXX" CXX=/nonexistent/c++ "$host_var=c++"

# Distribution build flags: each gives a derive that loads.
for compiler in g++ clang++; do
    for flags in "-flto" "-flto=auto" "-flto -ffat-lto-objects" "-flto=thin" "-fvisibility=hidden"; do
        # -flto=thin is clang's; g++ refuses it, which is a clear failure too.
        if [[ $compiler == g++ && $flags == -flto=thin ]]; then
            continue
        fi
        expect_build "$compiler with CXXFLAGS=$flags" CXX=$compiler "CXXFLAGS=$flags"
    done
done
# No undefined symbol of the C++ runtime: every mangled name (operator new
# and delete, std::, type information), the ABI's support but for the C
# library's __cxa_atexit and the like, the personality routine and the
# unwinder.
runtime_symbols=' U (_Z|__cxa_|__gxx_personality|_Unwind_|__dynamic_cast)'
libc_symbols=' U __cxa_(atexit|finalize|thread_atexit_impl)$'
for compiler in g++ clang++ "clang++ -stdlib=libc++"; do
    expect_build "$compiler" "CXX=$compiler"
    archive=$(ls -t "$target_dir"/debug/build/causeway-derive-*/out/libcauseway_engine.a | head -n 1)
    needed=$(nm -u "$archive" | grep -E -- "$runtime_symbols" | grep -vE -- "$libc_symbols" || true)
    if [[ -n $needed ]]; then
        echo "FAIL: $compiler: the engine needs the C++ runtime:"
        echo "$needed"
        failures=$((failures + 1))
    else
        echo "ok: $compiler: the engine needs nothing of the C++ runtime"
    fi
done

# A compiler that makes LTO objects whatever the flags before its own: the
# library check refuses the archive, naming the flags it was compiled with.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '#!/bin/sh\nexec g++ "$@" -flto\n' >"$scratch/lto-g++"
chmod +x "$scratch/lto-g++"
expect_refusal "LTO objects whatever the flags" \
    "does not define \`cw_derive_error\` and \`cw_free_output\`" \
    "compiled with: $scratch/lto-g++ -std=c++20" CXX="$scratch/lto-g++"

if ((failures > 0)); then
    echo "$failures toolchain check(s) failed"
    exit 1
fi
