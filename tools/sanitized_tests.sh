#!/usr/bin/env bash
# Runs a command (the test suite) against modules built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and fails on any sanitizer report:
#   tools/sanitized_tests.sh BUILD-FOLDER COMMAND [ARGUMENTS...]
# BUILD-FOLDER holds the sanitized build (one folder per wheel tag, as ./dev test --sanitize
# makes it); its compiler tells which runtimes to preload.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift

# The libraries to preload into the interpreter for the sanitized modules: the
# AddressSanitizer runtime of the build's compiler, which must come before every other
# library of the process, and the C++ runtime, which the interpreter does not load itself:
# without it at start-up ASan cannot intercept C++ throws.
sanitizer_preload() {
    local compiler
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$1/CMakeCache.txt")
    local asan="" cxx="" name path
    for name in libasan.so "libclang_rt.asan-$(uname -m).so"; do
        path=$("$compiler" -print-file-name="$name")
        if [ -f "$path" ]; then
            asan=$path
            break
        fi
    done
    for name in libstdc++.so libc++.so; do
        path=$("$compiler" -print-file-name="$name")
        if [ -f "$path" ]; then
            cxx=$path
            break
        fi
    done
    if [ -z "$asan" ] || [ -z "$cxx" ]; then
        echo "The AddressSanitizer or C++ runtime of $compiler was not found." >&2
        exit 1
    fi
    echo "$asan $cxx"
}

preload=$(sanitizer_preload "$(ls -d "$build"/*/ | head -n 1)")
reports="$PWD/build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Every object of the interpreter comes from malloc, so that ASan sees each one (a
# reference released once too often becomes a use after free). Leak detection is off:
# the interpreter keeps much of its memory until the process ends by design, and every
# allocation passes through libpython, so no suppression can tell ours apart; the
# leak tests count blocks and references instead. Reports go to files, so that those
# of child interpreters count too.
# The browser of the browser tests is not ours and does not start under ASan: it is
# found through a shim that starts it without the preload.
shims="$PWD/$build/shims"
mkdir -p "$shims"
for browser in chromium chromium-browser; do
    real=$(PATH="${PATH#"$shims:"}" command -v "$browser") || continue
    printf '#!/bin/sh\nunset LD_PRELOAD\nexec %s "$@"\n' "$real" >"$shims/$browser"
    chmod +x "$shims/$browser"
done
status=0
(
    export PATH="$shims:$PATH"
    export LD_PRELOAD="$preload" PYTHONMALLOC=malloc DL_SANITIZED=1
    export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$reports/asan"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
    "$@"
) || status=$?
if compgen -G "$reports/*" >/dev/null; then
    echo "Sanitizer reports:" >&2
    cat "$reports"/* >&2
    exit 1
fi
echo "Sanitizers: no reports."
exit "$status"
