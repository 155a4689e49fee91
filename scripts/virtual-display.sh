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
