#!/usr/bin/env bash
# The Debian package of a build configured with the prefix /usr: built with
# CPack, checked by lintian (no errors), its file list printed, unpacked into
# a folder of its own (dpkg -x) and the program started from there.
#
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" > /dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

rm -f "$build"/knobwerk_*.deb
cmake --build "$build" --target package > "$build/package.log" 2>&1 ||
  { tail -n 40 "$build/package.log" >&2; fail "the package does not build"; }
deb=$(ls "$build"/knobwerk_*.deb)
echo "== package: $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Depends

# lintian as root says so on stderr; its findings come on stdout.
lintian --tag-display-limit 0 "$deb" > "$build/lintian.log" 2> "$build/lintian.err" || true
echo "== lintian"
cat "$build/lintian.log"
grep -q '^E: ' "$build/lintian.log" && fail "lintian reports errors"
grep -v 'root privileges' "$build/lintian.err" | grep . && fail "lintian did not run cleanly"

echo "== files"
dpkg-deb --contents "$deb" | awk '{ print $NF }' | grep -v '/$'
dpkg-deb --contents "$deb" | awk '{ print $NF }' | grep -qx './usr/bin/knobwerk' ||
  fail "the package has no usr/bin/knobwerk"
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libqt6svg6 librtmidi6 libjack; do
  grep -q "$lib" <<< "$depends" || fail "Depends lacks $lib: $depends"
done

# Unpacked, the program starts, finds its font and closes.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$root/config HOME=$root/home \
  "$root/usr/bin/knobwerk" --exit-when-shown 2> "$root/stderr" ||
  { cat "$root/stderr" >&2; fail "the unpacked program did not start and close"; }
if grep -q "Could not load font" "$root/stderr"; then
  cat "$root/stderr" >&2; fail "the unpacked program did not find its font"
fi
[ -s "$root/config/knobwerk/Knobwerk.INI" ] || fail "the unpacked program kept no settings"
echo "== started and closed from $root/usr/bin/knobwerk"
