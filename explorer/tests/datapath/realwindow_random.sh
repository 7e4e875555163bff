#!/usr/bin/env bash
# Random real input for Korvane on a real X11 display (Xvfb, the xcb
# platform plugin, XTEST): random_input.py clicks, types, opens menus and
# dialogs, sends statements, closes windows, restarts Korvane when it ends
# with status 0, and fails on a crash, a sanitizer or heap report, no
# answer to _NET_WM_PING for 30 s, a half-written file, or a changed
# fixture table.
#   realwindow_random.sh BIN_DIR
# A sanitized build runs 90 s with a fresh seed, a plain build 45 s with
# seed 1; KORVANE_RANDOM_SECONDS and KORVANE_RANDOM_SEED say otherwise,
# KORVANE_RANDOM_KEEP_GOING=1 notes each fault and goes on, and
# KORVANE_RANDOM_OUT names a folder that keeps the action log and
# Korvane's output (else they are kept only when the run fails).
source "$(dirname "$0")/xsession.sh" "${1:?usage: realwindow_random.sh BIN_DIR}"
[ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import Xlib.ext.xtest' 2>/dev/null \
  || { echo "missing: python3-xlib (scripts/install-deps.sh installs it)"; exit 1; }

if ldd "$bin/korvane" | grep -q libasan; then
  seconds=${KORVANE_RANDOM_SECONDS:-90} seed=${KORVANE_RANDOM_SEED:-}
  # As the test suite runs a sanitized build (cmake/KorvaneTesting.cmake),
  # when the caller did not say otherwise.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/../../.." && pwd)/cmake/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  seconds=${KORVANE_RANDOM_SECONDS:-45} seed=${KORVANE_RANDOM_SEED:-1}
fi

# The fixture: NULLs, names that need quoting, UTF-8, a wide value, a
# table of 200,000 rows; an account that may only read it, and write in a
# scratch database of its own.
sql <<'SQL'
SET NAMES utf8mb4;
DROP DATABASE IF EXISTS kv_random;
DROP DATABASE IF EXISTS kv_scratch;
CREATE DATABASE kv_random CHARACTER SET utf8mb4;
CREATE DATABASE kv_scratch CHARACTER SET utf8mb4;
USE kv_random;
CREATE TABLE people (p_id INT, p_name VARCHAR(40) NULL, p_city VARCHAR(40) NULL, p_note TEXT NULL);
INSERT INTO people VALUES
  (1, 'Ann', 'Zürich', NULL), (2, NULL, 'Kraków', 'said "hi", left'),
  (3, 'NULL', NULL, ''), (4, 'Bob', 'Tōkyō', CONCAT('two', CHAR(13, 10), 'lines')),
  (5, '', 'İstanbul', 'tab\there'), (6, 'Zoë', NULL, NULL), (7, 'x', 'a,b', 'O''Brien');
CREATE TABLE `odd ``quoted`` name` (`col one` INT, `x``y` VARCHAR(20) NULL, `ünï` VARCHAR(20) NULL);
INSERT INTO `odd ``quoted`` name` VALUES (1, '`', 'ü'), (2, NULL, 'ß'), (3, 'a b', NULL);
CREATE TABLE `Ünïcødé tåble` (`ü_id` INT, `ü_text` VARCHAR(40) NULL);
INSERT INTO `Ünïcødé tåble` VALUES (1, 'ÆØÅ'), (2, '日本語'), (3, NULL), (4, '🙂');
CREATE TABLE `with space` (ws_id INT, ws_value DOUBLE NULL);
INSERT INTO `with space` VALUES (1, 1.5), (2, NULL), (3, -0.25), (4, 1e300);
CREATE TABLE wide (w_id INT, w_text LONGTEXT NULL);
INSERT INTO wide VALUES (1, REPEAT('wide value ', 300000)), (2, NULL), (3, 'short');
CREATE TABLE empty_t (e_id INT, e_text VARCHAR(10));
CREATE TABLE big (big_id INT, big_label VARCHAR(30), big_maybe INT NULL);
INSERT INTO big SELECT seq, CONCAT('label ', seq), IF(seq % 7 = 0, NULL, seq % 100) FROM seq_1_to_200000;
CREATE TABLE kv_scratch.notes (at TIMESTAMP DEFAULT CURRENT_TIMESTAMP, note VARCHAR(100));
DROP USER IF EXISTS 'kv_random'@'127.0.0.1';
CREATE USER 'kv_random'@'127.0.0.1' IDENTIFIED BY 'random-pw';
GRANT SELECT ON kv_random.* TO 'kv_random'@'127.0.0.1';
GRANT ALL PRIVILEGES ON kv_scratch.* TO 'kv_random'@'127.0.0.1';
SQL
drop_fixture() {
  sql -e "DROP DATABASE IF EXISTS kv_random; DROP DATABASE IF EXISTS kv_scratch;
          DROP USER IF EXISTS 'kv_random'@'127.0.0.1';" || true
}

out=${KORVANE_RANDOM_OUT:-}
keep=
if [ -n "$out" ]; then mkdir -p "$out"; keep=1; else out=$(mktemp -d /tmp/korvane-random.XXXXXX); fi
trap 'drop_fixture; xs_cleanup' EXIT

xs_start_xvfb
status=0
/usr/bin/python3 "$(dirname "$0")/random_input.py" --bin "$bin" --out "$out" --port "$port" \
  --user kv_random --password random-pw --database kv_random --seconds "$seconds" \
  ${seed:+--seed "$seed"} ${KORVANE_RANDOM_KEEP_GOING:+--keep-going} || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: random input found a fault (status $status); the action log and Korvane's output are kept in $out"
  exit 1
fi
if [ -n "$keep" ]; then echo "random input: no fault; logs kept in $out"
else rm -rf "$out"; echo "random input: no fault (logs removed)"; fi
