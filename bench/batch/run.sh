#!/usr/bin/env bash
# The batch runs of q6aft against their anchors, interleaved in alternating
# rounds, median of the rounds, wall-clock rates:
#   book, dunning, capture --all: durable (the default) against the same run
#     under eatmydata (every sync a no-op);
#   adopt --from, every captured order into an invoice made from its
#     document: durable against the same run under eatmydata;
#   doc import of 500 and 5,000 position records of 10,216 bytes: against raw
#     SQLite writing the same rows in one transaction (python3's sqlite3, WAL,
#     synchronous FULL), and under eatmydata.
# usage: bench/batch/run.sh [BUILD_DIR] [ROUNDS] [SIZES]    (build 5 "1000 10000"; SIZES - : import only)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-5}
sizes=${3:-"1000 10000"}
q6aft=$PWD/$build/tools/q6aft/q6aft
command -v eatmydata >/dev/null && command -v bc >/dev/null ||
  { echo "bench/batch/run.sh: eatmydata or bc missing: scripts/deps bench" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/q6batch.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# An installation with N orders and N invoices, captured, and a delivery date for every order.
template() {
  local n=$1 dir=$work/template-$1
  "$q6aft" init "$dir" --demo --booking-mode 2 >/dev/null
  python3 - "$dir" "$n" <<'PY'
import shutil, struct, sys
d, n = sys.argv[1], int(sys.argv[2])
with open(f"{d}/AUF/AUFTRLT.DAT", "wb") as f:
    f.write(struct.pack("<i", 1))
    for i in range(n):
        nr = f"B{i:07d}"
        shutil.copy(f"{d}/AUF/24000311.AUF", f"{d}/AUF/{nr}.AUF")
        shutil.copy(f"{d}/AUF/R2400051.REC", f"{d}/AUF/C{i:07d}.REC")
        f.write(nr.encode("utf-16-le") + "2024".encode("utf-16-le") + "0612".encode("utf-16-le") +
                f"{i % 52 + 1:02d}".encode("utf-16-le") + struct.pack("<i", 5))
with open(f"{d}/dunning.csv", "w") as f:
    f.write("invoice,mark1,mark2,text8,text15\n")
    for i in range(n): f.write(f"C{i:07d},M,1,20240601,1. Mahnung\n")
PY
  Q6AFT_HOME=$dir eatmydata "$q6aft" capture --all 05 >/dev/null 2>&1
  Q6AFT_HOME=$dir eatmydata "$q6aft" capture --all 02 >/dev/null 2>&1
}

# Seconds of one run of a q6aft command on a fresh copy of the template.
timed() {  # N WRAPPER ARGS...
  local n=$1 wrap=$2; shift 2
  local dir=$work/run
  rm -rf "$dir"; cp -a "$work/template-$n" "$dir"; sync
  local t0; t0=$(now)
  Q6AFT_HOME=$dir $wrap "$q6aft" "$@" >/dev/null 2>&1 || true
  echo "$(now) - $t0" | bc -l
}

report() {  # WHAT N UNIT DURABLE EATMYDATA
  printf '%-22s %6s  durable %8.0f %s/s   eatmydata %8.0f %s/s   ratio %.2f\n' "$1" "$2" \
    "$(echo "$2 / $4" | bc -l)" "$3" "$(echo "$2 / $5" | bc -l)" "$3" "$(echo "$4 / $5" | bc -l)"
}

[ "$sizes" = - ] && sizes=
for n in $sizes; do
  template "$n"
  for what in book dunning capture; do
    case $what in
      book) args=(book); unit=records ;;
      dunning) args=(dunning "$work/run/dunning.csv"); unit=invoices ;;
      capture) args=(capture --all 02); unit=orders ;;
    esac
    d=(); e=()
    for ((r = 0; r < rounds; r++)); do
      d+=("$(timed "$n" env "${args[@]}")")
      e+=("$(timed "$n" eatmydata "${args[@]}")")
    done
    report "$what" "$n" "$unit" "$(printf '%s\n' "${d[@]}" | median)" "$(printf '%s\n' "${e[@]}" | median)"
  done
