#!/usr/bin/env bash
# The real client end to end, under a virtual X server of its own and driven through
# XTEST (xdotool) on a fresh data folder: a new journey is walked forward and saved with
# F5, left through the pause menu and quit; a second start continues it, saves and quits.
# The last save must hold the player where the first run left it (within 0.05 m) and
# over a metre from where the journey began; both runs must exit with 0, and nothing
# this script started may be left running, whatever happens.
#
# Software rendering on a busy machine can take seconds a frame, and a key that goes
# down and up within one frame is never seen. So no step trusts a time: every key and
# button stays down until the client's own state shows that it acted (a save file, the
# "Screen N opened." line the client prints when a screen opens, or its exit), and after
# every release F12 is held until a screenshot shows that a later frame took the
# release, so the next press of that key is a change the client sees. Each wait has a
# generous guard that only bounds a failure. W stays down while F5 saves until the save
# shows the player a metre away.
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

# Seconds any one wait may take before the test fails; a wait ends as soon as its state
# shows.
guard=240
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
# How often the client has said that screen opened.
screen_opened() {
    grep -c "^Screen $1 opened\.$" "$work/client.log" 2>/dev/null
}
# The screen has opened more often than count times.
screen_opened_again() {
    [ "$(screen_opened "$1")" -gt "$2" ]
}
# F12 down until a screenshot shows a frame that took every earlier event, then up.
frame_seen() {
    local before
    before="$(count_files "$shots" '*.png')"
    xdotool keydown F12
    wait_for "$guard" more_shots_than "$before" || fail "no frame took F12 ($1)"
    xdotool keyup F12
}
# The key down until the condition holds, then up and a frame that takes the release.
press_key() {
    local key="$1"
    shift
    xdotool keydown "$key"
    wait_for "$guard" "$@" || { xdotool keyup "$key"; fail "$key had no effect"; }
    xdotool keyup "$key"
    frame_seen "after $key"
}
# (x, y) in the window's 1440 x 900 layout, which the window shows at scale 1; the
# button stays down until the condition holds.
click_until() {
    local x="$1" y="$2"
    shift 2
    xdotool mousemove --window "$window" "$x" "$y"
    xdotool mousedown 1
    wait_for "$guard" "$@" || { xdotool mouseup 1; fail "the click at ($x, $y) had no effect"; }
    xdotool mouseup 1
    frame_seen "after the click at ($x, $y)"
}

start_client() {
    "$program" >"$work/client.log" 2>&1 &
    client_pid=$!
    client_pids+=("$client_pid")
    window="$(timeout 60 xdotool search --sync --name '^Korvale' 2>/dev/null | head -n 1)"
    [ -n "$window" ] || fail "the client opened no window"
    wait_for "$guard" screen_opened_again 0 0 || fail "the client's main menu never opened"
    client_alive || fail "the client stopped while starting"
    frame_seen "on the main menu"
}
# F5 until its manual save is on disk.
save_with_f5() {
    client_alive || fail "the client stopped before saving"
    press_key F5 more_saves_than "$(count_files "$saves" 'manual_*.sav')"
}
# Escape, SAVE & RETURN TO MENU (the main menu awaited), QUIT; the exit code must be 0.
save_and_quit() {
    press_key Escape screen_opened_again 7 "$(screen_opened 7)"
    click_until 303 654 screen_opened_again 0 "$(screen_opened 0)"
    xdotool mousemove --window "$window" 288 825
    xdotool mousedown 1
    wait_for "$guard" client_gone || { xdotool mouseup 1; fail "QUIT did not end the client"; }
    xdotool mouseup 1
    wait "$client_pid"
    local status=$?
    [ "$status" -eq 0 ] || fail "the client exited with $status"
}

# First run: NEW JOURNEY, BEGIN JOURNEY, walk, F5, leave and quit.
start_client
click_until 288 493 screen_opened_again 1 0
click_until 280 789 more_saves_than "$(count_files "$saves" 'manual_*.sav')"
start="$(player_of "$(newest_save)")"
[ -n "$start" ] || fail "the first save holds no player"
xdotool windowfocus "$window" 2>/dev/null
walked=0
xdotool keydown w
for _ in $(seq 30); do
    save_with_f5
    walked="$(distance "$start" "$(player_of "$(newest_save)")")"
    at_least "$walked" 1.0 && break
done
xdotool keyup w
at_least "$walked" 1.0 || fail "W moved the player only $walked m"
save_and_quit
left="$(player_of "$(newest_save)")"
echo "first run: the player walked from ($start) to ($left)"

# Second run: CONTINUE, F5, leave and quit.
start_client
click_until 288 437 screen_opened_again 6 0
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
