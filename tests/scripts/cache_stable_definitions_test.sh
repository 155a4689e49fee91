#!/usr/bin/env bash
# No file compiles with a definition that holds a path of this clone or its build tree:
# such a definition differs between two clones, so every file compiled with it misses
# the compiler cache in a clone in another folder, and a warm CI run compiles them all
# again. Paths the tests need come from the generated build_paths.cpp instead.
# Usage: cache_stable_definitions_test.sh <source directory> <build directory>
set -euo pipefail
root="$1"
build="$2"
commands="$build/compile_commands.json"
[ -f "$commands" ] || { echo "FAIL no $commands: the build must export its compile commands"; exit 1; }
# Definitions as they appear in the commands, quotes escaped or not.
found="$(grep -oE -- "-D[A-Za-z_0-9]+=[^ ]*" "$commands" | grep -F -e "$root" -e "$build" | sort -u || true)"
if [ -n "$found" ]; then
    echo "FAIL definitions holding a path of this tree (move them to the generated build paths):"
    echo "$found"
    exit 1
fi
echo "PASS no definition holds a path of this tree"
