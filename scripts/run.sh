#!/usr/bin/env bash
# Sets the project up on a Debian 12 machine (packages, Qt 6 build) and starts
# the icon-pane application on its playground. Arguments are handed to the
# application (one or two folders to open instead of the playground).
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it runs the
# application in a virtual X server instead, drags two icons of the playground
# from the left pane onto the right one with Ctrl held (a copy), answers the
# questions with "y", saves a screenshot of the window and says where.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
# Only what it starts: the application, its libraries and its translations.
configure qt6
build qt6 dragndrop-panes
app="$DRAGNDROP_BUILD_ROOT/qt6/app/dragndrop-panes"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$app" "$@"
fi

source "$DRAGNDROP_SOURCE_DIR/tests/e2e/x_session.sh"
SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/dragndrop-run-XXXXXX")
trap 'stop_session; rm -rf "$SESSION_DIR"' EXIT
runtime_dir=${XDG_RUNTIME_DIR:-$SESSION_DIR/runtime}
mkdir -p -m 700 "$runtime_dir"
# A configuration of the session's own: folders remembered from an earlier
# run would take the playground's place.
SESSION_APP_ENV=(XDG_RUNTIME_DIR="$runtime_dir" XDG_CONFIG_HOME="$SESSION_DIR/config")

echo "No display found: running the application in a virtual X server."
start_x_server
start_app "$app" "$@"
wait_for_icons left notes.txt picture.png
sed -n 's/^Playground: /Playground: /p' "$SESSION_DIR/app.out"

echo "Dragging notes.txt and picture.png to the right pane with Ctrl held (copy)..."
drag_icons ctrl notes.txt picture.png
# Ctrl chose the copy, so there is no confirmation; an earlier run's copies
# bring an overwrite question for each file: answered Yes until the copy has
# finished.
answered=$DIALOGS_BEFORE_DROP
copy_done() { [ "$(finished_count)" -ge 1 ]; }
until copy_done; do
    if [ "$(dialog_count)" -gt "$answered" ]; then
        answered=$((answered + 1))
        echo "Answering \"$(answer_dialog "$answered" y)\" with y"
    fi
    app_alive
    sleep 0.05
done
grep '^finished ' "$SESSION_DIR/app.out" | tail -n1 | grep -q ' copy true$' \
    || session_fail "the copy did not run to its end"

wait_for_icons right notes.txt picture.png
screenshot="$DRAGNDROP_BUILD_ROOT/screenshots/panes-after-copy.png"
mkdir -p "$(dirname "$screenshot")"
import -window root "$screenshot"
echo "Copied. Screenshot saved to $screenshot"
