#!/usr/bin/env bash
# Builds the project with Qt 6 and with Qt 5.15 and runs every test of both,
# then runs the whole suite again on a Qt 6 build under AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on), and runs each libFuzzer
# target of fuzz/ for a bounded time (DRAGNDROP_FUZZ_SECONDS, default 30).
# Started as root, the suite runs as an unprivileged user (created when
# missing), because root ignores permission bits and the permission cases
# would prove nothing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

TEST_USER=${DRAGNDROP_TEST_USER:-dndtest}
JOBS=$(nproc)

install_packages

ensure_test_user() {
    id -u "$TEST_USER" >/dev/null 2>&1 && return 0
    useradd --system --create-home --home-dir "/var/lib/$TEST_USER" --shell /usr/sbin/nologin "$TEST_USER"
}

# run_suite BUILD_DIR [ctest options...]
run_suite() {
    local dir=$1
    shift
    if [ "$(id -u)" -ne 0 ]; then
        ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@"
        return
    fi
    ensure_test_user
    chown -R "$TEST_USER:" "$dir"
    local runtime
    runtime=$(mktemp -d /tmp/dragndrop-runtime-XXXXXX)
    chown "$TEST_USER:" "$runtime"
    chmod 700 "$runtime"
    runuser -u "$TEST_USER" -- env HOME="/var/lib/$TEST_USER" XDG_RUNTIME_DIR="$runtime" \
        ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@"
    rm -rf "$runtime"
}

# The installed package must serve a host program outside the tree.
check_installed_package() {
    local build=$1 stage="$1/stage"
    rm -rf "$stage" "$build/consumer"
    cmake --install "$build" --prefix "$stage" >/dev/null
    cmake -S "$DRAGNDROP_SOURCE_DIR/tests/consumer" -B "$build/consumer" -G Ninja \
        -DCMAKE_PREFIX_PATH="$stage" >/dev/null
    cmake --build "$build/consumer" >/dev/null
    LD_LIBRARY_PATH="$stage/lib" "$build/consumer/consumer" "$DRAGNDROP_SOURCE_DIR/tests/consumer" >/dev/null
    echo "installed package: a host program builds and runs against it ($build)"
}

# Any report of a sanitizer ends the test that made it, with a failure. The
# leak suppressions (tests/sanitizer/lsan.supp) may name only third-party code
# that keeps its allocations for the life of the process; they are copied into
# the build so that the test user can read them wherever the clone lies.
run_sanitized_suite() {
    local dir=$1
    cp "$DRAGNDROP_SOURCE_DIR/tests/sanitizer/lsan.supp" "$dir/lsan.supp"
    (
        # The red zones make every frame several times larger; the walks of
        # trees 1,500 folders deep need more than 8 MiB of stack under them.
        ulimit -s 65536
        ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        LSAN_OPTIONS=suppressions="$dir/lsan.supp":print_suppressions=0 \
            run_suite "$dir"
    )
}

# run_fuzzers BUILD_DIR: each target starts from its seed corpus (copied, so
# that the clone stays as it is) and runs for a bounded time; a crash, a
# broken property, a hang beyond 5 s or more than 2 GiB ends it with a failure
# and leaves the input that did it beside its log.
run_fuzzers() {
    local dir=$1 seconds=${DRAGNDROP_FUZZ_SECONDS:-30} failed=0 target work log
    for target in $(cd "$DRAGNDROP_SOURCE_DIR/fuzz/corpus" && ls); do
        work="$dir/runs/$target"
        log="$work/fuzz.log"
        rm -rf "$work"
        mkdir -p "$work/corpus"
        cp "$DRAGNDROP_SOURCE_DIR/fuzz/corpus/$target/"* "$work/corpus/"
        if ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
                -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$log" 2>&1; then
            echo "$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log"), no failure"
        else
            echo "$target: FAILED (log and input in $work)"
            tail -n 40 "$log"
            failed=1
        fi
    done
    return $failed
}

status=0
for flavour in qt6 qt5; do
    echo "=== $flavour ==="
    options=()
    [ "$flavour" = qt5 ] && options+=(-DDRAGNDROP_QT5=ON)
    configure_and_build "$flavour" "${options[@]}"
    check_installed_package "$DRAGNDROP_BUILD_ROOT/$flavour"
    run_suite "$DRAGNDROP_BUILD_ROOT/$flavour" || status=1
done

echo "=== qt6 with AddressSanitizer and UndefinedBehaviorSanitizer ==="
# GCC's maybe-uninitialized analysis gives false alarms on instrumented code
# (its manual says so); the plain builds keep the warning.
configure_and_build asan -DDRAGNDROP_SANITIZE=ON -DCMAKE_CXX_FLAGS=-Wno-maybe-uninitialized
run_sanitized_suite "$DRAGNDROP_BUILD_ROOT/asan" || status=1

echo "=== fuzzing ==="
CC=clang CXX=clang++ configure_and_build fuzz -DDRAGNDROP_BUILD_FUZZERS=ON \
    -DDRAGNDROP_BUILD_TESTS=OFF -DDRAGNDROP_BUILD_APP=OFF -DDRAGNDROP_BUILD_BENCH=OFF
run_fuzzers "$DRAGNDROP_BUILD_ROOT/fuzz" || status=1
exit $status
