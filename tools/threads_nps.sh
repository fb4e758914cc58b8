#!/bin/sh
# Nodes per second of the search on 1, 2, 4 and 8 threads (or the counts given), each from the
# same middlegame with "go movetime MS", one run each, side by side.
# Usage: tools/threads_nps.sh [PROGRAM [MS [THREADS...]]]
#   PROGRAM defaults to build/release/tarvikchess, MS to 5000, THREADS to 1 2 4 8.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/release/tarvikchess}")
ms=${2:-5000}
[ $# -gt 2 ] && shift 2 || set -- 1 2 4 8
fen="r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9"
wait_s=$((ms / 1000 + 3))

printf '%-8s %12s %12s %8s\n' threads nodes nps speedup
base=""
for threads in "$@"; do
  line=$({
    printf 'setoption name OwnBook value false\nsetoption name Threads value %s\n' "$threads"
    printf 'position fen %s\ngo movetime %s\n' "$fen" "$ms"
    sleep "$wait_s"
    printf 'quit\n'
  } | "$program" --uci | grep '^info time ' | tail -n 1)
  time=$(echo "$line" | sed 's/^info time \([0-9]*\) .*/\1/')
  nodes=$(echo "$line" | sed 's/.* nodes \([0-9]*\) .*/\1/')
  nps=$((nodes * 1000 / (time > 0 ? time : 1)))
  [ -z "$base" ] && base=$nps
  printf '%-8s %12s %12s %8s\n' "$threads" "$nodes" "$nps" "$(awk "BEGIN { printf \"%.2f\", $nps / $base }")"
done
