#!/usr/bin/env bash
# install_test.sh BUILD_DIR APP_ID VERSION
# Installs BUILD_DIR into a fresh prefix, then starts the installed game headless from an
# unrelated working folder with an empty home: it must take its assets from the prefix, write
# only into the data folder it was given, and report the build's version. The menu entry and the
# metadata are validated when the validators are installed.
set -euo pipefail
build=$1 app_id=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log" >&2; fail "cmake --install"; }

for f in bin/solitaire bin/klondike-solve share/solitaire/level.bytes \
         share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$app_id.svg; do
    [ -s "$prefix/$f" ] || fail "missing $f"
done
for n in 16 24 32 48 64 128 256 512; do
    icon=$prefix/share/icons/hicolor/${n}x${n}/apps/$app_id.png
    [ -s "$icon" ] || fail "missing icon ${n}x${n}"
    # The PNG header's width and height (big-endian at bytes 16 and 20).
    size=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$size" = "${n}x${n}" ] || fail "icon ${n}x${n} is $size"
done

mkdir -p "$work/home" "$work/cwd" "$work/data" "$work/out"
cd "$work/cwd"
run() { env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$work/home" "$@"; }

out=$(run "$prefix/bin/solitaire" --version)
[[ "$out" == "solitaire $version"* ]] || fail "solitaire --version said: $out"
out=$(run "$prefix/bin/klondike-solve" --version)
[[ "$out" == "klondike-solve $version"* ]] || fail "klondike-solve --version said: $out"

run "$prefix/bin/solitaire" --headless --frames 240 --data-dir "$work/data" \
    --screenshot "$work/out/shot.png" >"$work/game.log" 2>&1 || {
    cat "$work/game.log" >&2; fail "the installed game did not run"; }
grep -q "assets from $prefix/share/solitaire" "$work/game.log" || {
    cat "$work/game.log" >&2; fail "the installed game did not take its assets from the prefix"; }
if grep -E "not found|cannot (load|open|read)" "$work/game.log" >&2; then
    fail "the installed game missed a file"
fi
[ -s "$work/data/prefs.sqlite" ] || fail "nothing was stored in the data folder"
[ -s "$work/out/shot.png" ] || fail "no frame was drawn"
[ -z "$(ls -A "$work/cwd")" ] || fail "wrote into the working folder: $(ls -A "$work/cwd")"
[ -z "$(ls -A "$work/home")" ] || fail "wrote into the home folder: $(ls -A "$work/home")"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/$app_id.desktop" ||
        fail "desktop-file-validate"
else
    echo "desktop-file-validate is not installed: the menu entry was not validated"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml" ||
        fail "appstreamcli validate"
else
    echo "appstreamcli is not installed: the metadata was not validated"
fi
echo "installed and started from $prefix"
