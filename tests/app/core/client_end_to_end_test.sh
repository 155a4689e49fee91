#!/usr/bin/env bash
# The real client end to end, under a virtual X server of its own and driven through
# XTEST (xdotool) on a fresh data folder: a new journey is walked forward and saved with
# F5, left through the pause menu and quit; a second start continues it, saves and quits.
# The last save must hold the player where the first run left it (within 0.05 m) and
# over a metre from where the journey began; both runs must exit with 0, and nothing
# this script started may be left running, whatever happens.
#
# Software rendering on a busy machine can take over a second a frame, and a key that
# goes down and up within one frame is never seen: every key and button is held for
# longer than that, the walk (W held 3 s, then F5) is repeated until the save shows the
# player a metre away, and each step waits for its save file to appear.
#
# Usage: client_end_to_end_test.sh <korvale program>
set -u

program="$1"
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (scripts/install-deps installs it)"
        exit 77
    fi
done

work="$(mktemp -d)"
xvfb_pid=""
client_pids=()

stop_pid() {
    local pid="$1"
    kill -0 "$pid" 2>/dev/null || return 0
    kill "$pid" 2>/dev/null
    for _ in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.25
    done
    kill -9 "$pid" 2>/dev/null
}
cleanup() {
    local pid
    for pid in "${client_pids[@]}"; do
        stop_pid "$pid"
    done
    [ -n "$xvfb_pid" ] && stop_pid "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$work/client.log" ]; then
        echo "--- client output" >&2
        tail -n 30 "$work/client.log" >&2
    fi
    exit 1
}

# A display of our own, whatever display the caller has.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 40); do
    [ -s "$work/display" ] && break
    sleep 0.25
done
[ -s "$work/display" ] || fail "the virtual X server did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
export XDG_DATA_HOME="$work/data"
unset WAYLAND_DISPLAY
mkdir -p "$XDG_DATA_HOME"
saves="$XDG_DATA_HOME/Korvale/saves"
shots="$XDG_DATA_HOME/Korvale/screenshots"
window=""
client_pid=""

count_files() {
    find "$1" -name "$2" 2>/dev/null | wc -l
}
newest_save() {
    find "$saves" -name 'manual_*.sav' -printf '%f %p\n' 2>/dev/null | sort | tail -n 1 | cut -d' ' -f2-
}
player_of() {
    awk '$1 == "player" { print $2, $3, $4; exit }' "$1"
}
# Horizontal distance between two "x y z" positions.
distance() {
    awk -v a="$1" -v b="$2" 'BEGIN { split(a, p, " "); split(b, q, " ");
        printf "%.4f\n", sqrt((p[1] - q[1]) ^ 2 + (p[3] - q[3]) ^ 2) }'
}
at_least() {
    awk -v v="$1" -v limit="$2" 'BEGIN { exit !(v >= limit) }'
}

# How long a key or button stays down: the client reads input once a frame, so a press
# must outlast the slowest frame. start_client sets it from how long the main menu took
# to answer F12 (at least 2.5 s).
hold=2.5
hold_key() {
    xdotool keydown "$1"
    sleep "${2:-$hold}"
    xdotool keyup "$1"
    sleep 0.5
}
# (x, y) in the window's 1440 x 900 layout, which the window shows at scale 1.
click() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.5
    xdotool mousedown 1
    sleep "$hold"
    xdotool mouseup 1
    sleep 0.5
}
client_alive() {
    kill -0 "$client_pid" 2>/dev/null
}
# Runs the command every quarter second until it succeeds; false after seconds.
wait_for() {
    local seconds="$1"
    shift
    for _ in $(seq $((seconds * 4))); do
        "$@" && return 0
        sleep 0.25
    done
    return 1
}
more_saves_than() {
    [ "$(count_files "$saves" 'manual_*.sav')" -gt "$1" ]
}
more_shots_than() {
    [ "$(count_files "$shots" '*.png')" -gt "$1" ]
}
client_gone() {
    ! client_alive
}

start_client() {
    "$program" >"$work/client.log" 2>&1 &
    client_pid=$!
    client_pids+=("$client_pid")
    window="$(timeout 60 xdotool search --sync --name '^Korvale' 2>/dev/null | head -n 1)"
    [ -n "$window" ] || fail "the client opened no window"
    # The main loop runs once F12 on the main menu writes a screenshot.
    local before
    before="$(count_files "$shots" '*.png')"
    local asked
    for _ in $(seq 30); do
        client_alive || fail "the client stopped while starting"
        asked="$(date +%s.%N)"
        hold_key F12 1.5
        if wait_for 3 more_shots_than "$before"; then
            hold="$(awk -v a="$asked" -v b="$(date +%s.%N)" 'BEGIN { h = b - a + 1; if (h < 2.5) h = 2.5; printf "%.2f\n", h }')"
            echo "the main menu answered; keys and buttons are held $hold s"
            return 0
        fi
    done
    fail "the client's main menu never answered F12"
}
# F5, until its manual save is on disk.
save_with_f5() {
    local before
    before="$(count_files "$saves" 'manual_*.sav')"
    for _ in $(seq 5); do
        client_alive || fail "the client stopped before saving"
        hold_key F5
        wait_for 15 more_saves_than "$before" && return 0
    done
    fail "F5 wrote no save"
}
# Escape, SAVE & RETURN TO MENU (its save awaited), QUIT; the exit code must be 0.
save_and_quit() {
    local before
    hold_key Escape
    before="$(count_files "$saves" 'manual_*.sav')"
    click 303 654
    wait_for 60 more_saves_than "$before" || fail "SAVE & RETURN TO MENU wrote no save"
    sleep 1
    click 288 825
    wait_for 60 client_gone || fail "QUIT did not end the client"
    wait "$client_pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "the client exited with $status"
}

# First run: NEW JOURNEY, BEGIN JOURNEY, walk, F5, leave and quit.
start_client
click 288 493
before="$(count_files "$saves" 'manual_*.sav')"
click 280 789
wait_for 120 more_saves_than "$before" || fail "BEGIN JOURNEY wrote no first save"
start="$(player_of "$(newest_save)")"
[ -n "$start" ] || fail "the first save holds no player"
xdotool windowfocus "$window" 2>/dev/null
sleep 2
walked=0
for _ in $(seq 8); do
    hold_key w 3
    save_with_f5
    walked="$(distance "$start" "$(player_of "$(newest_save)")")"
    at_least "$walked" 1.0 && break
done
at_least "$walked" 1.0 || fail "W moved the player only $walked m"
save_and_quit
left="$(player_of "$(newest_save)")"
echo "first run: the player walked from ($start) to ($left)"

# Second run: CONTINUE, F5, leave and quit.
start_client
click 288 437
sleep 2
save_with_f5
continued="$(player_of "$(newest_save)")"
save_and_quit
last="$(player_of "$(newest_save)")"
echo "second run: continued at ($continued), last saved at ($last)"
for position in "$continued" "$last"; do
    offset="$(distance "$left" "$position")"
    at_least 0.05 "$offset" || fail "the journey continued $offset m from where it was left"
done
at_least "$(distance "$start" "$last")" 1.0 || fail "the last save is back at the start"

for pid in "${client_pids[@]}"; do
    kill -0 "$pid" 2>/dev/null && fail "a client process is still running"
done
echo "PASS: two runs of the client saved and continued the journey"
exit 0
