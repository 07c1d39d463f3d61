#!/usr/bin/env bash
# Delete to the Trash and Undo with real pointer and key events: selects an
# icon, presses Delete, answers the question with "y", checks that the file
# lies in the Trash of the session's data home, opens the Edit menu with
# Alt+E, picks Undo with "u" and checks that the file is back and the Trash
# empty. With SCREENSHOT_DIR set, saves trash-question.png, undo-menu.png and
# undone.png there.
#
#   trash_session.sh APP
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

app=$1
require_tools Xvfb xdotool cmp

new_session_dir trash
trap 'end_session $?' EXIT

screenshot() {
    [ -n "${SCREENSHOT_DIR:-}" ] || return 0
    # The window alone, which lies at the top left corner without a window manager.
    import -window root -crop 980x640+0+0 +repage "$SCREENSHOT_DIR/$1"
}

start_trash_session "$app"
window=$(xdotool search --onlyvisible --name 'DragNDrop Panes' | head -n1)

read -r x y <<<"$(icon_position left notes.txt)"
xdotool mousemove --sync "$x" "$y" click 1
xdotool windowfocus --sync "$window"
before=$(dialog_count)
xdotool key Delete
dialog_shown() { [ "$(dialog_count)" -gt "$before" ]; }
wait_for "the Move to Trash question" dialog_shown
sleep 0.3 # let the box paint before the picture
screenshot trash-question.png
question=$(answer_dialog "$((before + 1))" y)
[ "$question" = "Move to Trash" ] || session_fail "the question was \"$question\""

in_trash() { [ -f "$trash/files/notes.txt" ] && [ ! -e "$work/src/notes.txt" ]; }
wait_for "notes.txt to move to the Trash" in_trash
cmp -s "$work/notes.expected" "$trash/files/notes.txt" || session_fail "the Trash holds other bytes"
grep -qx "Path=$work/src/notes.txt" "$trash/info/notes.txt.trashinfo" \
    || session_fail "the trash record does not name where notes.txt came from"
[ -f "$work/src/picture.png" ] || session_fail "picture.png, which was not selected, is gone"

# Edit → Undo, by the keyboard.
xdotool windowfocus --sync "$window"
before=$(dialog_count)
xdotool key alt+e
wait_for "the Edit menu" dialog_shown
sleep 0.3
screenshot undo-menu.png
xdotool key u
restored() { [ -f "$work/src/notes.txt" ] && [ ! -e "$trash/files/notes.txt" ]; }
wait_for "notes.txt to come back" restored
cmp -s "$work/notes.expected" "$work/src/notes.txt" || session_fail "notes.txt came back changed"
[ -z "$(ls -A "$trash/info")" ] || session_fail "the trash record stayed: $(ls -A "$trash/info")"
sleep 0.5
screenshot undone.png
echo "PASS: Delete moved notes.txt to the Trash, Edit → Undo brought it back"
