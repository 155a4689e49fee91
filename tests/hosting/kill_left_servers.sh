#!/usr/bin/env bash
# Kills, by the pid each profile recorded, every dedicated server that a hosting test
# started under the test root and left running (a failed or aborted test), then clears
# the root. A pid is killed only while its command line still names the root, so a
# number the system has since given to another process is left alone.
# Usage: kill_left_servers.sh <test root>
set -u
root="${1:?test root}"
[ -d "$root" ] || exit 0
find "$root" -path '*/control/process.txt' -type f -print0 |
while IFS= read -r -d '' record; do
    pid=$(awk 'NR == 1 { print $1 }' "$record")
    case "$pid" in '' | *[!0-9]*) continue ;; esac
    [ -r "/proc/$pid/cmdline" ] || continue
    if tr '\0' ' ' < "/proc/$pid/cmdline" | grep -qF -- "$root"; then
        kill -9 "$pid" 2>/dev/null && echo "killed left server $pid ($record)"
    fi
done
rm -rf -- "$root"
exit 0
