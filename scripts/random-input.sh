#!/usr/bin/env bash
# A long run of random real input against Korvane (see "Random input" in
# README.md): a throwaway test server of its own, Xvfb, and
# explorer/tests/datapath/random_input.py for MINUTES, with SEED or a
# fresh one. Runs build-asan/bin if it exists, else build/bin. A fault is
# noted (the action log and Korvane's output kept), Korvane restarted, and
# the run goes on; the exit status is 1 when any fault was found.
#   scripts/random-input.sh MINUTES [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:?usage: scripts/random-input.sh MINUTES [SEED]}
seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
[[ $minutes =~ ^[0-9]+$ ]] && [ "$minutes" -gt 0 ] || { echo "MINUTES must be a whole number above 0"; exit 2; }

bin=build/bin
[ -x build-asan/bin/korvane ] && bin=build-asan/bin
[ -x "$bin/korvane" ] || { echo "no build: run scripts/run.sh or scripts/test.sh first"; exit 2; }

export KORVANE_TEST_USER=${KORVANE_TEST_USER:-korvane_test} KORVANE_TEST_PASSWORD=${KORVANE_TEST_PASSWORD:-korvane-test-pw}
db=$(mktemp -d /tmp/korvane-random-db.XXXXXX)
out=$(mktemp -d /tmp/korvane-random.XXXXXX)
trap 'scripts/testdb.sh cleanup "$db" >/dev/null 2>&1 || true' EXIT
scripts/testdb.sh setup "$db" >/dev/null

echo "random input for $minutes minutes against $bin; logs in $out"
KORVANE_TESTDB_DIR=$db KORVANE_RANDOM_SECONDS=$((minutes * 60)) KORVANE_RANDOM_SEED=$seed \
  KORVANE_RANDOM_KEEP_GOING=1 KORVANE_RANDOM_OUT=$out \
  explorer/tests/datapath/realwindow_random.sh "$bin"
