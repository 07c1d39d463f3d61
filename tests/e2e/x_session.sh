# Helpers for driving the icon-pane application in a virtual X server, shared
# by the end-to-end tests and the project's run script. Source it, set
# SESSION_DIR to a private folder, then call start_x_server and start_app.
# Everything is waited for by polling, never by fixed pauses.

SESSION_XVFB_PID=
SESSION_APP_PID=

session_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && command -v import >/dev/null; then
        import -window root "$SESSION_DIR/failure.png" 2>/dev/null \
            && echo "screenshot: $SESSION_DIR/failure.png" >&2
    fi
    exit 1
}

# require_tools TOOL...: fails the session when one of the tools is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
    done
}

# wait_for DESCRIPTION COMMAND...: polls COMMAND until it succeeds, 60 s at
# most (WAIT_FOR_SECONDS where set).
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + ${WAIT_FOR_SECONDS:-60}))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || session_fail "timed out waiting for $what"
        sleep 0.05
    done
}

# Starts Xvfb on a free display (-displayfd writes its number once the server
# accepts connections) and exports DISPLAY. -noreset keeps what a client that
# has gone left on the root window (a property that xprop set).
start_x_server() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset \
        3>"$SESSION_DIR/display" >"$SESSION_DIR/xvfb.log" 2>&1 &
    SESSION_XVFB_PID=$!
    wait_for "the X server" test -s "$SESSION_DIR/display"
    export DISPLAY=":$(head -n1 "$SESSION_DIR/display")"
    unset WAYLAND_DISPLAY
}

# start_app APP [arguments...]: the application with --report on the xcb
# platform; its report goes to $SESSION_DIR/app.out. Set SESSION_APP_ENV
# (an array of NAME=VALUE) for a private home and the like.
start_app() {
    local app=$1
    shift
    : >"$SESSION_DIR/app.out"
    env "${SESSION_APP_ENV[@]}" QT_QPA_PLATFORM=xcb \
        "$app" --report "$@" >"$SESSION_DIR/app.out" 2>"$SESSION_DIR/app.err" &
    SESSION_APP_PID=$!
}

# new_session_dir NAME: a private scratch folder for one session, in
# SESSION_DIR and in work.
new_session_dir() {
    SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/dragndrop-e2e-$1-XXXXXX")
    work=$SESSION_DIR
}

# end_session STATUS [FILE...]: the end of a test script (from its EXIT trap).
# Stops the session; on success removes its folder, otherwise prints the
# application's output and the FILEs of the folder, and keeps it. Exits with
# STATUS.
end_session() {
    local status=$1 file
    shift
    set +e
    stop_session
    if [ "$status" -eq 0 ]; then
        rm -rf "$SESSION_DIR"
    else
        echo "--- application output ---" >&2
        cat "$SESSION_DIR/app.out" "$SESSION_DIR/app.err" >&2 2>/dev/null
        for file in "$@"; do
            echo "--- $file ---" >&2
            cat "$SESSION_DIR/$file" >&2 2>/dev/null
        done
        echo "(session files kept in $SESSION_DIR)" >&2
    fi
    exit "$status"
}

# start_trash_session APP: the application on src (notes.txt, picture.png)
# and an empty dst of the session folder, with a home of its own whose Trash
# lies at $trash; notes.expected holds the bytes of notes.txt.
start_trash_session() {
    mkdir -p "$work/src" "$work/dst" "$work/home/.local/share" "$work/runtime"
    chmod 700 "$work/runtime"
    printf 'Remember the milk.\n' >"$work/src/notes.txt"
    head -c 200000 /dev/urandom >"$work/src/picture.png"
    cp "$work/src/notes.txt" "$work/notes.expected"
    trash=$work/home/.local/share/Trash

    SESSION_APP_ENV=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
        XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
        LC_ALL=C.UTF-8 LANG=C.UTF-8)
    start_x_server
    start_app "$1" "$work/src" "$work/dst"
    wait_for_icons left notes.txt picture.png
}

