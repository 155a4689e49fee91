# Sourced by the script tests: a failure count, a scratch folder removed at exit, and
# the ending that turns any failure into the exit status.
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# end_checks <message>: exits 1 after any failure, else prints the message.
end_checks() {
    [ "$failures" -eq 0 ] || exit 1
    echo "$1"
}
