# Sourced by every script that builds. The compiler cache is shared by every clone on
# this machine: paths under the clone are hashed relative to it and the working
# directory is left out of the hash, so a clone in another folder hits what an earlier
# build compiled.
CCACHE_BASEDIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR
export CCACHE_NOHASHDIR=true
