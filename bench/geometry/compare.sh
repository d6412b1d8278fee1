#!/bin/sh
# The area calculation beside earcut (the anchor, through earcut_bench.sh) on
# the same regular polygons and alternating stars, by turns: ROUNDS rounds
# (default 5), the order alternating from round to round; the medians of the
# wall-clock times and their ratio.
#   bench/geometry/compare.sh [BUILD_DIR]      (SIZES=1000,10000 ROUNDS=5)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
rounds=${ROUNDS:-5}
sizes=${SIZES:-1000,10000}
filter="^(Regular|StarAlternating)/($(echo "$sizes" | tr , '|'))\$"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
module() {
  "$build/bench/geometry/geometry_bench" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR > 1 { gsub(/"/, "", $1); print "module", $1, $3 }'
}
anchor() { EARCUT_SIZES=$sizes sh "$here/earcut_bench.sh" | awk '{ print "earcut", $2, $3 }'; }
r=1
while [ "$r" -le "$rounds" ]; do
  if [ $((r % 2)) -eq 1 ]; then module; anchor; else anchor; module; fi
  r=$((r + 1))
done >"$out"
printf "%-24s %12s %12s %14s\n" outline "module ms" "earcut ms" module/earcut
sort -k1,1 -k2,2 -k3,3g "$out" | awk '
  { v[$1 " " $2, ++n[$1 " " $2]] = $3; names[$2] = 1 }
  END {
    for (name in names) {
      m = v["module " name, int((n["module " name] + 1) / 2)]
      e = v["earcut " name, int((n["earcut " name] + 1) / 2)]
      printf "%-24s %12.3f %12.3f %13.2fx\n", name, m, e, (e > 0 ? m / e : 0)
    }
  }' | sort
