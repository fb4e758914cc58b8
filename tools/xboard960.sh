#!/usr/bin/env bash
# Chess960 through a real interface: xboard (under Xvfb) plays the program in xboard mode against
# fairy-stockfish and against itself with -variant fischerandom, a new random start position each
# game. Reports the results, every illegal or refused move the log shows, and every window other
# than xboard's own that opened (an error dialog). Not part of `make test`.
#
#   tools/xboard960.sh [GAMES] [DISPLAY_NUMBER] [TC_MINUTES:SECONDS] [INCREMENT]
#                                              defaults: 4 118 0:30 1
#
# Needs the Debian packages xboard, xvfb, x11-utils and fairy-stockfish, and a Release build.
# fairy-stockfish reads castling as the king taking its rook, not O-O: xboard is told so with
# -secondFeatures oocastle=0. The program reads and writes O-O itself.
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-4}
display=${2:-118}
tc=${3:-0:30}
inc=${4:-1}
out=${XBOARD960_OUT:-/tmp/tarvik-xboard960}
fairy=${FAIRY:-$(command -v fairy-stockfish || echo /usr/games/fairy-stockfish)}
xboard=${XBOARD:-$(command -v xboard || echo /usr/games/xboard)}
program="env TARVIKCHESS_PKGDATADIR=$PWD/data $PWD/build/release/tarvikchess --xboard"
[ -x build/release/tarvikchess ] || { echo "no build/release/tarvikchess: make release first" >&2; exit 2; }
mkdir -p "$out"

Xvfb ":$display" -screen 0 1280x1024x24 >"$out/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 2
export DISPLAY=":$display"

# Window names seen while a match runs, every second.
watch_windows() {
  while kill -0 "$1" 2>/dev/null; do
    xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*"' | sort -u >>"$2.windows" || true
    sleep 1
  done
}

# match NAME SECOND_ENGINE [extra xboard arguments...]
match() {
  local name=$1 second=$2
  shift 2
  rm -f "$out/$name.pgn" "$out/$name.debug" "$out/$name.windows"
  "$xboard" -variant fischerandom -defaultFrcPosition -1 \
    -fcp "$program" -fd "$out" -scp "$second" -sd "$out" "$@" \
    -matchMode true -matchGames "$games" -tc "$tc" -inc "$inc" \
    -saveGameFile "$out/$name.pgn" -debugMode true -nameOfDebugFile "$out/$name.debug" \
    -popupExitMessage false -autoCallFlag true >"$out/$name.out" 2>&1 &
  local pid=$!
  watch_windows "$pid" "$out/$name" &
  wait "$pid" || echo "xboard ended with status $?"
  echo "== $name: $(grep -o 'final score.*' "$out/$name.out" || echo 'no final score')"
  grep -h '^\[Result\|^\[FEN' "$out/$name.pgn" | paste - - || true
  grep -ho '{[^}]*\(wins\|draw\|Draw\|adjudication\|resign\|mate\)[^}]*}' "$out/$name.pgn" | sort | uniq -c || true
  local castles
  castles=$(grep -c 'usermove O-O\|move O-O' "$out/$name.debug" || true)
  echo "castling moves passed: $castles"
  grep -n -i 'illegal\|<first.*error\|tellusererror' "$out/$name.debug" && echo "** faults above" || echo "no illegal move, no error from the program"
  # xboard's own windows: the board, its menus and its tool-tip shells.
  sort -u "$out/$name.windows" | grep -v -i -E '^"(xboard|xboard: .*|XBoard|Tarvik Chess.*|fairy-stockfish.*|.*vs\..*)"$' \
    | grep -v -E '"(board|menu|menuBar|popup|.*Shell.*|.*Menu.*|.*Popup.*)"' || true
}

match fairy "$fairy" -secondFeatures "oocastle=0"
match self "$program"
