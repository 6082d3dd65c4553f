#!/usr/bin/env bash
# The Debian package: built with cpack from the build tree, unpacked into a scratch root
# with dpkg-deb -x, and run from there (--version, then --create of a new practice, then
# the nightly backup's command as its systemd service runs it).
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
         usr/lib/systemd/system/vandor-backup.service usr/lib/systemd/system/vandor-backup.timer etc/default/vandor-backup \
         usr/lib/systemd/system/vandor-reminders.service usr/lib/systemd/system/vandor-reminders.timer etc/default/vandor-reminders; do
  [ -e "$scratch/root/$f" ] || fail "the package lacks /$f"
done
ls "$scratch"/root/usr/lib/vandor/libvandor_core.so >/dev/null || fail "the package lacks its libraries"
depends=$(dpkg-deb -f "$deb" Depends)
for d in firebird3.0-server-core libfbclient2 libqt6widgets6 libsodium23; do
  [[ $depends == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
dpkg-deb -I "$deb" conffiles | grep -qx /etc/vandor/vandor.conf || fail "the settings are not a conffile"
dpkg-deb -I "$deb" conffiles | grep -qx /etc/default/vandor-backup || fail "the nightly backup's settings are not a conffile"
dpkg-deb -I "$deb" conffiles | grep -qx /etc/default/vandor-reminders || fail "the reminders' settings are not a conffile"
[[ $depends == *libcurl* ]] || fail "Depends lacks libcurl: $depends"
# No maintainer script enables a unit either.
dpkg-deb -e "$deb" "$scratch/control"
! grep -qs -e systemctl -e deb-systemd "$scratch"/control/post* || fail "a maintainer script enables units"
grep -q -- '--send-reminders' "$scratch/root/usr/lib/systemd/system/vandor-reminders.service" || fail "the service sends no reminders"
# The timer is shipped, not enabled: nothing links it into a target.
[ ! -e "$scratch/root/etc/systemd" ] || fail "the package enables a unit: $(find "$scratch/root/etc/systemd")"
if command -v systemd-analyze >/dev/null; then
  # Against a copy of the unpacked root, where the service's program is, with this
  # machine's own units beside the package's (the targets every service starts after).
  cp -a "$scratch/root" "$scratch/verify"
  cp -rn /usr/lib/systemd/system/. "$scratch/verify/usr/lib/systemd/system/"
  units="$scratch/verify/usr/lib/systemd/system"
  verify=$(systemd-analyze verify --root="$scratch/verify" --man=no "$units/vandor-backup.service" "$units/vandor-backup.timer" \
       "$units/vandor-reminders.service" "$units/vandor-reminders.timer" 2>&1) \
    || fail "systemd-analyze verify: $verify"
  [ -z "$verify" ] || fail "systemd-analyze verify warns: $verify"
else
  echo "systemd-analyze is not installed: the units are not verified (Debian: systemd)"
fi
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

# The service's command, with the settings file filled in as an administrator would.
service="$scratch/root/usr/lib/systemd/system/vandor-backup.service"
# systemd passes ${NAME} as one word and splits $NAME at spaces; so does the shell with
# ${NAME} quoted and $NAME not.
command=$(sed -n 's/^ExecStart=//p' "$service" | sed -E 's/\$\{([A-Z_]+)\}/"${\1}"/g')
[[ $command == /usr/bin/vandor\ * ]] || fail "ExecStart runs: $command"
nightly() {  # nightly DATABASE: runs ExecStart with the shipped settings and the database
  ( set -a
    . "$scratch/root/etc/default/vandor-backup"
    VANDOR_DATABASE=$1 VANDOR_BACKUP_FOLDER="$scratch/nightly" VANDOR_BACKUP_KEEP=2
    set +a
    eval "env -u LD_LIBRARY_PATH HOME=$scratch/home $scratch/root$command" )
}
for night in 1 2 3; do
  nightly "$scratch/practice.fdb" >"$scratch/night.log" 2>&1 || { cat "$scratch/night.log" >&2; fail "the nightly backup $night"; }
  sleep 1
done
[ "$(ls "$scratch"/nightly/vandor-*.fbk | wc -l)" = 2 ] || fail "the nightly backups keep 2: $(ls "$scratch/nightly")"
[ "$(ls "$scratch"/nightly/vandor-*.fbk.manifest | wc -l)" = 2 ] || fail "each kept backup has its manifest: $(ls "$scratch/nightly")"
tail -1 "$scratch/night.log" | grep -q "verified" || fail "the nightly backup's result: $(tail -1 "$scratch/night.log")"
# A failure ends the service with a non-zero status.
if nightly "$scratch/no-such-practice.fdb" >"$scratch/night.log" 2>&1; then fail "a failed nightly backup exits 0"; fi
echo "package test passed: $(basename "$deb")"
