#!/usr/bin/env bash
# The self-test runner judges a client by its exit code and its report: a stub client
# that writes a FAIL line but exits 0, or exits 2, fails the run; one that passes does not.
# Usage: self_tests_runner_test.sh <runner>
set -u
runner="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# stub body | expected runner exit | expected verdict
cases=(
    'printf "PASS: a\nFAIL b\n" >"$2/vehicle-feedback-report.txt"; exit 0|1|FAIL'
    'printf "PASS: a\n" >"$2/vehicle-feedback-report.txt"; exit 2|1|FAIL'
    'exit 0|1|FAIL'
    'printf "summary only\n" >"$2/vehicle-feedback-report.txt"; exit 0|1|FAIL'
    'printf "PASS: a\nPASS b\n" >"$2/vehicle-feedback-report.txt"; exit 0|0|PASS'
)
for entry in "${cases[@]}"; do
    IFS='|' read -r body expected_exit expected_verdict <<<"$entry"
    build="$scratch/build"
    rm -rf "$build"
    mkdir -p "$build"
    printf '#!/usr/bin/env bash\n%s\n' "$body" >"$build/korvale"
    chmod +x "$build/korvale"
    output="$("$runner" "$build" --vehicle-feedback-check 2>&1)"
    status=$?
    row="$(grep -E '^--vehicle-feedback-check ' <<<"$output")"
    if [ "$status" -ne "$expected_exit" ] || [ "$(awk '{print $NF}' <<<"$row")" != "$expected_verdict" ]; then
        echo "stub '$body': runner exit $status (expected $expected_exit), row '$row' (expected $expected_verdict)"
        echo "$output"
        failures=$((failures + 1))
    fi
done
# An option that judges its frame times runs by itself, before any other starts.
build="$scratch/build"
rm -rf "$build"
mkdir -p "$build"
cat >"$build/korvale" <<'STUB'
#!/usr/bin/env bash
log="$(dirname "$0")/order.log"
echo "start $1" >>"$log"
sleep 1
report="${1#--}"
printf 'PASS: a\n' >"$2/${report%-check}-report.txt"
echo "end $1" >>"$log"
STUB
chmod +x "$build/korvale"
"$runner" "$build" --furniture-check --building-check >/dev/null 2>&1
order="$(head -n 2 "$build/order.log" | tr '\n' ' ')"
if [ "$order" != "start --building-check end --building-check " ]; then
    echo "the timed option did not run alone first: $(tr '\n' ' ' <"$build/order.log")"
    failures=$((failures + 1))
fi

# The options that decide the pool's length run at the caller's priority; the rest yield
# to them by four steps of niceness. The options screens' check starts on the default
# options; the others on options the game reads as anti-aliasing off.
cat >"$build/korvale" <<'STUB'
#!/usr/bin/env bash
aa="$(sed -n 's/^antialiasing //p' "$2/saves/options.cfg" 2>/dev/null)"
echo "$1 $(nice) ${aa:-default}" >>"$(dirname "$0")/nice.log"
STUB
rm -f "$build/nice.log"
"$runner" "$build" --smoke --furniture-check --menus-check >/dev/null 2>&1
lead="$(awk '$1 == "--smoke" { print $2 }' "$build/nice.log")"
other="$(awk '$1 == "--furniture-check" { print $2 }' "$build/nice.log")"
if [ -z "$lead" ] || [ -z "$other" ] || [ "$lead" -ne "$(nice)" ] || [ "$other" -ne $((lead + 4)) ]; then
    echo "priorities: --smoke ran at '${lead}', --furniture-check at '${other}' (caller $(nice))"
    failures=$((failures + 1))
fi
aa="$(awk '{ print $1, $3 }' "$build/nice.log" | sort | tr '\n' ' ')"
if [ "$aa" != "--furniture-check 0 --menus-check default --smoke 0 " ]; then
    echo "anti-aliasing at the start: '$aa'"
    failures=$((failures + 1))
fi

# A dedicated server a check leaves running is stopped by the runner and fails the option.
cat >"$build/korvale" <<'STUB'
#!/usr/bin/env bash
mkdir -p "$2/servers/a/control"
bash -c 'exec -a "korvale_server --data $0" sleep 300' "$2" &
# Recorded once it runs as the server, as a real check's server is: while the kernel
# is still starting a program its command line reads empty, and on a busy machine the
# runner could look in that moment and miss the stand-in.
for _ in $(seq 600); do
    tr '\0' ' ' <"/proc/$!/cmdline" 2>/dev/null | grep -q '^korvale_server ' && break
    sleep 0.05
done
echo "$! 1" >"$2/servers/a/control/process.txt"
printf 'PASS: a\n' >"$2/hosting-report.txt"
STUB
output="$("$runner" "$build" --hosting-check 2>&1)"
status=$?
row="$(grep -E '^--hosting-check ' <<<"$output")"
left="$(awk 'NR == 1 { print $1 }' "$build/self-test-runs/hosting-check/servers/a/control/process.txt" 2>/dev/null)"
# (a killed process nobody reaps stays listed with an empty command line)
alive=no
if [ -n "$left" ] && [ -n "$(tr -d '\0' <"/proc/$left/cmdline" 2>/dev/null)" ]; then
    alive=yes
fi
if [ "$status" -ne 1 ] || [ "$(awk '{print $NF}' <<<"$row")" != FAIL ] || [ "$alive" = yes ]; then
    echo "a left server: runner exit $status, row '$row', server ${left:-?} still running: $alive"
    failures=$((failures + 1))
fi

# --alone runs exactly the options that must run by themselves and --others all the
# rest, once each; the second call keeps the first call's report folders.
printf '#!/usr/bin/env bash\necho "$1" >>"$(dirname "$0")/groups.log"\n' >"$build/korvale"
rm -f "$build/groups.log"
"$runner" "$build" --alone >/dev/null 2>&1
alone="$(sort "$build/groups.log" | tr '\n' ' ')"
rm -f "$build/groups.log"
"$runner" "$build" --others >/dev/null 2>&1
others="$(sort "$build/groups.log")"
listed="$(grep -oE '^    "--[a-z-]+' "$runner" | tr -d ' "' | sort)"
expected_alone="--building-check "
if [ "$alone" != "$expected_alone" ]; then
    echo "--alone ran '$alone', not '$expected_alone'"
    failures=$((failures + 1))
fi
if [ "$(printf '%s\n' $alone $others | sort)" != "$listed" ]; then
    echo "--alone and --others together did not run every listed row once"
    failures=$((failures + 1))
fi
if [ ! -d "$build/self-test-runs/building-check" ]; then
    echo "--others removed the report folder of an option run by --alone"
    failures=$((failures + 1))
fi

# A fixture file named in a row reaches the client as a copy in its report folder.
printf '#!/usr/bin/env bash\n%s\n' \
    '[ "$3" = --fixture-world ] && [ "$(dirname "$4")" = "$2" ] && cmp -s "$4" tests/selftest/data/highbay-save.txt && printf "PASS: a\n" >"$2/test-bay-report.txt"' \
    >"$build/korvale"
output="$("$runner" "$build" --test-bay-check 2>&1)"
if [ $? -ne 0 ]; then
    echo "the test bay row did not hand its fixture save over as a copy"
    echo "$output"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "self-test runner: every stub judged as expected"
exit "$failures"
