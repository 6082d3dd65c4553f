#!/usr/bin/env bash
# The Debian package: built with cpack from the build tree, unpacked into a scratch root
# with dpkg-deb -x, and run from there (--version, then --create of a new practice).
#   test_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$scratch"/out/vandor_*.deb)
dpkg-deb -x "$deb" "$scratch/root"

for f in usr/bin/vandor usr/bin/vandor_workbook usr/share/vandor/Receipt.fr3 usr/share/vandor/background.png etc/vandor/vandor.conf \
         usr/share/applications/vandor.desktop usr/share/icons/hicolor/scalable/apps/vandor.svg \
         usr/share/metainfo/io.github.vandor.Karvel.metainfo.xml \
         lib/systemd/system/vandor-reminders.service lib/systemd/system/vandor-reminders.timer etc/default/vandor-reminders; do
  [ -e "$scratch/root/$f" ] || fail "the package lacks /$f"
done
ls "$scratch"/root/usr/lib/vandor/libvandor_core.so >/dev/null || fail "the package lacks its libraries"
depends=$(dpkg-deb -f "$deb" Depends)
for d in firebird3.0-server-core libfbclient2 libqt6widgets6 libsodium23; do
  [[ $depends == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
dpkg-deb -I "$deb" conffiles | grep -qx /etc/vandor/vandor.conf || fail "the settings are not a conffile"
dpkg-deb -I "$deb" conffiles | grep -qx /etc/default/vandor-reminders || fail "the timer's settings are not a conffile"
[[ $depends == *libcurl* ]] || fail "Depends lacks libcurl: $depends"
# The reminder timer ships disabled: no maintainer script enables it, no unit is linked.
! dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q postinst || fail "a postinst script would enable units"
[ ! -e "$scratch/root/etc/systemd" ] || fail "the package links units into /etc/systemd"
grep -qx 'WantedBy=timers.target' "$scratch/root/lib/systemd/system/vandor-reminders.timer" || fail "the timer cannot be enabled"
grep -q -- '--send-reminders' "$scratch/root/lib/systemd/system/vandor-reminders.service" || fail "the service sends no reminders"
desktop-file-validate "$scratch/root/usr/share/applications/vandor.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/io.github.vandor.Karvel.metainfo.xml" || fail "metainfo"

# The unpacked program runs on its own libraries, not the build tree's.
program="$scratch/root/usr/bin/vandor"
version=$(env -u LD_LIBRARY_PATH "$program" --version)
[[ $version == "vandor "* ]] || fail "--version printed: $version"
libraries=$(env -u LD_LIBRARY_PATH ldd "$program")
[[ $libraries == *"libvandor_core.so => $scratch/root/usr/bin/../lib/vandor/"* ]] \
  || fail "the program does not load its packaged libraries: $libraries"

printf 'first-secret\n' > "$scratch/pw"
env -u LD_LIBRARY_PATH HOME="$scratch/home" "$program" --database "$scratch/practice.fdb" --create \
  --admin-user boss --admin-password-file "$scratch/pw" || fail "--create"
[ -s "$scratch/practice.fdb" ] || fail "--create made no database"
echo "package test passed: $(basename "$deb")"
