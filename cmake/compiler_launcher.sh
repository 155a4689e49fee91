#!/usr/bin/env bash
# Runs a compile through the compiler cache. After a precompiled header is made, writes
# the checksum the cache keys its users by (CCACHE_PCH_EXTSUM: "<header>.sum" beside
# it) from what decides the header's content: the command and the files it read, with
# the source and build folders' paths taken out. The header itself holds those paths,
# so its own bytes differ in every clone and its users would never hit the cache there.
# Usage: compiler_launcher.sh <ccache> <compiler> <arguments...>
set -euo pipefail
ccache="$1"
shift
# The cache takes files compiled with a precompiled header only when it may leave the
# header's macros and timestamps out of its key; the header is made in the same build,
# so its own time is left out too.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_PCH_EXTSUM=true

# The build runs each compile in its build folder. The cache makes the paths of the
# arguments it knows relative, but not those passed through -Xclang (the precompiled
# header and the header it was made from): those are made relative here.
build_dir="$(pwd)"
args=() output="" depfile="" emits_pch=false previous=""
for arg in "$@"; do
    case "$previous" in
        -o) output="$arg" ;;
        -MF) depfile="$arg" ;;
        -Xclang) arg="${arg#"$build_dir"/}" ;;
    esac
    [ "$arg" = -emit-pch ] && emits_pch=true
    args+=("$arg")
    previous="$arg"
done
if ! $emits_pch; then
    exec "$ccache" "${args[@]}"
fi
# A precompiled header is made here, never taken from the cache: it names the files it
# was made from by their full paths, and one made in another clone names that clone's.
"${args[@]}"
[ -n "$output" ] && [ -n "$depfile" ] || exit 0

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The build folder first: it may lie inside the source folder.
normalize() {
    sed -e "s|$build_dir|@build@|g" -e "s|$source_dir|@source@|g"
}
{
    printf '%s\n' "${args[@]}" | normalize
    # The dependency file: "target: file file \" lines, a space in a name escaped.
    sed -e '1s/^[^:]*://' -e 's/\\$//' -e 's/\\ /\x01/g' "$depfile" | tr -s ' \t' '\n\n' |
        sed -e '/^$/d' -e 's/\x01/ /g' | while IFS= read -r file; do
            echo "== $file"
            cat "$file"
        done | normalize
} | sha256sum | cut -d' ' -f1 >"$output.sum.tmp"
mv "$output.sum.tmp" "$output.sum"
