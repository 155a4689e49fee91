#!/usr/bin/env bash
# Every script that builds keys the compiler cache on its own clone: the shared settings
# name the clone they are sourced from, a copy of the player's scripts in another folder
# builds with that folder's settings, and every script that calls the build sources them.
# Usage: compiler_cache_test.sh <source root>
set -euo pipefail
root="$(cd "$1" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/check_helpers.sh"

# The shared settings, sourced from elsewhere with stale values set, name this clone.
settings="$(cd / && env CCACHE_BASEDIR=/elsewhere CCACHE_NOHASHDIR=false bash -c \
    'source "$1/scripts/compiler-cache.sh" && echo "$CCACHE_BASEDIR|$CCACHE_NOHASHDIR"' _ "$root" 2>&1)" || true
[ "$settings" = "$root|true" ] || fail "sourcing scripts/compiler-cache.sh gives '$settings', not '$root|true'"

# A fresh clone in another folder: the player's scripts run with the package installer
# stubbed and a cmake that records the cache settings of each build and leaves programs
# that end at once.
clone="$scratch/another clone"
mkdir -p "$clone/scripts" "$scratch/bin" "$scratch/data"
for script in run run-server build-sanitized compiler-cache.sh sanitizer-share.sh; do
    [ -e "$root/scripts/$script" ] && cp "$root/scripts/$script" "$clone/scripts/"
done
printf '#!/bin/sh\nexit 0\n' >"$clone/scripts/install-deps"
chmod +x "$clone/scripts/install-deps"
cat >"$scratch/bin/cmake" <<'EOF'
#!/bin/sh
if [ "$1" = "--build" ]; then
    echo "${CCACHE_BASEDIR:-unset}|${CCACHE_NOHASHDIR:-unset}" >>"$CACHE_LOG"
    mkdir -p "$2"
    for program in korvale korvale_server; do
        printf '#!/bin/sh\nexit 0\n' >"$2/$program"
        chmod +x "$2/$program"
    done
fi
exit 0
EOF
chmod +x "$scratch/bin/cmake"
for script in run run-server build-sanitized; do
    log="$scratch/$script.log"
    : >"$log"
    if ! (cd "$scratch" && env -u CCACHE_BASEDIR -u CCACHE_NOHASHDIR -u KORVALE_BUILD_DIR PATH="$scratch/bin:$PATH" \
        CACHE_LOG="$log" DISPLAY=:0 XDG_DATA_HOME="$scratch/data" "$clone/scripts/$script" >"$scratch/$script.out" 2>&1); then
        fail "scripts/$script did not run: $(tail -n 3 "$scratch/$script.out")"
        continue
    fi
    [ -s "$log" ] || fail "scripts/$script built nothing"
    while IFS= read -r line; do
        [ "$line" = "$clone|true" ] || fail "scripts/$script builds with cache settings '$line', not '$clone|true'"
    done <"$log"
done

# Every script that calls the build sources the shared settings before its first build.
for script in "$root"/scripts/* "$root"/scripts/checks/*; do
    [ -f "$script" ] || continue
    build_line="$(grep -n 'cmake --build' "$script" | head -n 1 | cut -d: -f1 || true)"
    [ -n "$build_line" ] || continue
    source_line="$(grep -n '^source .*scripts/compiler-cache\.sh' "$script" | head -n 1 | cut -d: -f1 || true)"
    if [ -z "$source_line" ] || [ "$source_line" -gt "$build_line" ]; then
        fail "${script#"$root"/} builds without sourcing scripts/compiler-cache.sh first"
    fi
done

end_checks "compiler cache settings: every building script shares them"
