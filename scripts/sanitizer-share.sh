# Sourced by the scripts that build and run the sanitizer pass. On a machine with fewer
# than 4 processors the pass cannot repeat the whole suite within CI's time: it then runs
# one share of it, a slice of whole test programs (by their ctest labels) chosen from
# the commit, so that consecutive commits cover every slice, and its tree builds only
# the programs of that slice (and the fuzz targets, which run on every machine).
# KORVALE_SANITIZE_SHARE: "all", "auto" (the default: all on 4 or more processors, else
# the commit's slice) or "K/N", slice K (0-based) of N.

# The slices, as ctest labels (test folders; "soak" the soak programs, "scripts" the
# script tests). Each is about the same work for a 2-processor machine, building
# included: the client's programs need the whole client built with the sanitizers.
sanitize_slices=(
    "world sim save net server soak scripts"
    "gfx render platform hosting assets"
    "app"
    "selftest"
)

# The share in force: prints "all" or "K/N".
sanitize_share() {
    local share="${KORVALE_SANITIZE_SHARE:-auto}"
    local count=${#sanitize_slices[@]}
    case "$share" in
    all) echo all ;;
    auto)
        if [ "$(nproc)" -ge 4 ]; then
            echo all
        else
            # The commit's place in the history: consecutive commits take consecutive
            # slices. A shallow clone does not know its place; there the commit's hash
            # chooses.
            local git_dir place
            git_dir="$(dirname "${BASH_SOURCE[0]}")"
            if [ "$(git -C "$git_dir" rev-parse --is-shallow-repository 2>/dev/null)" = false ]; then
                place="$(git -C "$git_dir" rev-list --count HEAD)"
            else
                place="$((16#$(git -C "$git_dir" rev-parse --short=7 HEAD 2>/dev/null || echo 0)))"
            fi
            echo "$((place % count))/$count"
        fi
        ;;
    [0-9]*/[0-9]*)
        if [ "${share#*/}" != "$count" ] || [ "${share%/*}" -ge "$count" ]; then
            echo "KORVALE_SANITIZE_SHARE=$share: there are $count slices, 0/$count to $((count - 1))/$count" >&2
            return 1
        fi
        echo "$share"
        ;;
    *)
        echo "KORVALE_SANITIZE_SHARE=$share: give all, auto or K/N" >&2
        return 1
        ;;
    esac
}

# The labels of a share ("all": none, meaning every test).
sanitize_share_labels() {
    [ "$1" = all ] || echo "${sanitize_slices[${1%/*}]}"
}

# The programs a share's tests run ("all": none, meaning every program); the programs
# that tests start (the client, the dedicated server) and the assets come with them as
# their dependencies.
sanitize_share_targets() {
    local label
    for label in $(sanitize_share_labels "$1"); do
        case "$label" in
        soak) echo korvale_net_soak_tests korvale_hosting_soak_tests ;;
        scripts) ;;
        *) echo "korvale_${label}_tests" ;;
        esac
    done
}
