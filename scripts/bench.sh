#!/usr/bin/env bash
# Installs what the project needs, builds it with Qt 6 (RelWithDebInfo) and
# runs the benchmarks: the library against cp, cp -r, du -sb, rm -rf, mv and
# Qt's QUrl/QMimeData. Prints the table (Markdown) on standard output and the
# progress of the runs on standard error. Arguments go to the benchmark
# program, for example:
#   scripts/bench.sh --dir /var/tmp --runs 5 --json bench.json
# (--help lists them). The fixtures need about 2.5 GiB in the folder given
# by --dir (default: the temporary folder).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
configure_and_build qt6 >&2
exec "$DRAGNDROP_BUILD_ROOT/qt6/bench/dragndrop_bench" "$@"
