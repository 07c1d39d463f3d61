#!/usr/bin/env bash
# One end-to-end session of the icon-pane application in a virtual X server
# of its own: drags two icons from the left pane onto the right one with real
# pointer events, holding Ctrl (copy) or Shift (move), or without a key,
# picking Move Here in the drop menu with the keyboard (menu). The user chose
# the action, so no further question may appear; the files on disk tell what
# happened. shm moves with Shift into a folder on another file system
# (/dev/shm), where the application copies, flushes and then removes.
#
#   drag_session.sh APP copy|move|menu|shm
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

app=$1
mode=$2
case "$mode" in
    copy) key=ctrl ;;
    move) key=shift ;;
    menu) key=none ;;
    shm) key=shift ;;
    *) echo "usage: $0 APP copy|move|menu|shm" >&2; exit 2 ;;
esac
require_tools Xvfb xdotool cmp

new_session_dir "$mode"
dst=$work/dst
other_disk=
if [ "$mode" = shm ]; then
    dst=$(mktemp -d /dev/shm/dragndrop-e2e-XXXXXX)
    other_disk=$dst
    [ "$(stat -c %d "$dst")" != "$(stat -c %d "$work")" ] \
        || { echo "FAIL: /dev/shm is on the file system of $work" >&2; exit 1; }
fi
finish() {
    local status=$?
    set +e
    stop_session
    [ -n "$other_disk" ] && rm -rf "$other_disk"
    end_session "$status"
}
trap finish EXIT

# The fixture: two files to drag, a third that stays, an empty receiving folder.
mkdir -p "$work/src" "$dst" "$work/expected" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
printf 'alpha\n' >"$work/src/alpha.txt"
head -c 300000 /dev/urandom >"$work/src/beta.bin"
printf 'stays\n' >"$work/src/gamma.txt"
cp "$work/src/alpha.txt" "$work/src/beta.bin" "$work/expected/"

SESSION_APP_ENV=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
    LC_ALL=C.UTF-8 LANG=C.UTF-8)
start_x_server
start_app "$app" "$work/src" "$dst"
wait_for_icons left beta.bin alpha.txt

drag_icons "$key" beta.bin alpha.txt
dialogs_expected=$DIALOGS_BEFORE_DROP
if [ "$mode" = menu ]; then
    # The drop menu: Move Here by its mnemonic.
    answer_dialog "$((DIALOGS_BEFORE_DROP + 1))" m >/dev/null
    dialogs_expected=$((DIALOGS_BEFORE_DROP + 1))
fi
[ "$mode" = copy ] || mode=move

finished() { [ "$(finished_count)" -ge 1 ]; }
wait_for "the $mode to finish" finished
grep -q "^finished right $mode true$" "$work/app.out" || session_fail "the drop did not $mode"
[ "$(dialog_count)" -eq "$dialogs_expected" ] \
    || session_fail "a question appeared although the action was chosen: $(grep '^dialog ' "$work/app.out" | tail -n1)"
cmp -s "$work/expected/alpha.txt" "$dst/alpha.txt" || session_fail "alpha.txt did not arrive intact"
cmp -s "$work/expected/beta.bin" "$dst/beta.bin" || session_fail "beta.bin did not arrive intact"
if [ "$mode" = copy ]; then
    cmp -s "$work/expected/alpha.txt" "$work/src/alpha.txt" || session_fail "the copy changed alpha.txt"
    cmp -s "$work/expected/beta.bin" "$work/src/beta.bin" || session_fail "the copy changed beta.bin"
else
    [ ! -e "$work/src/alpha.txt" ] && [ ! -e "$work/src/beta.bin" ] \
        || session_fail "the moved files are still in the left folder"
fi
[ -e "$work/src/gamma.txt" ] || session_fail "gamma.txt, which was not dragged, is gone"
listing=$(cd "$dst" && ls -A | tr '\n' ' ')
[ "$listing" = "alpha.txt beta.bin " ] || session_fail "unexpected files in the right folder: $listing"
echo "PASS: $mode by drag and drop ($key), without a further question"
