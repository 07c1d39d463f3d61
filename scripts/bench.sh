#!/usr/bin/env bash
# Installs what the project needs, builds it with Qt 6 (RelWithDebInfo) and
# runs the benchmarks: the library against cp, cp -r, du -sb, rm -rf, mv,
# kioclient5 and Qt's QUrl/QMimeData. Prints the tables (Markdown) on
# standard output and the progress of the runs on standard error. Arguments
# go to the benchmark program, for example:
#   scripts/bench.sh --dir /var/tmp --runs 5 --json bench.json
#   scripts/bench.sh --then-cores 2     # then every row again on 2 cores
# (--help lists them). The fixtures need about 5 GiB in the folder given by
# --dir (default: the temporary folder) and 1.1 GiB in /dev/shm.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
# The peer column: the KDE file-operation engine. Only the benchmark needs it,
# so it is not among the project's packages (CI builds the benchmark but never
# runs it).
if ! command -v kioclient5 >/dev/null 2>&1; then
    echo "Installing: kde-cli-tools (for kioclient5)" >&2
    { as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq \
        && as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            --no-install-recommends kde-cli-tools; } >&2 || echo "kde-cli-tools not installed: no kioclient5 column" >&2
fi
# The system calls are counted with the kernel's raw_syscalls tracepoint,
# which needs tracefs mounted (perf mounts it too).
if [ ! -e /sys/kernel/tracing/events/raw_syscalls ] && [ ! -e /sys/kernel/debug/tracing/events/raw_syscalls ]; then
    as_root mount -t tracefs nodev /sys/kernel/tracing 2>/dev/null \
        || echo "tracefs not mounted: no system call counts" >&2
fi
configure_and_build qt6 >&2
# The clone of the large file within btrfs and xfs (scenario 14) needs those
# file systems: as root, images of them are made and mounted for the run and
# taken down after it.
clone_args=()
if [ "$(id -u)" -eq 0 ]; then
    images="$DRAGNDROP_BUILD_ROOT/bench-filesystems"
    trap 'bash "$DRAGNDROP_SOURCE_DIR/scripts/filesystems.sh" unmount "$images" >&2' EXIT
    line=$(DRAGNDROP_IMAGE_SIZE=3G DRAGNDROP_FILESYSTEMS="xfs btrfs" \
        bash "$DRAGNDROP_SOURCE_DIR/scripts/filesystems.sh" mount "$images" root | tail -n 1)
    mounts=${line#DRAGNDROP_TEST_FILESYSTEMS=}
    if [ -n "$mounts" ]; then
        clone_args=(--clone-fs "${mounts//:/,}")
    else
        echo "no btrfs or xfs image could be mounted: the clone rows (14) are skipped" >&2
    fi
else
    echo "not root: no btrfs or xfs images are mounted, so the clone rows (14) are skipped" >&2
fi
"$DRAGNDROP_BUILD_ROOT/qt6/bench/dragndrop_bench" "${clone_args[@]}" "$@"
