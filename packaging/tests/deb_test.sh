#!/usr/bin/env bash
# The Debian packages, made by cpack from the build:
#   - korvane_<version>_<arch>.deb and korvane-dev_<version>_<arch>.deb,
#     every file under /usr;
#   - lintian finds no error and no warning in either;
#   - korvane's Depends worked out from the libraries, Qt 6 and libmariadb
#     among them; korvane-dev depends on this very korvane;
#   - korvane holding the programs, the libraries, the registry with Tondra
#     in it, the desktop entry (desktop-file-validate clean), the icon, the
#     manuals; korvane-dev the header and quarvo.pc, and nothing of those in
#     the other package;
#   - dpkg installs both into an empty root, where the programs run and
#     quarvo.pc leads to the header and the library, and removes them
#     again, leaving nothing behind (no maintainer scripts).
#   deb_test.sh BUILD_DIR VERSION CPACK
set -euo pipefail
build=${1:?usage: deb_test.sh BUILD_DIR VERSION CPACK}
version=${2:?usage: deb_test.sh BUILD_DIR VERSION CPACK}
cpack=${3:?usage: deb_test.sh BUILD_DIR VERSION CPACK}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
arch=$(dpkg --print-architecture)
deb="$work/out/korvane_${version}_$arch.deb"
dev="$work/out/korvane-dev_${version}_$arch.deb"
for f in "$deb" "$dev"; do
  [ -f "$f" ] || fail "no $(basename "$f") among: $(ls "$work/out")"
done
dpkg-deb -I "$deb"
dpkg-deb -I "$dev"

# Debian's own checker. Informational tags (no BIND_NOW in the libraries,
# .comment sections, ...) do not count.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
lintian --fail-on error,warning "$deb" "$dev" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log"; fail "lintian found errors or warnings"; }

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libmariadb3; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
dev_depends=$(dpkg-deb -f "$dev" Depends)
[ "$dev_depends" = "korvane (= $version)" ] || fail "korvane-dev's Depends: $dev_depends"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
dev_contents=$(dpkg-deb -c "$dev" | awk '{ print $6 }')
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
dev_files=(./usr/include/quarvo/quarvo.h "./usr/lib/$multiarch/pkgconfig/quarvo.pc")
for f in ./usr/bin/korvane ./usr/bin/korvane-regsvr \
         ./usr/lib/korvane/libQuarvo.so ./usr/lib/korvane/libKorvaneRuntime.so ./usr/lib/korvane/libTondra.so \
         ./usr/lib/korvane/registry/components.tsv ./usr/share/applications/korvane.desktop \
         ./usr/share/icons/hicolor/48x48/apps/korvane.png ./usr/share/icons/hicolor/scalable/apps/korvane.svg \
         ./usr/share/man/man1/korvane.1.gz ./usr/share/man/man1/korvane-regsvr.1.gz; do
  grep -qxF "$f" <<<"$contents" || fail "not in korvane: $f"
done
for f in "${dev_files[@]}"; do
  grep -qxF "$f" <<<"$dev_contents" || fail "not in korvane-dev: $f"
  ! grep -qxF "$f" <<<"$contents" || fail "in korvane as well as in korvane-dev: $f"
done
outside=$(grep -v '^\./usr/' <<<"$contents"$'\n'"$dev_contents" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

dpkg-deb -x "$deb" "$work/files"
verdict=$(desktop-file-validate "$work/files/usr/share/applications/korvane.desktop" 2>&1) || true
[ -z "$verdict" ] || fail "desktop-file-validate: $verdict"
# Tondra registered by the package itself, beside the registry.
grep -Pq '^class\t\{B7389307-3B91-11D2-A76D-D06B47C10101\}\tTondra\.ProgressBar2\t.*\t\.\./libTondra\.so$' \
  "$work/files/usr/lib/korvane/registry/components.tsv" || fail "the package's registry does not hold Tondra"

# Into an empty root with a dpkg database of its own, and out again.
root="$work/root" admin="$work/dpkg"
mkdir -p "$root" "$admin/info" "$admin/updates"
touch "$admin/status" "$admin/available"
in_root() {
  dpkg --admindir="$admin" --instdir="$root" --force-not-root "$@" >>"$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log"; fail "dpkg $*"; }
}
in_root --force-depends --install "$deb"
in_root --install "$dev"
# The installed tool runs and finds the installation's registry.
usage=$("$root/usr/bin/korvane-regsvr" 2>&1 || true)
grep -qF "$root/usr/lib/korvane/registry/components.tsv" <<<"$usage" || fail "korvane-regsvr in the root: $usage"
# quarvo.pc, where it was installed, names the installed header and library.
pc() { PKG_CONFIG_PATH="$root/usr/lib/$multiarch/pkgconfig" pkg-config "$@" quarvo; }
[ -f "$(pc --variable=includedir)/quarvo.h" ] || fail "quarvo.pc's includedir has no quarvo.h: $(pc --cflags)"
[ -f "$(pc --variable=libdir)/libQuarvo.so" ] || fail "quarvo.pc's libdir has no libQuarvo.so: $(pc --libs)"
in_root --remove korvane-dev korvane
left=$(find "$root" -mindepth 1)
[ -z "$left" ] || fail "dpkg -r left behind: $left"
# Nor does dpkg keep the packages as removed but not purged.
for package in korvane korvane-dev; do
  status=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Status}' $package 2>/dev/null || true)
  [ -z "$status" ] || [ "$status" = not-installed ] || fail "after dpkg -r $package is $status"
done
echo "packages: $(basename "$deb") (Depends: $depends), $(basename "$dev"); lintian clean; installed and removed cleanly"
