#!/usr/bin/env bash
# Checks a built Debian package without installing it: it holds the programs, hardened, the
# shipped files readable by every user, the menu entries, icons and AppStream file, and its Depends
# name the package of every shared library the programs load (as this machine provides them), Qt's
# SQLite driver, which is a plugin no library check sees, and the CJK fonts the windows and the
# print use.
#   deb_check.sh <pelvarinostrum_*.deb>
set -euo pipefail
deb=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ "$(dpkg-deb -f "$deb" Package)" = pelvarinostrum ] || fail "$deb is not the pelvarinostrum package"
dpkg-deb -x "$deb" "$work/root"
root=$work/root

for f in usr/bin/Pelvarinostrum usr/bin/Start usr/bin/pelv-data usr/bin/pelv-export; do
  [ -x "$root/$f" ] || fail "$f missing or not executable"
  # Hardened as the top-level CMakeLists.txt builds Release: position-independent, relocations
  # resolved at start and then read-only, stack canaries. (grep reads all of readelf's output: an
  # early exit of grep -q would fail the pipe.)
  readelf -h "$root/$f" | grep 'Type:[[:space:]]*DYN' >/dev/null || fail "$f is not a position-independent program"
  readelf -d "$root/$f" | grep 'BIND_NOW' >/dev/null || fail "$f is not linked with -z now"
  readelf -lW "$root/$f" | grep 'GNU_RELRO' >/dev/null || fail "$f is not linked with -z relro"
  readelf --dyn-syms -W "$root/$f" | grep '__stack_chk_fail' >/dev/null || fail "$f has no stack protector"
done
for f in Start.sjk Adjust.mdb New.mdb baobiao.mdb help.html main-page.png; do
  [ -f "$root/usr/share/pelvarinostrum/$f" ] || fail "shipped $f missing"
  # Every user's first start copies them into that user's own data folder.
  [ "$(stat -c %a "$root/usr/share/pelvarinostrum/$f")" = 644 ] || fail "shipped $f is not readable by every user"
done
[ "$(ls "$root"/usr/share/applications/*.desktop | wc -l)" -eq 2 ] || fail "not one menu entry per program"
ls "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null || fail "no AppStream file"
for icon in pelvarinostrum pelvarinostrum-start; do
  for size in 48x48 128x128 256x256; do
    [ -f "$root/usr/share/icons/hicolor/$size/apps/$icon.png" ] || fail "icon $icon $size missing"
  done
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "scalable icon $icon missing"
done

# The names in Depends, alternatives included, without versions or architectures.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/:.*//; s/[[:space:]]//g' | sort -u)
named() { grep -qx -- "$1" <<<"$depends"; }
for p in libqt6sql6-sqlite fonts-noto-cjk; do
  named "$p" || fail "Depends does not name $p"
done
# The package that holds a file, under either of its names on a merged /usr.
owner() {
  local path found
  for path in "$1" "${1#/usr}" "/usr$1"; do
    found=$(dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1) || true
    [ -n "$found" ] && echo "$found" && return 0
  done
  return 1
}
for bin in "$root"/usr/bin/*; do
  # Each library the program names itself, where the loader finds it on this machine.
  for lib in $(objdump -p "$bin" | awk '$1 == "NEEDED" { print $2 }'); do
    path=$(ldd "$bin" | awk -v lib="$lib" '$1 == lib && $2 == "=>" { print $3 }')
    [ -n "$path" ] || fail "$(basename "$bin") needs $lib, which this machine does not have"
    pkg=$(owner "$path") || fail "$(basename "$bin") needs $path, which no installed package holds"
    named "$pkg" || fail "$(basename "$bin") needs $lib of $pkg, which Depends does not name"
  done
done
echo "$deb: contents and Depends checked"
