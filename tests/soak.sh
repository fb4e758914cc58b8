#!/usr/bin/env bash
# Long soak of the whole program in xboard mode: N games against itself and N against stockfish at
# a fixed strength, fast time control. Reports crashes, hangs, illegal moves, time losses and games
# finished, as printed by the match runner. Not part of `make test`.
#
#   tests/soak.sh [GAMES_PER_HALF] [TC] [CONCURRENCY]      defaults: 500 2+0.02 4
#
# Needs node with a match runner (match.mjs and its package.json in the directory MATCH_DIR, which
# must be given; copied into /tmp/match and set up with npm on first use) and stockfish (Debian
# package, or STOCKFISH=path) for the second half. OPENINGS=file.epd replaces the openings of
# tests/data/openings.epd.
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-500}
tc=${2:-2+0.02}
conc=${3:-4}
match_src=${MATCH_DIR:-}
openings=${OPENINGS:-tests/data/openings.epd}
stockfish=${STOCKFISH:-$(command -v stockfish || echo /usr/games/stockfish)}
out=${SOAK_OUT:-/tmp/tarvik-soak}
mkdir -p "$out"

if [ ! -d /tmp/match/node_modules ]; then
  [ -n "$match_src" ] && [ -f "$match_src/match.mjs" ] ||
    { echo "no match runner: set MATCH_DIR to the directory of match.mjs" >&2; exit 2; }
  cp -r "$match_src" /tmp/match && (cd /tmp/match && npm install --silent)
fi
# The program alone, without the tests, in a build directory of its own.
cmake -S . -B build/soak -DCMAKE_BUILD_TYPE=Release -DTARVIK_TESTS=OFF >/dev/null
cmake --build build/soak -j "${JOBS:-$(nproc)}" >/dev/null
program="env TARVIKCHESS_PKGDATADIR=$PWD/data $PWD/build/soak/tarvikchess --xboard"
[ -f "$openings" ] || { echo "no openings file $openings (set OPENINGS=...)" >&2; exit 2; }
epd=(--epd "$openings")

echo "== self-play: $games games at $tc"
node /tmp/match/match.mjs --a "$program" --aproto xboard --aname tarvik-a \
  --b "$program" --bproto xboard --bname tarvik-b --ponder 1 \
  --games "$games" --conc "$conc" --tc "$tc" "${epd[@]}" --pgn "$out/self.pgn" --log "$out/self.log" \
  | tee "$out/self.txt"

echo "== against stockfish (UCI_Elo 2000): $games games at $tc"
node /tmp/match/match.mjs --a "$program" --aproto xboard --aname tarvik \
  --b "$stockfish" --bname sf2000 --bopt UCI_LimitStrength=true --bopt UCI_Elo=2000 --ponder 1 \
  --games "$games" --conc "$conc" --tc "$tc" "${epd[@]}" --pgn "$out/stockfish.pgn" --log "$out/stockfish.log" \
  | tee "$out/stockfish.txt"
