#!/usr/bin/env bash
# What a screen reader finds, over the desktop's accessibility bus (a session
# bus of its own, the accessibility bus and its registry, Qt's accessibility
# switched on): the left pane's list holds exactly the files of its folder by
# name, the right pane's empty folder none, the focus starts on the first
# item, and arrow keys move the focus events to the items they reach, which
# are announced as selected, and the ones they leave as no longer selected;
# the Menu key and Shift+F10 open the context menu on the current item with
# its first entry heard. The same for the rows of the details view.
#
#   accessibility_session.sh APP READER
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

app=$1
reader=$2
launcher=/usr/libexec/at-spi-bus-launcher
require_tools Xvfb xdotool xprop dbus-daemon dbus-send /usr/bin/python3 "$launcher"
/usr/bin/python3 -c 'import pyatspi' || session_fail "python3-pyatspi is not installed"

new_session_dir access
bus_pid=
launcher_pid=
stop_buses() {
    [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null || true
    [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
}
trap 'status=$?; stop_buses; end_session $status reader.err' EXIT

mkdir -p "$work/src/Folder" "$work/dst" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
for name in report.txt alpha.txt notes.txt beta.txt; do
    printf '%s\n' "$name" >"$work/src/$name"
done

start_x_server
# The session bus, then the accessibility bus that the launcher announces on
# it; the registry starts on the accessibility bus when first asked for.
dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 >"$work/bus"
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$work/bus")
bus_pid=$(sed -n 2p "$work/bus")
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
launcher_pid=$!
bus_announced() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1
}
wait_for "the accessibility bus" bus_announced
# The bus's address on the root window, as desktops publish it: Qt reads it
# there when it starts and connects at once. (Told through the session bus
# that a screen reader runs, Qt 5 asks there for the address without
# waiting for the answer, and starts without the bus when the answer comes
# late.)
a11y_address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress | tr -d ' ')
xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$a11y_address"

SESSION_APP_ENV=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
    LC_ALL=C.UTF-8 LANG=C.UTF-8)
start_app "$app" "$work/src" "$work/dst"
wait_for_icons left Folder alpha.txt beta.txt notes.txt report.txt
xdotool search --sync --onlyvisible --name 'DragNDrop Panes' windowfocus --sync

read_tree() {
    /usr/bin/python3 "$reader" tree "$SESSION_APP_PID" "$1" 2>>"$work/reader.err"
}
# The reader sees the window once its items are there; the focus comes with
# the first item that the folder shows.
expected=$'Folder\nalpha.txt\nbeta.txt\nnotes.txt\nreport.txt\nfocused Folder'
deadline=$((SECONDS + 60))
until [ "$(read_tree 'Files of the left pane')" = "$expected" ]; do
    [ "$SECONDS" -lt "$deadline" ] \
        || session_fail "the left list reads \"$(read_tree 'Files of the left pane' | tr '\n' '|')\""
    sleep 0.2
done
right=$(read_tree 'Files of the right pane')
[ -z "$right" ] || session_fail "the empty right pane lists \"$(tr '\n' '|' <<<"$right")\""

# keys LIST KEY... EXPECTED: the keys pressed in LIST are heard as EXPECTED.
keys() {
    local list=$1 expected=${*: -1} keys=("${@:2:$#-2}")
    /usr/bin/python3 "$reader" keys "$SESSION_APP_PID" "$list" "${keys[@]}" >"$work/keys" \
        2>>"$work/reader.err" || session_fail "the reader failed: $(cat "$work/keys" "$work/reader.err")"
    [ "$(cat "$work/keys")" = "$expected" ] \
        || session_fail "the keys in $list were heard as \"$(tr '\n' '|' <"$work/keys")\""
}
# The menu opens on the current item with its first entry heard, and the
# focus comes back to that item when it closes.
keys 'Files of the left pane' Right Right Right End Left Home Menu Escape shift+F10 Escape \
    'Right alpha.txt
Right beta.txt
Right notes.txt
End report.txt
Left notes.txt
Home Folder
Menu Open
Escape Folder
shift+F10 Open
Escape Folder
selected alpha.txt beta.txt notes.txt report.txt notes.txt Folder
unselected Folder alpha.txt beta.txt notes.txt report.txt notes.txt'

# The details view: one row for each file, its name in the first column.
xdotool key ctrl+2
expected=$'Folder\nalpha.txt\nbeta.txt\nnotes.txt\nreport.txt\nfocused Folder'
details_read() { [ "$(read_tree 'File details of the left pane')" = "$expected" ]; }
wait_for "the details view" details_read
keys 'File details of the left pane' Down Down End Up Home \
    'Down alpha.txt
Down beta.txt
End report.txt
Up notes.txt
Home Folder
selected alpha.txt beta.txt report.txt notes.txt Folder
unselected Folder alpha.txt beta.txt report.txt notes.txt'
if grep -q 'QAccessibleTable' "$work/app.err"; then
    session_fail "Qt's table interface complained: $(grep -m1 QAccessibleTable "$work/app.err")"
fi
echo "PASS: the reader hears exactly the shown files, by name, as the keys move the focus"
