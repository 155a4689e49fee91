#!/usr/bin/env bash
# The kinds-and-homes check on a small copy of the tree: the homes and clean sources
# pass, and each planted sort of finding fails it with a line naming the file, the line
# and what to write instead. Only tracked sources count; tests and fuzz seeds may carry
# wire text.
# Usage: kinds_and_homes_test.sh <source root>
set -euo pipefail
root="$(cd "$1" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/check_helpers.sh"

copy="$scratch/tree"
homes=(world/item_kind.h sim/construction/part_kind.h world/game_version.h net/protocol/server_config.h
    net/protocol/wire_messages.h net/protocol/random_source.cpp scripts/checks/kinds-and-homes)
for home in "${homes[@]}"; do
    mkdir -p "$copy/$(dirname "$home")"
    cp "$root/$home" "$copy/$home"
done
mkdir -p "$copy/world" "$copy/server" "$copy/tests/net" "$copy/fuzz/seeds"
cat >"$copy/world/clean.cpp" <<'EOF'
#include "world/item_kind.h"
// A comment may say kind == 76: only code counts for kinds.
bool isShotgun(int32_t kind)
{
    switch (kind) {
    case kindValue(ItemKind::PumpShotgun):
        return true;
    default:
        break;
    }
    const int32_t count = 3;
    return kind == kindValue(ItemKind::Machete) || count == 3;
}
EOF
cat >"$copy/tests/net/wire_test.cpp" <<'EOF'
const char* hello = "game=0.7.43 port=27840";
EOF
printf 'game 0.7.43\n127.0.0.1:27840\n' >"$copy/fuzz/seeds/hello.txt"
git -C "$copy" init -q
git -C "$copy" add -A

run_check() {
    (cd "$copy" && scripts/checks/kinds-and-homes) >"$scratch/out" 2>&1
}

if ! run_check; then
    fail "the clean copy fails: $(cat "$scratch/out")"
fi

# plant <file> <line of text> <expected output line>: the check fails and says so.
plant() {
    local file="$1" text="$2" expected="$3"
    mkdir -p "$copy/$(dirname "$file")"
    printf '// planted\n%s\n' "$text" >"$copy/$file"
    git -C "$copy" add "$file"
    if run_check; then
        fail "planted '$text' in $file passes the check"
    elif ! grep -qF -- "$expected" "$scratch/out"; then
        fail "planted '$text' in $file: no line '$expected' in: $(cat "$scratch/out")"
    fi
    git -C "$copy" rm -qf "$file"
}

plant world/planted.cpp 'constexpr int32_t shotgunKind = 76;' \
    'world/planted.cpp:2: kind constant shotgunKind = 76; use kindValue(ItemKind::PumpShotgun) or kindValue(PartKind::'
plant tests/world/planted_test.cpp 'constexpr int32_t firstPartKind = 12;' \
    'tests/world/planted_test.cpp:2: kind constant firstPartKind = 12; use kindValue(PartKind::Wheel)'
plant sim/planted.cpp 'constexpr int32_t shotgun = kindValue(ItemKind::PumpShotgun);' \
    'sim/planted.cpp:2: private copy shotgun of ItemKind::PumpShotgun; use kindValue(ItemKind::PumpShotgun) where it is read'
plant save/planted.cpp 'bool loaded(const ItemRecord& item) { return item.kind == 76; }' \
    'save/planted.cpp:2: bare kind number in item.kind == 76; use kindValue(ItemKind::PumpShotgun)'
plant render/planted.cpp 'bool wheel(const Part& part) { return 12 != part.kind; }' \
    'render/planted.cpp:2: bare kind number in 12 != part.kind; use kindValue(PartKind::Wheel)'
plant app/planted.cpp 'int f(int itemKind) { switch (itemKind) { case 71: return 1; } return 0; }' \
    'app/planted.cpp:2: bare kind number in case 71:; use case kindValue(ItemKind::Tomato)'
plant server/planted.cpp 'const char* banner = "Korvale 0.7.43";' \
    'server/planted.cpp:2: game version "0.7.43" written as a literal; use gameVersion from world/game_version.h'
plant hosting/planted.cpp 'uint16_t port = 27840;' \
    'hosting/planted.cpp:2: server port 27840 written as a literal; use net::defaultServerPort from net/protocol/server_config.h'
plant selftest/planted.cpp 'listing.protocol = 40;' \
    'selftest/planted.cpp:2: protocol number 40 written as a literal; use net::protocolNumber'
plant net/planted.cpp 'int fd = ::open("/dev/urandom", O_RDONLY);' \
    'net/planted.cpp:2: a reader of the kernel'"'"'s random source of its own; use net::fillRandomBytes'
plant selftest/random_planted.cpp 'std::random_device source;' \
    'selftest/random_planted.cpp:2: a reader of the kernel'"'"'s random source of its own; use net::fillRandomBytes'

# A file that is not tracked is not looked at.
printf 'constexpr int32_t shotgunKind = 76;\n' >"$copy/world/untracked.cpp"
if ! run_check; then
    fail "an untracked file fails the check: $(cat "$scratch/out")"
fi

end_checks "kinds-and-homes: clean copy passes, every planted sort fails"
