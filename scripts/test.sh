#!/usr/bin/env bash
# Builds the project with Qt 6 and with Qt 5.15 and runs every test of both,
# then runs the whole suite again on a Qt 6 build under AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on), runs each libFuzzer target of
# fuzz/ for a bounded time (DRAGNDROP_FUZZ_SECONDS, default 30), and checks
# what a distribution ships (scripts/packaging.sh: both builds installed side
# by side, consumers built with CMake and pkg-config, API documentation,
# desktop files, Debian packages).
# Started as root, the suite runs as an unprivileged user (created when
# missing), because root ignores permission bits and the permission cases
# would prove nothing; first it mounts images of xfs, btrfs, FAT, exFAT and
# NTFS for the suite's tables on those file systems (scripts/filesystems.sh),
# and takes them down at the end.
#
# Stages (qt6, qt5, asan, fuzz, packaging) named as arguments run alone, in
# the order given: `scripts/test.sh qt5 packaging`; with none, all run, as CI
# runs them. The last line counts every test case, fuzzer and packaging check
# of the stages run: "N passed, M failed"; the exit status is non-zero on any
# failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$DRAGNDROP_SOURCE_DIR/scripts/packaging.sh"

TEST_USER=${DRAGNDROP_TEST_USER:-dndtest}
JOBS=${CTEST_PARALLEL_LEVEL:-$(nproc)}
PASSED=0
FAILED=0


# count PASSED FAILED: adds to the totals of the closing line.
count() {
    PASSED=$((PASSED + $1))
    FAILED=$((FAILED + $2))
}

# check NAME COMMAND...: one counted check; its output is shown on failure.
check() {
    local name=$1 log
    shift
    log=$(mktemp)
    if "$@" >"$log" 2>&1; then
        echo "ok: $name"
        count 1 0
    else
        echo "FAILED: $name"
        tail -n 60 "$log"
        count 0 1
    fi
    rm -f "$log"
}

ensure_test_user() {
    id -u "$TEST_USER" >/dev/null 2>&1 && return 0
    useradd --system --create-home --home-dir "/var/lib/$TEST_USER" --shell /usr/sbin/nologin "$TEST_USER"
}

# The test user needs to pass through every folder above the build trees,
# wherever the clone lies (a root-only folder, say). It gets the search right
# on each folder that refuses it, for itself alone (an ACL entry) and only
# while this script runs; where the file system has no ACLs, every user gets
# it (the mode's x bit for others) until the script ends.
GRANTED_FOLDERS=()
CHANGED_MODES=()
grant_test_user_passage() {
    local folder
    folder=$(cd "$1" && pwd -P)
    while :; do
        if ! runuser -u "$TEST_USER" -- test -x "$folder"; then
            if setfacl -m "u:$TEST_USER:x" "$folder" 2>/dev/null; then
                GRANTED_FOLDERS+=("$folder")
            else
                CHANGED_MODES+=("$(stat -c %a "$folder") $folder")
                chmod o+x "$folder"
            fi
        fi
        [ "$folder" = / ] && break
        folder=$(dirname "$folder")
    done
}
revoke_test_user_passage() {
    local folder entry
    for folder in "${GRANTED_FOLDERS[@]}"; do
        setfacl -x "u:$TEST_USER" "$folder" 2>/dev/null || true
    done
    for entry in "${CHANGED_MODES[@]}"; do
        chmod "${entry%% *}" "${entry#* }" 2>/dev/null || true
    done
    GRANTED_FOLDERS=()
    CHANGED_MODES=()
}

# run_suite BUILD_DIR [ctest options...]: counts the suite's tests and fails
# when one fails or when a case that must run in CI skipped.
run_suite() {
    local dir=$1
    shift
    local log="$dir/ctest-summary.log" status=0
    rm -f "$log"
    if [ "$(id -u)" -ne 0 ]; then
        ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@" | tee "$log" || status=1
    else
        chown -R "$TEST_USER:" "$dir"
        local runtime
        runtime=$(mktemp -d /tmp/dragndrop-runtime-XXXXXX)
        chown "$TEST_USER:" "$runtime"
        chmod 700 "$runtime"
        runuser -u "$TEST_USER" -- env HOME="/var/lib/$TEST_USER" XDG_RUNTIME_DIR="$runtime" \
            DRAGNDROP_TEST_FILESYSTEMS="${DRAGNDROP_TEST_FILESYSTEMS:-}" ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@" | tee "$log" || status=1
        rm -rf "$runtime"
    fi
    local summary
    summary=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1 || true)
    if [ -z "$summary" ]; then
        echo "FAILED: ctest in $dir gave no summary"
        count 0 1
        return 1
    fi
    local failed total
    failed=$(echo "$summary" | awk '{print $1}')
    total=$(echo "$summary" | awk '{print $NF}')
    count $((total - failed)) "$failed"
    check_no_required_skips "$dir" || status=1
    return $status
}

# The permission cases and the cases that need a second file system or a
# mounted image skip on a developer's machine that cannot run them
# (tests/support/unprivileged.h, secondfilesystem.h, realfilesystems.h); in CI
# they must have run.
check_no_required_skips() {
    local dir=$1 skips
    [ -n "${CI:-}" ] || return 0
    skips=$(grep -E '^SKIP +:.*(permission bits do not take effect|no second file system|no [a-z]+ mount)' \
        "$dir/Testing/Temporary/LastTest.log" 2>/dev/null || true)
    [ -z "$skips" ] && return 0
    echo "FAILED: cases that must run in CI skipped in $dir:"
    echo "$skips"
    count 0 1
    return 1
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
        suite_status=$?
        # The subshell's counts go back to the totals through a file.
        echo "$PASSED $FAILED" >"$dir/counts"
        exit $suite_status
    )
    local status=$? counts
    counts=$(cat "$dir/counts" 2>/dev/null || echo "$PASSED $((FAILED + 1))")
    rm -f "$dir/counts"
    PASSED=${counts% *}
    FAILED=${counts#* }
    return $status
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
            count 1 0
        else
            echo "$target: FAILED (log and input in $work)"
            tail -n 40 "$log"
            count 0 1
            failed=1
        fi
    done
    return $failed
}

