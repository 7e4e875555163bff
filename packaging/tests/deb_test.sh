#!/usr/bin/env bash
# The Debian package, made by cpack from the build:
#   - named korvane_<version>_<arch>.deb, every file under /usr;
#   - Depends worked out from the libraries, Qt 6 and libmariadb among them;
#   - holding the programs, the libraries, the registry with Tondra in it,
#     the desktop entry (desktop-file-validate clean), the icon, the manual;
#   - dpkg installs it into an empty root, where its programs run, and
#     removes it again, leaving nothing behind (no maintainer scripts).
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
deb="$work/out/korvane_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"
dpkg-deb -I "$deb"

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libmariadb3; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in ./usr/bin/korvane ./usr/bin/korvane-regsvr \
         ./usr/lib/korvane/libQuarvo.so ./usr/lib/korvane/libKorvaneRuntime.so ./usr/lib/korvane/libTondra.so \
         ./usr/lib/korvane/registry/components.tsv ./usr/share/applications/korvane.desktop \
         ./usr/share/icons/hicolor/48x48/apps/korvane.png ./usr/share/icons/hicolor/scalable/apps/korvane.svg \
         ./usr/share/man/man1/korvane.1 ./usr/include/quarvo/quarvo.h ./usr/lib/pkgconfig/quarvo.pc; do
  grep -qxF "$f" <<<"$contents" || fail "not in the package: $f"
done
outside=$(grep -v '^\./usr/' <<<"$contents" || true)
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
# The installed tool runs and finds the installation's registry.
usage=$("$root/usr/bin/korvane-regsvr" 2>&1 || true)
grep -qF "$root/usr/lib/korvane/registry/components.tsv" <<<"$usage" || fail "korvane-regsvr in the root: $usage"
in_root --remove korvane
left=$(find "$root" -mindepth 1)
[ -z "$left" ] || fail "dpkg -r left behind: $left"
# Nor does dpkg keep the package as removed but not purged.
status=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Status}' korvane 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "after dpkg -r the package is $status"
echo "package: $(basename "$deb"), Depends: $depends; installed and removed cleanly"
