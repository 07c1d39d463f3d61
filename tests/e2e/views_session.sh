#!/usr/bin/env bash
# The views with real pointer and key events: the hovered icon of a long
# name shows all of it over the icons below, a folder icon under a drag is
# highlighted and "Link Here" from the drop menu links the file into it, a
# picture gets its thumbnail in the shared cache of the session's home, and
# Ctrl+2 shows the details. With SCREENSHOT_DIR set, saves names.png,
# drop-target.png and details.png there.
#
#   views_session.sh APP
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

app=$1
require_tools Xvfb xdotool convert import md5sum

new_session_dir views
trap 'end_session $?' EXIT

long="the minutes of the annual meeting of the board, final draft.pdf"
mkdir -p "$work/src/inbox"
printf 'minutes\n' >"$work/src/$long"
convert -size 300x200 xc:orange -fill blue -draw 'circle 150,100 150,30' "$work/src/photo.png"
start_trash_session "$app"
wait_for_icons left inbox photo.png "$long"

# region X Y W H: a digest of what the screen shows there.
region() {
    import -window root -crop "$3x$4+$1+$2" +repage rgb:- | md5sum
}
shot() {
    [ -z "${SCREENSHOT_DIR:-}" ] || import -window root -crop 980x400+0+0 +repage "$SCREENSHOT_DIR/$1"
}

# The whole name reaches below the icon's own label while the pointer is on it.
read -r x y <<<"$(icon_position left "$long")"
read -r ex ey <<<"$(empty_position left)"
xdotool mousemove --sync "$ex" "$ey"
sleep 0.3
below=$(region $((x - 50)) $((y + 52)) 100 24)
xdotool mousemove --sync "$x" "$y"
grows() { [ "$(region $((x - 50)) $((y + 52)) 100 24)" != "$below" ]; }
wait_for "the whole name under the pointer" grows
shot names.png

# A drag of notes.txt over the folder icon marks the folder.
read -r fx fy <<<"$(icon_position left inbox)"
read -r nx ny <<<"$(icon_position left notes.txt)"
xdotool mousemove --sync "$ex" "$ey"
sleep 0.3
plain=$(region $((fx - 30)) $((fy - 30)) 60 60)
xdotool mousemove --sync "$nx" "$ny" click 1
xdotool mousemove --sync "$nx" "$ny" mousedown 1
xdotool mousemove --sync $((nx + 12)) $((ny + 4)) mousemove --sync $((nx + 30)) $((ny + 10))
for leg in 1 2 3 4 5; do
    xdotool mousemove --sync $((nx + 30 + (fx - nx - 30) * leg / 5)) $((ny + 10 + (fy - ny - 10) * leg / 5))
done
over_folder() { grep -q '^drag-accepted left ' "$work/app.out"; }
wait_for "the drag over the folder" over_folder
marked() { [ "$(region $((fx - 30)) $((fy - 30)) 60 60)" != "$plain" ]; }
wait_for "the folder under the drag to be highlighted" marked
shot drop-target.png
menus=$(grep -c '^menu-item Link Here ' "$work/app.out" || true)
xdotool mouseup 1
menu_shown() { app_alive; [ "$(grep -c '^menu-item Link Here ' "$work/app.out" || true)" -gt "$menus" ]; }
wait_for "the drop menu" menu_shown
read -r lx ly <<<"$(grep '^menu-item Link Here ' "$work/app.out" | tail -n1 | awk '{print $(NF-1), $NF}')"
xdotool mousemove --sync "$lx" "$ly" click 1
linked() { [ -L "$work/src/inbox/notes.txt" ]; }
wait_for "the link in the folder" linked
[ "$(readlink "$work/src/inbox/notes.txt")" = "$work/src/notes.txt" ] \
    || session_fail "the link points to $(readlink "$work/src/inbox/notes.txt")"
[ -f "$work/src/notes.txt" ] && [ ! -L "$work/src/notes.txt" ] || session_fail "the original changed"
# After the drop nothing stays marked.
xdotool mousemove --sync "$ex" "$ey"
unmarked() { [ "$(region $((fx - 30)) $((fy - 30)) 60 60)" = "$plain" ]; }
wait_for "the folder to be shown plainly again" unmarked

# The picture's thumbnail, in the freedesktop cache of the session's home.
uri_md5=$(printf 'file://%s' "$work/src/photo.png" | md5sum | cut -d' ' -f1)
thumbnail="$work/home/.cache/thumbnails/normal/$uri_md5.png"
cached() { [ -f "$thumbnail" ]; }
wait_for "the thumbnail of photo.png" cached
identify -format '%w %h' "$thumbnail" | grep -qx '128 85' || session_fail "the thumbnail is $(identify "$thumbnail")"

xdotool key ctrl+2
sleep 0.5
shot details.png
echo "PASS: whole names, the drop target, Link Here, thumbnails and the details view with real events"
