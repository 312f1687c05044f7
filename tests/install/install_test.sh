#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the menu entries and the AppStream file, and
# starts both installed programs with an empty home folder: the first start makes the four files
# in the per-user data folder, owner-only; later starts of either program change none of them.
#   install_test.sh <build folder>
set -euo pipefail
build=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in "$prefix"/share/applications/*.desktop; do
  grep -q '^Name\[zh_CN\]=' "$f" || fail "$f has no Chinese name"
  grep -q '^Comment\[zh_CN\]=' "$f" || fail "$f has no Chinese comment"
  desktop-file-validate "$f" | grep -v ': hint: ' && fail "$f does not validate" || true
done
[ "$(ls "$prefix"/share/applications/*.desktop | wc -l)" -eq 2 ] || fail "not one menu entry per program"
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml >/dev/null
for icon in pelvarinostrum pelvarinostrum-start; do
  for size in 48x48 128x128 256x256; do
    [ -f "$prefix/share/icons/hicolor/$size/apps/$icon.png" ] || fail "icon $icon $size missing"
  done
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "scalable icon $icon missing"
done
[ -f "$prefix/share/pelvarinostrum/help.html" ] || fail "user guide missing"

export HOME=$work/home QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
data=$HOME/.local/share/Pelvarinostrum
names=(Start.sjk Adjust.mdb New.mdb baobiao.mdb)

# Starts an installed program, gives it time to show its login, and ends it.
run() {
  "$prefix/bin/$1" >"$work/$1.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 1 100); do
    all=1
    for n in "${names[@]}"; do [ -f "$data/$n" ] || all=0; done
    [ $all -eq 1 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 2
  kill -0 "$pid" 2>/dev/null || { cat "$work/$1.log" >&2; fail "$1 ended at start"; }
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
sums() { (cd "$data" && sha256sum "${names[@]}"); }

run Pelvarinostrum
for n in "${names[@]}"; do
  [ -f "$data/$n" ] || fail "$n not made in $data"
  [ "$(stat -c %a "$data/$n")" = 600 ] || fail "$n is not owner-only"
done
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is not owner-only"
cmp -s "$data/New.mdb" "$prefix/share/pelvarinostrum/New.mdb" || fail "New.mdb is not the shipped one"
before=$(sums)
run Start
run Pelvarinostrum
[ "$(sums)" = "$before" ] || fail "a later start changed the files"
[ -z "$(ls "$prefix/bin" | grep -v -x -e Pelvarinostrum -e Start -e pelv-data -e pelv-export)" ] || fail "data written beside the programs"
for page in Pelvarinostrum Start pelv-data pelv-export; do
  [ -f "$prefix/share/man/man1/$page.1" ] || fail "no manual page for $page"
done
echo "installed and started from $prefix"
