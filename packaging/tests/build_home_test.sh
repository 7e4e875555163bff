#!/usr/bin/env bash
# Building never writes into the user's home: a fresh build tree is
# configured and its component registry built (the runtime, Tondra, the
# registration tool and the registration) with HOME an empty folder and no
# XDG or registry variables. The folder stays empty, and the tree's own
# registry holds Tondra.
#   build_home_test.sh SOURCE_DIR BUILD_DIR CMAKE GENERATOR [CONFIGURE_ARGS...]
set -euo pipefail
src=${1:?usage: build_home_test.sh SOURCE_DIR BUILD_DIR CMAKE GENERATOR [ARGS...]}
build=${2:?} cmake=${3:?} generator=${4:?}
shift 4
home=$(mktemp -d)
# Beside the build tree under test, so that a compiler cache sees the same
# relative paths and has the objects already.
tree=$(mktemp -d "$(dirname "$build")/build-emptyhome.XXXXXX")
trap 'rm -rf "$home" "$tree"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A compiler cache keeps its folder where it is configured to, not in the
# empty home.
if command -v ccache >/dev/null; then
  CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
  export CCACHE_DIR
fi
in_empty_home() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
    -u KORVANE_REGISTRY_DIR -u KORVANE_SYSTEM_REGISTRY_DIR HOME="$home" "$@" >>"$tree.log" 2>&1 \
    || { cat "$tree.log"; rm -f "$tree.log"; fail "$*"; }
}
in_empty_home "$cmake" -S "$src" -B "$tree" -G "$generator" -DBUILD_TESTING=OFF "$@"
in_empty_home "$cmake" --build "$tree" --target register_tondra
rm -f "$tree.log"

left=$(find "$home" -mindepth 1)
[ -z "$left" ] || fail "the build wrote into the home: $left"
grep -q $'\tTondra.ProgressBar2\t' "$tree/bin/registry/components.tsv" \
  || fail "the build tree's registry does not hold Tondra"
echo "a build with an empty home left it empty; its own registry holds Tondra"
