# shellcheck shell=bash disable=SC2034  # sets variables for the script that sources it
# Sourced by the checks that draw: starts a virtual X server of the given screen size
# that picks a free display itself and tells it through -displayfd (so parallel
# servers never race for a number), and waits up to 10 s for that number.
# Usage: start_virtual_display WIDTHxHEIGHT NUMBER_FILE LOG_FILE
# Sets virtual_display_pid to the server's pid and, once it is up, virtual_display to
# ":N"; returns 1 if it did not start in time (the caller still stops the pid).
start_virtual_display() {
    local size="$1" number_file="$2" log_file="$3"
    rm -f "$number_file"
    virtual_display=""
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$number_file" 2>"$log_file" &
    virtual_display_pid=$!
    local waited=0
    while [ ! -s "$number_file" ] && [ $waited -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    [ -s "$number_file" ] || return 1
    virtual_display=":$(head -n 1 "$number_file")"
}

# For a check that runs all its tests on one server: starts it, stops it when the
# script exits and exports DISPLAY; ends the script with 1, naming the check, when the
# server does not start.
# Usage: use_virtual_display WIDTHxHEIGHT NUMBER_FILE LOG_FILE CHECK_NAME
use_virtual_display() {
    start_virtual_display "$1" "$2" "$3" || true
    trap 'kill "$virtual_display_pid" 2>/dev/null; wait "$virtual_display_pid" 2>/dev/null || true' EXIT
    if [ -z "$virtual_display" ]; then
        echo "$4: the virtual X server did not start" >&2
        cat "$3" >&2 || true
        exit 1
    fi
    export DISPLAY="$virtual_display"
}