# stage_build NAME [cmake options...]: a build that fails counts as a failure
# and leaves the stages that need it out.
stage_build() {
    if configure_and_build "$@"; then
        return 0
    fi
    echo "FAILED: the $1 build"
    count 0 1
    return 1
}

FILESYSTEMS_DIR="$DRAGNDROP_BUILD_ROOT/filesystems"
mount_test_filesystems() {
    local line
    line=$(bash "$DRAGNDROP_SOURCE_DIR/scripts/filesystems.sh" mount "$FILESYSTEMS_DIR" "$TEST_USER" \
        | tail -n 1)
    export DRAGNDROP_TEST_FILESYSTEMS="${line#DRAGNDROP_TEST_FILESYSTEMS=}"
    echo "File systems for the suite: ${DRAGNDROP_TEST_FILESYSTEMS:-none}"
}
end_of_run() {
    bash "$DRAGNDROP_SOURCE_DIR/scripts/filesystems.sh" unmount "$FILESYSTEMS_DIR"
    revoke_test_user_passage
}

# The stages, in the order a run without arguments takes them.
ALL_STAGES=(qt6 qt5 asan fuzz packaging)
usage() {
    echo "usage: scripts/test.sh [STAGE...]   stages: ${ALL_STAGES[*]} (none given: all)" >&2
    exit 2
}
STAGES=("$@")
[ ${#STAGES[@]} -gt 0 ] || STAGES=("${ALL_STAGES[@]}")
for stage in "${STAGES[@]}"; do
    case " ${ALL_STAGES[*]} " in *" $stage "*) ;; *) usage ;; esac
done
wants() {
    case " ${STAGES[*]} " in *" $1 "*) return 0 ;; *) return 1 ;; esac
}

install_packages

# build_flavour qt6|qt5: each build is made once a run, by the first stage
# that needs it; BUILT names those that succeeded.
BUILT=()
TRIED=()
build_flavour() {
    local flavour=$1 options=()
    case " ${TRIED[*]} " in *" $flavour "*)
        case " ${BUILT[*]} " in *" $flavour "*) return 0 ;; *) return 1 ;; esac ;;
    esac
    TRIED+=("$flavour")
    [ "$flavour" = qt5 ] && options+=(-DDRAGNDROP_QT5=ON)
    stage_build "$flavour" "${options[@]}" || return 1
    BUILT+=("$flavour")
}

stage_suite() {
    local flavour=$1
    echo "=== $flavour ==="
    build_flavour "$flavour" || return 1
    run_suite "$DRAGNDROP_BUILD_ROOT/$flavour"
}

stage_asan() {
    echo "=== qt6 with AddressSanitizer and UndefinedBehaviorSanitizer ==="
    # GCC's maybe-uninitialized analysis gives false alarms on instrumented
    # code (its manual says so); the plain builds keep the warning.
    stage_build asan -DDRAGNDROP_SANITIZE=ON -DCMAKE_CXX_FLAGS=-Wno-maybe-uninitialized || return 1
    run_sanitized_suite "$DRAGNDROP_BUILD_ROOT/asan"
}

stage_fuzz() {
    echo "=== fuzzing ==="
    CC=clang CXX=clang++ stage_build fuzz -DDRAGNDROP_BUILD_FUZZERS=ON \
        -DDRAGNDROP_BUILD_TESTS=OFF -DDRAGNDROP_BUILD_APP=OFF -DDRAGNDROP_BUILD_BENCH=OFF || return 1
    run_fuzzers "$DRAGNDROP_BUILD_ROOT/fuzz"
}

# Needs both builds; a run of this stage alone makes them without running
# their suites.
stage_packaging() {
    echo "=== packaging ==="
    local failed_before
    build_flavour qt6 && build_flavour qt5 || {
        echo "FAILED: packaging needs both the qt6 and the qt5 build"
        count 0 1
        return 1
    }
    failed_before=$FAILED
    run_packaging_checks "$DRAGNDROP_BUILD_ROOT/qt6" "$DRAGNDROP_BUILD_ROOT/qt5" \
        "$DRAGNDROP_BUILD_ROOT/packaging"
    [ "$FAILED" -eq "$failed_before" ]
}

mkdir -p "$DRAGNDROP_BUILD_ROOT"
if [ "$(id -u)" -eq 0 ]; then
    ensure_test_user
    trap end_of_run EXIT
    grant_test_user_passage "$DRAGNDROP_BUILD_ROOT"
    # Only the suites use the mounted file systems.
    if wants qt6 || wants qt5 || wants asan; then
        mount_test_filesystems
    fi
fi
status=0
for stage in "${STAGES[@]}"; do
    case "$stage" in
    qt6 | qt5) stage_suite "$stage" || status=1 ;;
    *) "stage_$stage" || status=1 ;;
    esac
done

[ "$FAILED" -eq 0 ] || status=1
echo "$PASSED passed, $FAILED failed"
exit $status
