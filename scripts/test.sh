#!/usr/bin/env bash
# Builds the project with Qt 6 and with Qt 5.15 and runs every test of both.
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

status=0
for flavour in qt6 qt5; do
    echo "=== $flavour ==="
    options=()
    [ "$flavour" = qt5 ] && options+=(-DDRAGNDROP_QT5=ON)
    configure_and_build "$flavour" "${options[@]}"
    check_installed_package "$DRAGNDROP_BUILD_ROOT/$flavour"
    run_suite "$DRAGNDROP_BUILD_ROOT/$flavour" || status=1
done
exit $status
