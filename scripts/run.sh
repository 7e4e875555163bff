#!/usr/bin/env bash
# Installs what is missing, builds Korvane, starts the local demo server
# (first time: creates it and loads the demo data) and starts Korvane
# against it. Log on with the dialog's defaults: 127.0.0.1, root, and the
# demo password already in the password box.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Korvane needs a desktop: no DISPLAY or WAYLAND_DISPLAY is set." >&2
  exit 1
fi

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what runs: the program with its libraries, and Tondra registered in
# the build tree's own registry.
cmake --build build -j "$(nproc)" --target Korvane register_tondra

read -r port pwfile < <(scripts/demo.sh start)
echo "Demo server on 127.0.0.1:$port (stop it with: scripts/demo.sh stop)"
export MYSQL_TCP_PORT=$port
KORVANE_DEFAULT_LOGON_PASSWORD=$(cat "$pwfile")
export KORVANE_DEFAULT_LOGON_PASSWORD
exec build/bin/korvane
