#!/usr/bin/env bash
# One end-to-end session of the icon-pane application in a virtual X server
# of its own: drags two icons from the left pane onto the right one with real
# pointer events, holding Ctrl (copy) or Shift (move), answers the library's
# confirmation question with the key "y" and checks the files on disk.
#
#   drag_session.sh APP copy|move
#
# Everything is waited for by polling: the display, the window, the icon
# positions that the application prints (--report), the accepted drag, the
# question and the files.
set -euo pipefail

app=$1
mode=$2
case "$mode" in
    copy) key=ctrl ;;
    move) key=shift ;;
    *) echo "usage: $0 APP copy|move" >&2; exit 2 ;;
esac
for tool in Xvfb xdotool cmp; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/dragndrop-e2e-$mode-XXXXXX")
xvfb_pid=
app_pid=
finish() {
    local status=$?
    set +e
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    if [ "$status" -eq 0 ]; then
        rm -rf "$work"
    else
        echo "--- application output ---" >&2
        cat "$work/app.out" "$work/app.err" >&2 2>/dev/null || true
        echo "(session files kept in $work)" >&2
    fi
    exit "$status"
}
trap finish EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && command -v import >/dev/null; then
        import -window root "$work/failure.png" 2>/dev/null && echo "screenshot: $work/failure.png" >&2
    fi
    exit 1
}

# wait_for DESCRIPTION COMMAND...: polls COMMAND until it succeeds, 60 s at most.
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + 60))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
        sleep 0.05
    done
}

# The fixture: two files to drag, a third that stays, an empty receiving folder.
mkdir -p "$work/src" "$work/dst" "$work/expected" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
printf 'alpha\n' >"$work/src/alpha.txt"
head -c 300000 /dev/urandom >"$work/src/beta.bin"
printf 'stays\n' >"$work/src/gamma.txt"
cp "$work/src/alpha.txt" "$work/src/beta.bin" "$work/expected/"

# A display of our own: -displayfd picks a free number and writes it once the
# server accepts connections.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_for "the X server" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"

env -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8 LANG=C.UTF-8 \
    "$app" --report "$work/src" "$work/dst" >"$work/app.out" 2>"$work/app.err" &
app_pid=$!

# position PANE NAME: the latest reported screen position of an icon.
position() {
    grep "^item $1 $2 " "$work/app.out" | tail -n1 | awk '{print $(NF-1), $NF}'
}
report_complete() {
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended early"
    grep -q '^ready$' "$work/app.out" && [ -n "$(position left alpha.txt)" ] \
        && [ -n "$(position left beta.bin)" ] && grep -q '^empty right ' "$work/app.out"
}
wait_for "the icon positions" report_complete
xdotool search --sync --onlyvisible --name 'DragNDrop Panes' >/dev/null

read -r ax ay <<<"$(position left alpha.txt)"
read -r bx by <<<"$(position left beta.bin)"
read -r tx ty <<<"$(grep '^empty right ' "$work/app.out" | tail -n1 | awk '{print $3, $4}')"

# Select beta, add alpha with Ctrl, then press on beta: a second press on a
# selected icon keeps the selection and starts the drag.
xdotool mousemove --sync "$bx" "$by" click 1
xdotool keydown ctrl mousemove --sync "$ax" "$ay" click 1 keyup ctrl
xdotool mousemove --sync "$bx" "$by" mousedown 1
xdotool mousemove --sync "$((bx + 12))" "$((by + 4))" mousemove --sync "$((bx + 30))" "$((by + 10))"
xdotool keydown "$key"
for step in 1 2 3 4 5; do
    xdotool mousemove --sync "$((bx + 30 + (tx - bx - 30) * step / 5))" "$((by + 10 + (ty - by - 10) * step / 5))"
done
drag_over_right() { grep -q '^drag-accepted right ' "$work/app.out"; }
wait_for "the right pane to accept the drag" drag_over_right
dialogs_before=$(grep -c '^dialog ' "$work/app.out" || true)
xdotool mouseup 1
xdotool keyup "$key"

# The library asks before it copies or moves; answer Yes with the keyboard.
new_dialog() { [ "$(grep -c '^dialog ' "$work/app.out" || true)" -gt "$dialogs_before" ]; }
wait_for "the confirmation question" new_dialog
question=$(grep '^dialog ' "$work/app.out" | sed -n "$((dialogs_before + 1))p")
window_id=$(awk '{print $2}' <<<"$question")
echo "question: ${question#dialog * }"
xdotool windowfocus --sync "$window_id"
xdotool key y

arrived() {
    cmp -s "$work/expected/alpha.txt" "$work/dst/alpha.txt" \
        && cmp -s "$work/expected/beta.bin" "$work/dst/beta.bin"
}
wait_for "alpha.txt and beta.bin in the right folder" arrived
if [ "$mode" = copy ]; then
    cmp -s "$work/expected/alpha.txt" "$work/src/alpha.txt" || fail "the copy changed its source"
    cmp -s "$work/expected/beta.bin" "$work/src/beta.bin" || fail "the copy changed its source"
else
    left_source() { [ ! -e "$work/src/alpha.txt" ] && [ ! -e "$work/src/beta.bin" ]; }
    wait_for "the moved files to leave the left folder" left_source
fi
[ -e "$work/src/gamma.txt" ] || fail "gamma.txt, which was not dragged, is gone"
listing=$(cd "$work/dst" && ls -A | tr '\n' ' ')
[ "$listing" = "alpha.txt beta.bin " ] || fail "unexpected files in the right folder: $listing"
echo "PASS: $mode by drag and drop, answered \"${question#dialog * }\" with y"
