#!/usr/bin/env bash
# Drags two icons out of the application onto a window of another process
# (drop_target.cpp) with real pointer events and checks what that process
# received: the files' URLs as QUrl escapes them and their paths as text.
#
#   drag_out_session.sh APP DROP_TARGET
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

app=$1
target=$2
require_tools Xvfb xdotool

new_session_dir out
target_pid=
finish() {
    local status=$?
    set +e
    [ -n "$target_pid" ] && kill "$target_pid" 2>/dev/null && wait "$target_pid" 2>/dev/null
    end_session "$status" target.out target.err
}
trap finish EXIT

# A name with a query mark: an unescaped "?" would cut the path short.
mkdir -p "$work/src" "$work/dst" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
printf 'alpha\n' >"$work/src/alpha.txt"
printf 'query\n' >"$work/src/q?x=1.txt"

SESSION_APP_ENV=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
    LC_ALL=C.UTF-8 LANG=C.UTF-8)
start_x_server
start_app "$app" "$work/src" "$work/dst"
wait_for_icons left alpha.txt 'q?x=1.txt'

env "${SESSION_APP_ENV[@]}" QT_QPA_PLATFORM=xcb "$target" 1000 100 260 300 \
    >"$work/target.out" 2>"$work/target.err" &
target_pid=$!
target_ready() { grep -q '^ready ' "$work/target.out"; }
wait_for "the drop target" target_ready
read -r tx ty <<<"$(grep '^ready ' "$work/target.out" | awk '{print $2, $3}')"

target_accepted() { grep -q '^accepted$' "$work/target.out"; }
drag_icons_to none "$tx" "$ty" target_accepted alpha.txt 'q?x=1.txt'
target_dropped() { grep -q '^dropped$' "$work/target.out"; }
wait_for "the drop in the other process" target_dropped

# The view lists the two files in name order.
expected_urls="url file://$work/src/alpha.txt
url file://$work/src/q%3Fx=1.txt"
expected_paths="path $work/src/alpha.txt
path $work/src/q?x=1.txt"
urls=$(grep '^url ' "$work/target.out")
paths=$(grep '^path ' "$work/target.out")
text=$(grep '^text ' "$work/target.out")
[ "$urls" = "$expected_urls" ] || session_fail "the other process got the URLs: $urls"
[ "$paths" = "$expected_paths" ] || session_fail "the other process got the paths: $paths"
[ "$text" = "text $work/src/alpha.txt\\n$work/src/q?x=1.txt" ] \
    || session_fail "the other process got the text: $text"
grep -q '^formats .*text/uri-list' "$work/target.out" || session_fail "no text/uri-list offered"
# A drop elsewhere changes nothing here.
[ "$(cd "$work/src" && ls -A | tr '\n' ' ')" = "alpha.txt q?x=1.txt " ] \
    || session_fail "the source folder changed"
echo "PASS: the other process received $(grep -c '^url ' "$work/target.out") URLs and the paths"
