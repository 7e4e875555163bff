#!/usr/bin/env bash
# Installs the Debian packages Korvane needs to build, test, package and run.
# Idempotent: does nothing when everything is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libmariadb-dev mariadb-server mariadb-client openssl
  libgtest-dev libgmock-dev
  xvfb xauth x11-utils imagemagick xdotool xclip python3 python3-xlib openbox
  dpkg-dev file desktop-file-utils man-db lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
# The distribution's own mariadb service is not wanted: tests and the demo
# run their own servers.
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
