#!/usr/bin/env bash
# Everyday conventions with real pointer and key events: Ctrl+A, Ctrl+C and
# Ctrl+V copy each file once and ask nothing; a refused rename ends with a
# click elsewhere; Ctrl+Shift+N makes a folder whose name is open for
# typing, and Ctrl+Z takes both steps back; Ctrl+C, Ctrl+V in the same
# folder and a Ctrl-drag within a pane duplicate; Alt+Left and the mouse's
# back and forward buttons move through the folders seen; Ctrl+L with Tab
# completion opens a typed path; a folder removed from a shell gives way to
# its parent; a file that no application opens says so. With SCREENSHOT_DIR
# set, saves new-folder.png, gone-folder.png and open-refused.png there.
#
#   everyday_session.sh APP
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

app=$1
require_tools Xvfb xdotool import cmp

new_session_dir everyday
trap 'end_session $?' EXIT

mkdir -p "$work/src/sub"
printf 'alpha\n' >"$work/src/a.txt"
printf 'beta\n' >"$work/src/b.txt"
printf 'inner\n' >"$work/src/sub/inner.txt"
# The desktop's opener of a session without an application for the file.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "xdg-open: no method available for opening $1" >&2\nexit 3\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
start_trash_session "$app"
wait_for_icons left a.txt b.txt notes.txt picture.png sub
window=$(xdotool search --onlyvisible --name 'DragNDrop Panes' | head -n1)

shot() {
    [ -n "${SCREENSHOT_DIR:-}" ] || return 0
    sleep 0.3
    import -window root -crop 980x640+0+0 +repage "$SCREENSHOT_DIR/$1"
}
# titled NAME: the window's title names NAME as the active pane's folder.
titled() { xdotool search --onlyvisible --name "^$1 .*DragNDrop Panes\$" >/dev/null; }
no_new_dialog() {
    local before=$1
    sleep 1
    [ "$(dialog_count)" -eq "$before" ] || session_fail "a dialog came: $(grep '^dialog ' "$work/app.out" | tail -n1)"
}
click_empty() {
    local ex ey
    read -r ex ey <<<"$(empty_position "$1")"
    xdotool mousemove --sync "$ex" "$ey" click 1
}

# Ctrl+A, Ctrl+C in the left pane, Ctrl+V in the right one: each file once,
# and no overwrite question against the fresh copies.
xdotool windowfocus --sync "$window"
click_empty left
xdotool key ctrl+a ctrl+c
click_empty right
before=$(dialog_count)
xdotool key ctrl+v
pasted() { [ "$(ls -A "$work/dst" | wc -l)" -eq 5 ] && [ -f "$work/dst/sub/inner.txt" ]; }
wait_for "the five items in dst" pasted
no_new_dialog "$before"
cmp -s "$work/src/notes.txt" "$work/dst/notes.txt" || session_fail "notes.txt was copied changed"
wait_for_icons right a.txt b.txt notes.txt picture.png sub

# A name with a slash: refused on Return, then a click elsewhere ends the
# edit without another box.
read -r x y <<<"$(icon_position right a.txt)"
xdotool mousemove --sync "$x" "$y" click 1
xdotool key F2
sleep 0.3
xdotool key ctrl+a type 'x/y'
before=$(dialog_count)
xdotool key Return
title=$(answer_dialog "$((before + 1))" Return)
[ "$title" = Rename ] || session_fail "the refusal was \"$title\""
xdotool windowfocus --sync "$window"
click_empty right
click_empty right
no_new_dialog "$((before + 1))"
[ -f "$work/dst/a.txt" ] || session_fail "a.txt was renamed"

# Ctrl+Shift+N: a new folder with its name open; typed over, then both steps
# undone.
xdotool key ctrl+shift+n
made() { [ -d "$work/dst/New Folder" ]; }
wait_for "New Folder" made
sleep 0.3
shot new-folder.png
xdotool type 'Made'
xdotool key Return
renamed() { [ -d "$work/dst/Made" ] && [ ! -e "$work/dst/New Folder" ]; }
wait_for "the new folder's name" renamed
xdotool key ctrl+z
wait_for "the rename undone" made
xdotool key ctrl+z
gone() { [ ! -e "$work/dst/New Folder" ] && [ ! -e "$work/dst/Made" ]; }
wait_for "the new folder undone" gone
# The pane's positions, once its latest report no longer holds the folder.
reported_five() { [ "$(grep '^count right ' "$SESSION_DIR/app.out" | tail -n1)" = "count right 5" ]; }
wait_for "the report of the five items in dst" reported_five

# Ctrl+C, Ctrl+V in one folder: a duplicate beside the original.
read -r x y <<<"$(icon_position right b.txt)"
xdotool mousemove --sync "$x" "$y" click 1
before=$(dialog_count)
xdotool key ctrl+c ctrl+v
duplicated() { [ -f "$work/dst/b (copy).txt" ]; }
wait_for "the duplicate b (copy).txt" duplicated
cmp -s "$work/dst/b.txt" "$work/dst/b (copy).txt" || session_fail "the duplicate differs"
no_new_dialog "$before"

# A Ctrl-drag of two icons onto empty space of their own pane duplicates them.
read -r tx ty <<<"$(empty_position left)"
over_left() { grep -q '^drag-accepted left ' "$work/app.out"; }
drag_icons_to ctrl "$tx" "$ty" over_left a.txt b.txt
dragged_copies() { [ -f "$work/src/a (copy).txt" ] && [ -f "$work/src/b (copy).txt" ]; }
wait_for "the duplicates of a Ctrl-drag" dragged_copies
cmp -s "$work/src/a.txt" "$work/src/a (copy).txt" || session_fail "the dragged duplicate differs"
click_empty right

# Into sub by a double click, Back by Alt+Left, Forward and Back by the
# mouse's buttons 9 and 8.
wait_for "the right pane's folder in the title" titled dst
read -r x y <<<"$(icon_position right sub)"
xdotool mousemove --sync "$x" "$y" click --repeat 2 --delay 80 1
wait_for "sub opened" titled sub
xdotool key alt+Left
wait_for "Back to dst" titled dst
click_empty right
xdotool click 9
wait_for "Forward to sub" titled sub
xdotool click 8
wait_for "Back to dst again" titled dst

# Ctrl+L, a typed path completed by Tab, Return.
xdotool key ctrl+l
xdotool type "$work/dst/su"
xdotool key Tab Return
wait_for "the typed and completed sub" titled sub

# A shell removes the folder shown: the pane goes to its parent.
rm -rf "$work/dst/sub"
wait_for "the parent of the removed folder" titled dst
shot gone-folder.png

# A file that no application opens.
read -r x y <<<"$(icon_position right notes.txt)"
before=$(dialog_count)
xdotool mousemove --sync "$x" "$y" click --repeat 2 --delay 80 1
refusal() { [ "$(dialog_count)" -gt "$before" ]; }
wait_for "the box about the refused file" refusal
shot open-refused.png
title=$(answer_dialog "$((before + 1))" Escape)
[ "$title" = Open ] || session_fail "the box was \"$title\""
echo "PASS: select once, rename refusal, New Folder, duplicates, history, location, gone folder, open refusal"
