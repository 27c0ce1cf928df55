#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop system
# gets: the tree, the desktop file, icon, MIME types, metainfo and manual page
# (each through its own validator), and the installed program starting up,
# finding its font in share/knobwerk and keeping its settings where it should.
#
#   check_install.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build=$1
source=$2
id=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log"

# The tree.
for f in bin/knobwerk share/knobwerk/JX8P.FNT "share/applications/$id.desktop" \
         "share/icons/hicolor/scalable/apps/$id.svg" "share/mime/packages/$id.xml" \
         "share/metainfo/$id.metainfo.xml" share/man/man1/knobwerk.1.gz; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/knobwerk" ] || fail "bin/knobwerk is not executable"
extra=$(find "$prefix/bin" -mindepth 1 ! -name knobwerk)
[ -z "$extra" ] || fail "bin/ holds more than the program: $extra"
if find "$prefix" -name 'test_*' -o -name '*bench*' | grep -q .; then
  fail "tests or benchmarks are installed"
fi

# Desktop file.
desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx "Icon=$id" "$desktop" || fail "the desktop file's Icon is not $id"
grep -qx "Exec=knobwerk %f" "$desktop" || fail "the desktop file's Exec"
grep -qx "MimeType=audio/x-syx;application/x-knobwerk-sequence;" "$desktop" ||
  fail "the desktop file's MimeType"
grep -qx "StartupWMClass=Knobwerk" "$desktop" || fail "the desktop file's StartupWMClass"

# The icon as PNG files in the hicolor sizes, each of its size.
python3 - "$prefix/share/icons/hicolor" "$id" <<'PY' || fail "the PNG icons"
import struct, sys
root, name = sys.argv[1], sys.argv[2]
for size in (16, 22, 24, 32, 48, 64, 128, 256):
    path = f"{root}/{size}x{size}/apps/{name}.png"
    head = open(path, "rb").read(33)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    w, h = struct.unpack(">II", head[16:24])
    assert (w, h) == (size, size), (path, w, h)
PY

# MIME types: the XML is well formed and the MIME database takes it.
mime=$prefix/share/mime
xmllint --noout "$mime/packages/$id.xml" || fail "xmllint on the MIME XML"
XDG_DATA_DIRS=$prefix/share update-mime-database "$mime" > "$work/mime.log" 2>&1 ||
  { cat "$work/mime.log" >&2; fail "update-mime-database"; }
if [ -s "$work/mime.log" ]; then cat "$work/mime.log" >&2; fail "update-mime-database complained"; fi
grep -qx '50:audio/x-syx:\*\.syx' "$mime/globs2" || fail "no *.syx glob for audio/x-syx"
grep -qx '50:application/x-knobwerk-sequence:\*\.seq' "$mime/globs2" || fail "no *.seq glob"
# The magic: a Roland system-exclusive start F0 41, and SEQ whatever its case.
python3 - "$mime/magic" <<'PY' || fail "the MIME magic"
import sys
magic = open(sys.argv[1], "rb").read()
assert b"[50:audio/x-syx]\n>0=\x00\x02\xf0\x41\n" in magic, magic
assert b"[50:application/x-knobwerk-sequence]\n>0=\x00\x03SEQ&\xdf\xdf\xdf\n" in magic, magic
PY

# AppStream metainfo, with the README's screenshot.
meta=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$meta" || fail "appstreamcli validate"
grep -q "<id>$id</id>" "$meta" || fail "metainfo id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" || fail "launchable"
shot=$(sed -n 's|.*<image type="source"[^>]*>[^<]*/raw/main/\([^<]*\)</image>.*|\1|p' "$meta")
[ -n "$shot" ] || fail "no screenshot in the metainfo"
grep -q "src=\"$shot\"" "$source/README.md" || fail "the screenshot $shot is not the README's"
[ -f "$source/$shot" ] || fail "the screenshot $shot is not in the source tree"

# Manual page: clean markup, and every option --help lists.
man1=$prefix/share/man/man1/knobwerk.1.gz
warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$man1" 2>&1 > /dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man1" 2> /dev/null | col -b)
options=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/knobwerk" --help |
          grep -oE '(^| )--?[a-z][a-z-]*' | tr -d ' ')
[ "$(echo "$options" | wc -l)" -ge 6 ] || fail "--help lists too few options: $options"
for o in $options; do
  grep -qe " $o" <<< "$rendered" || fail "the man page lacks $o"
done
# The options for unattended runs and tests work but are listed nowhere.
for o in --exit-when-shown --answer-boxes; do
  ! grep -qe "$o" <<< "$options" || fail "--help lists $o"
  ! grep -qe "$o" <<< "$rendered" || fail "the man page lists $o"
done
# FILES names the font where the configured prefix puts it.
datadir=$(sed -n 's/^CMAKE_INSTALL_DATADIR:[A-Z]*=//p' "$build/CMakeCache.txt")
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
datadir=${datadir:-share}
case "$datadir" in /*) ;; *) datadir=$configured/$datadir ;; esac
grep -qF "$datadir/knobwerk/JX8P.FNT" <<< "$rendered" ||
  fail "the man page's FILES does not name $datadir/knobwerk/JX8P.FNT"

# The installed program starts, finds its font in share/knobwerk and keeps
# its settings in the XDG configuration folder, not beside itself.
run() {
  QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config HOME=$work/home \
    "$prefix/bin/knobwerk" --exit-when-shown 2> "$work/stderr" || {
    cat "$work/stderr" >&2; fail "the installed program did not start and close"; }
}
run
if grep -q "Could not load font" "$work/stderr"; then
  cat "$work/stderr" >&2; fail "the installed program did not find its font"
fi
[ -s "$work/config/knobwerk/Knobwerk.INI" ] || fail "no settings in \$XDG_CONFIG_HOME/knobwerk"
[ ! -e "$prefix/bin/Knobwerk.INI" ] || fail "settings written beside the installed program"

# Without the font in share/knobwerk it says which file it looked for.
mv "$prefix/share/knobwerk/JX8P.FNT" "$work/JX8P.FNT"
run
grep -q "Could not load font $prefix/share/knobwerk/JX8P.FNT" "$work/stderr" ||
  { cat "$work/stderr" >&2; fail "the font is not looked for in share/knobwerk"; }
mv "$work/JX8P.FNT" "$prefix/share/knobwerk/JX8P.FNT"

# A portable copy: a Knobwerk.INI beside the program is the one used.
rm -rf "$work/config"
: > "$prefix/bin/Knobwerk.INI"
run
grep -q '^\[Main Window\]' "$prefix/bin/Knobwerk.INI" || fail "the portable settings file was not used"
[ ! -e "$work/config/knobwerk/Knobwerk.INI" ] || fail "settings written to the config folder too"

echo "install tree, validators and the installed program: all good"
