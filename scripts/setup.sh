#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine, then configures and
# builds it with Qt 6 (and with Qt 5.15 when called with --qt5).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
configure_and_build qt6
if [ "${1:-}" = "--qt5" ]; then
    configure_and_build qt5 -DDRAGNDROP_QT5=ON
fi
