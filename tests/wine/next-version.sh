#!/bin/bash
# Builds the launcher of the next patch version for the Wine tier's upgrade case: a copy of the
# source tree whose top-level CMakeLists.txt names that version in project(), configured and
# built into a build tree of its own, the launcher and what it needs only.
#
#   next-version.sh SOURCE OUT VERSION NEXT_VERSION CMAKE
#
# The copy is OUT/source: the top-level CMakeLists.txt rewritten, everything else beside it a
# link to the real entry, so the copy costs nothing and follows every change of the sources. The
# build is OUT/build and is kept between runs, so a later run builds only what changed.
set -eu
source=$1 out=$2 version=$3 next=$4 cmake=$5
copy=$out/source

mkdir -p "$copy"
find "$copy" -mindepth 1 -maxdepth 1 -type l -delete
for entry in "$source"/*; do
  name=${entry##*/}
  [ "$name" = CMakeLists.txt ] || [ -e "$entry/CMakeCache.txt" ] || ln -s "$entry" "$copy/$name"
done
pattern="^project(VexmoorRP VERSION ${version//./\\.} "
grep -q "$pattern" "$source/CMakeLists.txt" || { echo "FAIL: no '$pattern' line in $source/CMakeLists.txt"; exit 1; }
sed "s/$pattern/project(VexmoorRP VERSION $next /" "$source/CMakeLists.txt" >"$copy/CMakeLists.txt.new"
# Rewritten only when it changes, so that an unchanged copy is not configured again.
if cmp -s "$copy/CMakeLists.txt.new" "$copy/CMakeLists.txt"; then
  rm "$copy/CMakeLists.txt.new"
else
  mv "$copy/CMakeLists.txt.new" "$copy/CMakeLists.txt"
fi

if ! "$cmake" -S "$copy" -B "$out/build" -DCMAKE_BUILD_TYPE=Release >"$out/configure.log" 2>&1; then
  cat "$out/configure.log"
  echo "FAIL: the copy with version $next does not configure"
  exit 1
fi
if ! "$cmake" --build "$out/build" --target launcher -j 4 >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "FAIL: the launcher of version $next does not build"
  exit 1
fi
grep -x "PAGE_VERSION=$next" "$out/build/page.env" >/dev/null || { echo "FAIL: the copy's build is not version $next"; exit 1; }
echo "built version $next: $(grep '^PAGE_NAME=' "$out/build/page.env")"
