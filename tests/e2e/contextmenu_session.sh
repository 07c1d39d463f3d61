#!/usr/bin/env bash
# The context menu with real pointer events: a right click on an icon of
# the left pane and a click on "Copy", a right click on empty space of the
# right pane and a click on "Paste" (the file arrives, nothing asks), then a
# right click on the copy and a click on "Move to Trash", answered with "y"
# (the copy lies in the Trash of the session's data home). With
# SCREENSHOT_DIR set, saves context-menu.png there.
#
#   contextmenu_session.sh APP
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

app=$1
require_tools Xvfb xdotool cmp

new_session_dir menu
trap 'end_session $?' EXIT

start_trash_session "$app"

menu_count() { grep -c '^menu-item Properties ' "$SESSION_DIR/app.out" || true; }

# menu_item TEXT: the latest reported centre of the menu entry TEXT.
menu_item() {
    grep "^menu-item $1 -\?[0-9]* -\?[0-9]*$" "$SESSION_DIR/app.out" | tail -n1 \
        | awk '{print $(NF-1), $NF}'
}

# right_click X Y: a right click there; waits for the context menu.
right_click() {
    local before
    before=$(menu_count)
    xdotool mousemove --sync "$1" "$2" click 3
    menu_shown() { app_alive; [ "$(menu_count)" -gt "$before" ]; }
    wait_for "the context menu" menu_shown
}

# pick TEXT: a click on the entry TEXT of the menu just shown.
pick() {
    local x y
    read -r x y <<<"$(menu_item "$1")"
    [ -n "$x" ] || session_fail "the menu has no entry $1"
    xdotool mousemove --sync "$x" "$y" click 1
}

read -r x y <<<"$(icon_position left notes.txt)"
right_click "$x" "$y"
if [ -n "${SCREENSHOT_DIR:-}" ]; then
    sleep 0.3 # let the menu paint before the picture
    import -window root -crop 980x640+0+0 +repage "$SCREENSHOT_DIR/context-menu.png"
fi
for entry in Open Cut Copy Paste Rename "Move to Trash" "Delete Permanently" Properties; do
    [ -n "$(menu_item "$entry")" ] || session_fail "the menu on an icon has no entry $entry"
done
pick Copy

read -r x y <<<"$(empty_position right)"
right_click "$x" "$y"
[ -z "$(grep '^menu-item Copy ' "$SESSION_DIR/app.out" | sed -n 2p)" ] \
    || session_fail "the menu on empty space offers Copy"
before=$(dialog_count)
pick Paste
arrived() { [ -f "$work/dst/notes.txt" ]; }
wait_for "notes.txt to be pasted" arrived
wait_for "the paste to finish" test "$(finished_count)" -ge 1
grep -q '^finished right copy true$' "$work/app.out" || session_fail "the paste did not copy"
cmp -s "$work/notes.expected" "$work/dst/notes.txt" || session_fail "the copy holds other bytes"
cmp -s "$work/notes.expected" "$work/src/notes.txt" || session_fail "the copy changed the original"
# The context menu's own windows are reported as dialogs too; no other came.
[ "$(grep '^dialog ' "$work/app.out" | sed -n "$((before + 1)),\$p" | grep -vc ' $')" = 0 ] \
    || session_fail "a question came with the paste: $(grep '^dialog ' "$work/app.out" | tail -n1)"

wait_for_icons right notes.txt
read -r x y <<<"$(icon_position right notes.txt)"
right_click "$x" "$y"
before=$(dialog_count)
pick "Move to Trash"
question=$(answer_dialog "$((before + 1))" y)
[ "$question" = "Move to Trash" ] || session_fail "the question was \"$question\""
in_trash() { [ -f "$trash/files/notes.txt" ] && [ ! -e "$work/dst/notes.txt" ]; }
wait_for "the copy to move to the Trash" in_trash
cmp -s "$work/notes.expected" "$trash/files/notes.txt" || session_fail "the Trash holds other bytes"
[ -f "$work/src/notes.txt" ] || session_fail "the original went too"
echo "PASS: Copy, Paste and Move to Trash through the context menu with the pointer"