done

# adopt --from: every order of the template into a new invoice (its document
# made from the order's), durable against the same run under eatmydata.
for n in $sizes; do
  python3 - "$work/template-$n" "$n" <<'PY'
import sys
d, n = sys.argv[1], int(sys.argv[2])
with open(f"{d}/adopt.txt", "w") as f:
    for i in range(n): f.write(f"D{i:07d} B{i:07d} 05 02\n")
PY
  d=(); e=()
  for ((r = 0; r < rounds; r++)); do
    d+=("$(timed "$n" env adopt --from "$work/run/adopt.txt" --mark)")
    e+=("$(timed "$n" eatmydata adopt --from "$work/run/adopt.txt" --mark)")
  done
  report "adopt --from" "$n" adoptions "$(printf '%s\n' "${d[@]}" | median)" "$(printf '%s\n' "${e[@]}" | median)"
done

# Document import against raw SQLite, one transaction.
for recs in 500 5000; do
  python3 - "$work/doc-$recs.json" "$recs" <<'PY'
import json, sys
path, n = sys.argv[1], int(sys.argv[2])
recs = [{"tag": f"PD{i:010d}", "length": 10216, "fields": {"@12:20": f"pos {i}"}} for i in range(n)]
json.dump({"belegnr": "24009999", "kind": "02", "records": recs}, open(path, "w"))
PY
  dir=$work/template-import; rm -rf "$dir"; "$q6aft" init "$dir" >/dev/null
  d=(); e=(); raw=()
  for ((r = 0; r < rounds; r++)); do
    rm -f "$dir/AUF/24009999.AUF"*; sync
    t0=$(now); Q6AFT_HOME=$dir "$q6aft" doc import "$work/doc-$recs.json" >/dev/null; d+=("$(echo "$(now) - $t0" | bc -l)")
    rm -f "$dir/AUF/24009999.AUF"*; sync
    t0=$(now); Q6AFT_HOME=$dir eatmydata "$q6aft" doc import "$work/doc-$recs.json" >/dev/null; e+=("$(echo "$(now) - $t0" | bc -l)")
    rm -f "$work/raw.db"*; sync
    raw+=("$(python3 - "$work/raw.db" "$recs" <<'PY'
import os, sqlite3, sys, time
path, n = sys.argv[1], int(sys.argv[2])
t0 = time.time()
db = sqlite3.connect(path, isolation_level=None)
db.execute("PRAGMA journal_mode=WAL"); db.execute("PRAGMA synchronous=FULL")
db.execute("CREATE TABLE r(id INTEGER PRIMARY KEY AUTOINCREMENT, ver INTEGER, data BLOB, k0 BLOB)")
db.execute("CREATE UNIQUE INDEX r_k0 ON r(k0)")
db.execute("BEGIN")
for i in range(n):
    tag = f"PD{i:010d}".encode("utf-16-be")
    db.execute("INSERT INTO r(ver, data, k0) VALUES(0, ?, ?)", (os.urandom(16) + bytes(10200), tag))
db.execute("COMMIT"); db.close()
print(time.time() - t0)
PY
)")
  done
  dm=$(printf '%s\n' "${d[@]}" | median); em=$(printf '%s\n' "${e[@]}" | median); rm_=$(printf '%s\n' "${raw[@]}" | median)
  printf '%-22s %6s  durable %8.0f records/s   eatmydata %8.0f records/s   raw SQLite one transaction %8.0f records/s   ratio %.2f\n' \
    "doc import" "$recs" "$(echo "$recs / $dm" | bc -l)" "$(echo "$recs / $em" | bc -l)" "$(echo "$recs / $rm_" | bc -l)" \
    "$(echo "$dm / $rm_" | bc -l)"
done
