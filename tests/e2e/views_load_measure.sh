#!/usr/bin/env bash
# Measures how the application's views bear a large folder: not a test (it
# asserts nothing about speed) but the measurement behind the benchmark rows
# of the application. Real pointer and key events in a virtual X server; the
# application logs how late its events ran (DRAGNDROP_PANES_EVENT_GAPS).
#
#   views_load_measure.sh APP drop-shown|drop-icon [FILES]
#       FILES (5,000) files of 1-3 KB are selected in the left pane and
#       Ctrl-dragged into the right pane's shown, empty folder (drop-shown)
#       or onto a folder icon of the right pane (drop-icon).
#   views_load_measure.sh APP remove|create [FILES]
#       another program removes the FILES (20,000) files of the folder that
#       the right pane shows, or makes them there.
#
# Prints one line: "<scenario> files=N seconds=S longest_gap_ms=G", where S
# is the time from the drop (or the other program's start) to the last file
# on disk and G the longest wait of the window's events from then until the
# view shows what is on disk. With GAP_LOG=FILE set, the application's log of
# late event passes is kept there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

# A slow view is what is measured: wait up to 15 minutes, not one.
WAIT_FOR_SECONDS=900

app=$1
scenario=$2
require_tools Xvfb xdotool python3

new_session_dir measure
trap 'end_session $?' EXIT
mkdir -p "$work/src" "$work/dst" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
gaps=$work/gaps.log
SESSION_APP_ENV=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8 LANG=C.UTF-8
    DRAGNDROP_PANES_EVENT_GAPS="$gaps")

# A window manager as on a desktop, where one is installed; it ends with the
# X server.
start_x_and_window_manager() {
    start_x_server
    if command -v openbox >/dev/null; then
        openbox >"$work/wm.log" 2>&1 &
        sleep 0.5
    fi
}
now() { date +%s.%N; }
# The longest gap logged after the log's line count $1.
longest_since() {
    tail -n +"$(($1 + 1))" "$gaps" | awk '$1 != "longest" && $2 > m { m = $2 } END { printf "%.1f", m + 0 }'
}
# Files of 1-3 KB under names with and without telling extensions.
make_files() {
    python3 - "$1" "$2" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
random.seed(7)
for i in range(count):
    name = ("report-%05d.txt", "data-%05d", "page-%05d.html", "notes-%05d")[i % 4] % i
    with open(os.path.join(folder, name), "w") as out:
        out.write(("line %d of some text\n" % i) * random.randint(50, 150))
PY
}
# Until the right pane's latest full report names exactly $1 items.
right_items() {
    awk '/^count right / { c = $3 } /^ready$/ { n = c } END { print n + 0 }' "$work/app.out"
}
settle_on() {
    local want=$1
    shown() { app_alive; [ "$(right_items)" -eq "$want" ]; }
    wait_for "the right pane to show $want items" shown
}

case $scenario in
drop-shown | drop-icon)
    files=${3:-5000}
    make_files "$work/src" "$files"
    target=$work/dst
    if [ "$scenario" = drop-icon ]; then
        mkdir "$work/dst/into"
        target=$work/dst/into
    fi
    start_x_and_window_manager
    start_app "$app" "$work/src" "$work/dst"
    first=data-00001
    wait_for_icons left "$first"
    read -r sx sy <<<"$(icon_position left "$first")"
    if [ "$scenario" = drop-icon ]; then
        wait_for_icons right into
        read -r tx ty <<<"$(icon_position right into)"
    else
        read -r tx ty <<<"$(empty_position right)"
    fi
    xdotool mousemove --sync "$sx" "$sy" click 1
    xdotool key ctrl+a
    xdotool mousemove --sync "$sx" "$sy" mousedown 1
    xdotool mousemove --sync $((sx + 12)) $((sy + 4)) mousemove --sync $((sx + 30)) $((sy + 10))
    xdotool keydown ctrl
    for leg in 1 2 3 4 5; do
        xdotool mousemove --sync $((sx + 30 + (tx - sx - 30) * leg / 5)) $((sy + 10 + (ty - sy - 10) * leg / 5))
    done
    # A drag start can take a moment with thousands of files: the pointer
    # moves on the target until the pane has accepted the drag.
    wiggle=0
    accepted() {
        grep -q '^drag-accepted right ' "$work/app.out" && return 0
        wiggle=$((1 - wiggle))
        xdotool mousemove --sync $((tx + wiggle * 3)) "$ty"
        return 1
    }
    WAIT_FOR_SECONDS=60 wait_for "the right pane to accept the drag" accepted
    mark=$(wc -l <"$gaps")
    start=$(now)
    xdotool mouseup 1 keyup ctrl
    copied() { app_alive; [ "$(find "$target" -maxdepth 1 -type f | wc -l)" -ge "$files" ]; }
    wait_for "the copy" copied
    done_at=$(now)
    finished() { grep -q '^finished right copy true$' "$work/app.out"; }
    wait_for "the copy to finish" finished
    if [ "$scenario" = drop-shown ]; then settle_on "$files"; fi
    ;;
remove | create)
    files=${3:-20000}
    [ "$scenario" = create ] || make_files "$work/dst" "$files"
    start_x_and_window_manager
    start_app "$app" "$work/src" "$work/dst"
    if [ "$scenario" = remove ]; then settle_on "$files"; else settle_on 0; fi
    # The listing of a large folder goes on a while after its rows show:
    # measured from when the window has been quiet for two seconds.
    quiet() {
        local before
        before=$(wc -l <"$gaps")
        sleep 2
        [ "$(wc -l <"$gaps")" -eq "$before" ]
    }
    wait_for "the window to be quiet" quiet
    mark=$(wc -l <"$gaps")
    start=$(now)
    if [ "$scenario" = remove ]; then
        find "$work/dst" -maxdepth 1 -type f -delete
    else
        make_files "$work/dst" "$files"
    fi
    done_at=$(now)
    if [ "$scenario" = remove ]; then settle_on 0; else settle_on "$files"; fi
    ;;
*)
    session_fail "unknown scenario $scenario"
    ;;
esac
# Events that wait after the view has settled count too.
sleep 1
[ -z "${GAP_LOG:-}" ] || cp "$gaps" "$GAP_LOG"
echo "$scenario files=$files seconds=$(echo "$done_at - $start" | bc -l | xargs printf '%.2f') longest_gap_ms=$(longest_since "$mark")"
