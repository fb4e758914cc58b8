#!/usr/bin/env bash
# A threaded engine session under ThreadSanitizer: searches on four threads with hashoff/hashon and
# setoption sent during them, ucinewgame and a new hash size between them, for both searches.
# Builds build/tsan (outside CI) when it is missing; prints the warnings found, exits 1 on any.
#   tools/tsan_session.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-6}
tree=build/tsan
if [ ! -x "$tree/tarvikchess" ]; then
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1 -g" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DTARVIK_TESTS=OFF > /dev/null
fi
cmake --build "$tree" -j 4 --target tarvikchess > /dev/null
busy="2k4r/1N3b2/2pnrbQ1/4pp2/ppPpPPpp/PP1P2PP/3B1R1R/1qn2KNB w - - 13 161"
found=0
for classic in false true; do
  log=$(mktemp)
  {
    echo uci; echo "setoption name Threads value 4"; echo "setoption name OwnBook value false"
    echo "setoption name Classic Search value $classic"; echo isready
    for _ in $(seq "$rounds"); do
      echo "position fen $busy"; echo "go infinite"; sleep 0.3
      echo hashoff; sleep 0.2; echo hashon
      echo "setoption name Hash value 32"; echo "setoption name Material value 120"; sleep 0.2
      echo stop; sleep 0.1
      echo ucinewgame; echo "setoption name Hash value 16"; echo isready
      echo "position startpos moves e2e4"; echo "go movetime 300"; sleep 0.1; echo hashoff; sleep 0.3; echo hashon
      echo "go wtime 2000 btime 2000"; sleep 0.5
    done
    echo quit
  } | TSAN_OPTIONS="halt_on_error=0" "$tree/tarvikchess" --uci > /dev/null 2> "$log" || true
  warnings=$(grep -c "WARNING: ThreadSanitizer" "$log" || true)
  echo "Classic Search=$classic: $rounds rounds, $warnings ThreadSanitizer warning(s)"
  [ "$warnings" -eq 0 ] || { grep -A20 "WARNING: ThreadSanitizer" "$log" | head -60; found=1; }
  rm -f "$log"
done
exit $found
