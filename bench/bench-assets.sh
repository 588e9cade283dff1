#!/bin/sh
# The assets tier's cost against one zopflipng pass over the scene with its own filter strategy,
# the compression the tier's longest chain ends on, in one run. Each round runs the tier as on a
# fresh clone, in a build tree of its own configured from these sources (every render from its
# source, then the byte-for-byte comparison with the committed files), and then that pass over the
# scene's raw render once more; the figures are medians over the rounds, the ratio the median of
# each round's. Processor time is user and system time of everything started (this shell's
# children's times, read once they have been waited for), which a busy machine disturbs less than
# the wall time. Last, every PNG is also compressed trying every strategy: each PNG's own
# strategy must give the same bytes.
#
# The target, at most 1.76 times that pass, is the one first set as at most 0.8 times a pass
# trying all three strategies (which takes 2.2 times the processor time of the scene's own on the
# committed scene), put against the fairer baseline: the tier holds this very pass, so it cannot
# cost less than it.
#
#   bench-assets.sh BUILD_DIR [ROUNDS]
[ -n "${BASH_VERSION:-}" ] || exec bash "$0" "$@"
set -eu
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
rounds=${2:-3}
out=$build/bench-assets
tree=$out/tree
rm -rf "$out"
mkdir -p "$out"

tick=$(getconf CLK_TCK)
# User and system time, in clock ticks, of this shell's children that have ended and been waited for.
children() { local stat; read -r stat <"/proc/$$/stat"; set -- ${stat##*) }; echo $((${14} + ${15})); }
now() { date +%s.%N; }
timed() { # NAME COMMAND...: runs COMMAND into NAME.log, appends its processor and wall seconds to NAME.cpu and NAME.wall
  local name=$1 c0 w0 status=0
  shift
  c0=$(children) w0=$(now)
  "$@" >"$out/$name.log" 2>&1 || status=$?
  awk -v t=$(($(children) - c0)) -v k="$tick" 'BEGIN { printf "%.2f\n", t / k }' >>"$out/$name.cpu"
  awk -v a="$w0" -v b="$(now)" 'BEGIN { printf "%.2f\n", b - a }' >>"$out/$name.wall"
  return $status
}
median() { sort -n | awk -v d="${1:-1}" '{ v[NR] = $1 } END { printf "%.*f", d, (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -n | awk -v d="${1:-1}" '{ v[NR] = $1 } END { printf "%.*f-%.*f", d, v[1], d, v[NR] }'; }

for round in $(seq "$rounds"); do
  # The ordinary build's part of the tier's tree, untimed: the configure and the synthesiser,
  # which `make` builds before any test runs.
  rm -rf "$tree"
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release >"$out/configure.log"
  cmake --build "$tree" --target tracksynth >"$out/build.log"
  timed tier ctest --test-dir "$tree" -L assets --output-on-failure ||
    { echo "bench-assets: the assets tier failed (see $out/tier.log)" >&2; exit 1; }
  timed scene cmake --build "$tree" --target scene_png_compress ||
    { echo "bench-assets: the scene's pass again gave other bytes (see $out/scene.log)" >&2; exit 1; }
  paste "$out/tier.cpu" "$out/scene.cpu" | tail -n 1 | awk '{ printf "%.3f\n", $1 / $2 }' >>"$out/ratio"
done
ratio=$(median 2 <"$out/ratio")
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.76) ? "meets" : "MISSES" }')

echo "assets tier from a fresh tree (render and compare) against one pass over the scene with its own filter strategy,"
echo "median of $rounds rounds (range):"
printf '  assets tier                          %6s s processor time (%s), %6s s wall (%s)\n' \
  "$(median <"$out/tier.cpu")" "$(range <"$out/tier.cpu")" "$(median <"$out/tier.wall")" "$(range <"$out/tier.wall")"
printf '  scene.png, its own filter strategy   %6s s processor time (%s), %6s s wall (%s)\n' \
  "$(median <"$out/scene.cpu")" "$(range <"$out/scene.cpu")" "$(median <"$out/scene.wall")" "$(range <"$out/scene.wall")"
printf '  processor time %sx (%s) (target <= 1.76x: %s)\n' "$ratio" "$(range 2 <"$out/ratio")" "$verdict"

echo "each PNG's own filter strategy against every strategy (zopflipng keeps the smallest):"
status=0
for target in $(cmake --build "$tree" --target help | sed -n 's/^\.\.\. \(.*_png_filter_check\)$/\1/p'); do
  cmake --build "$tree" --target "$target" >"$out/$target.log" 2>&1 || status=1
  sed -n 's/^\([a-z]*\.png: \)/  \1/p' "$out/$target.log"
done
[ "$status" = 0 ] || { echo "bench-assets: a PNG's own filter strategy no longer gives the bytes every strategy gives" >&2; exit 1; }
