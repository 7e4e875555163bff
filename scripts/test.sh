#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test twice:
# once in a plain build (build/), once with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer (build-asan/). Each run
# starts its own throwaway MariaDB server and stops it at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=ON