# Ends what start_x_server and start_app started.
stop_session() {
    # wait reports the signal that ended the process; under errexit that
    # status must not end the cleanup before the X server is stopped.
    if [ -n "$SESSION_APP_PID" ]; then
        kill "$SESSION_APP_PID" 2>/dev/null && { wait "$SESSION_APP_PID" 2>/dev/null || true; }
        SESSION_APP_PID=
    fi
    if [ -n "$SESSION_XVFB_PID" ]; then
        kill "$SESSION_XVFB_PID" 2>/dev/null && { wait "$SESSION_XVFB_PID" 2>/dev/null || true; }
        SESSION_XVFB_PID=
    fi
    return 0
}

app_alive() {
    kill -0 "$SESSION_APP_PID" 2>/dev/null || session_fail "the application ended early"
}

# icon_position PANE NAME: the latest reported screen position of an icon.
icon_position() {
    grep "^item $1 $2 " "$SESSION_DIR/app.out" | tail -n1 | awk '{print $(NF-1), $NF}'
}

# empty_position PANE: a point of the pane that holds no icon.
empty_position() {
    grep "^empty $1 " "$SESSION_DIR/app.out" | tail -n1 | awk '{print $3, $4}'
}

# wait_for_icons PANE NAME...: until a full report shows every named icon.
wait_for_icons() {
    local pane=$1
    shift
    icons_reported() {
        app_alive
        grep -q '^ready$' "$SESSION_DIR/app.out" || return 1
        local name
        for name in "$@"; do
            [ -n "$(icon_position "$pane" "$name")" ] || return 1
        done
    }
    wait_for "the icons $* in the $pane pane" icons_reported "$@"
    xdotool search --sync --onlyvisible --name 'DragNDrop Panes' >/dev/null
}

dialog_count() {
    grep -c '^dialog ' "$SESSION_DIR/app.out" || true
}

# drag_icons KEY FIRST SECOND: selects the icons FIRST and SECOND of the left
# pane, drags them onto empty space of the right pane holding KEY (ctrl or
# shift, or none) and drops them there. Sets DIALOGS_BEFORE_DROP.
drag_icons() {
    local tx ty
    read -r tx ty <<<"$(empty_position right)"
    drag_over_right() { grep -q '^drag-accepted right ' "$SESSION_DIR/app.out"; }
    drag_icons_to "$1" "$tx" "$ty" drag_over_right "$2" "$3"
}

# drag_icons_to KEY X Y ACCEPTED FIRST SECOND: the same onto the screen point
# X Y; before the drop waits until the command ACCEPTED succeeds (the target
# has accepted the drag).
drag_icons_to() {
    local key=$1 tx=$2 ty=$3 accepted=$4 bx by ax ay leg
    read -r bx by <<<"$(icon_position left "$5")"
    read -r ax ay <<<"$(icon_position left "$6")"
    # Select the first, add the second with Ctrl, then press on the first: a
    # press on a selected icon keeps the selection and starts the drag.
    xdotool mousemove --sync "$bx" "$by" click 1
    xdotool keydown ctrl mousemove --sync "$ax" "$ay" click 1 keyup ctrl
    xdotool mousemove --sync "$bx" "$by" mousedown 1
    xdotool mousemove --sync "$((bx + 12))" "$((by + 4))" mousemove --sync "$((bx + 30))" "$((by + 10))"
    [ "$key" = none ] || xdotool keydown "$key"
    for leg in 1 2 3 4 5; do
        xdotool mousemove --sync "$((bx + 30 + (tx - bx - 30) * leg / 5))" \
            "$((by + 10 + (ty - by - 10) * leg / 5))"
    done
    wait_for "the drop target to accept the drag" "$accepted"
    DIALOGS_BEFORE_DROP=$(dialog_count)
    xdotool mouseup 1
    [ "$key" = none ] || xdotool keyup "$key"
}

# answer_dialog NUMBER KEY: waits for the NUMBER-th dialog that the
# application reports, gives it the keyboard focus and presses KEY. Prints
# the dialog's title.
answer_dialog() {
    local number=$1 key=$2 line
    dialog_shown() { [ "$(dialog_count)" -ge "$number" ]; }
    wait_for "dialog number $number" dialog_shown
    line=$(grep '^dialog ' "$SESSION_DIR/app.out" | sed -n "${number}p")
    xdotool windowfocus --sync "$(awk '{print $2}' <<<"$line")"
    xdotool key "$key"
    echo "${line#dialog * }"
}

# finished_count: how many drops and pastes the application has carried out.
finished_count() {
    grep -c '^finished ' "$SESSION_DIR/app.out" || true
}
