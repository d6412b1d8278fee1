#!/usr/bin/env bash
# Runs the server benchmarks against one throwaway cluster, stopped afterwards.
#   bench/server/run.sh [BUILD_DIR]     (default: build)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bin=$build/bench/server
for p in server_bench server_plans capture_workstations walk_bench; do
  [[ -x $bin/$p ]] || { echo "run.sh: $bin/$p not built (ninja -C $build $p)" >&2; exit 1; }
done
state=$(mktemp /tmp/q6benchrun.XXXXXX)
trap '"$root/scripts/pg-cluster" stop "$state"; rm -f "$state"' EXIT
"$root/scripts/pg-cluster" start "$state" || exit 1
export Q6_BENCH_SERVER=$(cat "$state")
rc=0
echo "== record manager against raw libpq and the embedded files"
"$bin/server_bench" --benchmark_min_time=0.5 || rc=1
echo; echo "== a walk of 10,000 records against hand-written libpq on a plain table"
"$bin/walk_bench" || rc=1
echo; echo "== get-next plans on skewed keys"
"$bin/server_plans" || rc=1
echo; echo "== workstations capturing into one order management"
if ! "$bin/capture_workstations" --workers 1,8 --captures 100 --entries 2000; then
  rc=1
  echo; echo "== the same with at most 4 files cached per workstation"
  RECMAN_CACHE_FILES=4 "$bin/capture_workstations" --workers 1,8 --captures 100 --entries 2000
fi
exit $rc
