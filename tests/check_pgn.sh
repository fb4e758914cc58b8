#!/usr/bin/env bash
# Checks the PGN the program writes with an outside PGN checker (pgn-extract): a game played at
# the console in manual mode and saved, the same game finished with `result` into the numbered
# game file, and a game loaded from a PGN file and saved again. A game still going on is saved
# with the result "*"; should the checker note a missing result, that is reported, anything else
# fails.
# Not part of `make test`.
#
#   tests/check_pgn.sh [PROGRAM [GAMES.PGN]]   PROGRAM defaults to build/release/tarvikchess
#
# With GAMES.PGN (for instance the games of a match), every game in it is also loaded into the
# program and saved again, and each saved file is checked the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
checker=${PGN_EXTRACT:-$(command -v pgn-extract || echo /usr/games/pgn-extract)}
[ -x "$checker" ] || { echo "pgn-extract not found (apt-get install -y pgn-extract)"; exit 2; }
program=${1:-}
if [ -z "$program" ]; then
  make release >/dev/null
  program=$root/build/release/tarvikchess
fi
program=$(realpath "$program")
games=${2:+$(realpath "$2")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > loaded.pgn <<'PGN'
[Event "Check"]
[Site "Here"]
[Date "2001.02.03"]
[Round "1"]
[White "A"]
[Black "B"]
[Result "1-0"]
[SetUp "1"]
[FEN "r3k2r/pppq1ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 0 8"]

{Before the moves} 8. O-O-O O-O 9. h3 {a comment} Bxf3 $1 (9... Bh5 10. g4) 10. gxf3 Nd4
11. Rdg1 Kh8 12. Bxf6 gxf6 13. Qh6 Rg8 14. Qxf6+ Rg7 15. Rxg7 Qe7 16. Rg8+ Kxg8 17. Qxe7 1-0
PGN

# A game typed at the console (moves in several notations), then a loaded game saved again.
moves="e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7 c4 c6 cxb5 axb5
Nc3 Bb7 Bg5 b4 Nb1 h6 Bh4 c5 dxe5 Nxe4 Bxe7 Qxe7 exd6 Qf6 Nbd2 Nxd6 Nc4 Nxc4 Bxc4 Nb6 Ne5 Rae8
Bxf7+ Rxf7 Nxf7 Rxe1+ Qxe1 Kxf7 Qe3 Qg5 Qxg5 hxg5 b3 Ke6 a3 Kd6 axb4 cxb4 Ra5 Nd5 f3 Bc8 Kf2 Bf5
Ra7 g6 Ra6+ Kc5 Ke1 Nf4 g3 Nxh3 Kd2 Kb5 Rd6 Kc5 Ra6 Nf2 g4 Bd3 Re6"
{
  echo "force"
  echo "name Tester"
  for m in $moves; do echo "$m"; done
  echo "pgnsave played.pgn"
  echo "result 1-0 {White wins}"
  echo "new"
  echo "force"
  echo "pgnload loaded.pgn"
  echo "pgnsave saved.pgn"
  echo "quit"
} | TARVIKCHESS_PKGDATADIR=$root/data timeout 60 "$program" -q -m > session.txt 2>&1 || true

status=0
for file in played.pgn game.000 saved.pgn; do
  if [ ! -s "$file" ]; then
    echo "FAIL $file: not written"; status=1; continue
  fi
  "$checker" -s -r -l "$file.log" "$file" >/dev/null 2>&1 || true
  # The checker's log names the game after each note; only the notes themselves count.
  notes=$(grep -v -e '^ - ' -e '^[A-Za-z?]* - [A-Za-z?]* ' "$file.log" || true)
  if [ -z "$notes" ]; then
    echo "ok   $file: accepted by pgn-extract"
  elif [ "$notes" = "Missing result." ]; then
    echo "ok   $file: accepted by pgn-extract, with its note on the empty result"
  else
    echo "FAIL $file:"; cat "$file.log"; status=1
  fi
done
# Every game of GAMES.PGN loaded and saved again by the program.
if [ -n "$games" ]; then
  mkdir many && (cd many && awk '/^\[Event /{n++} {print > sprintf("in%04d.pgn", n)}' "$games")
  checked=0; failed=0
  for in in many/in*.pgn; do
    out=${in/in/out}
    printf 'new\nforce\npgnload %s\npgnsave %s\nquit\n' "$in" "$out" |
      TARVIKCHESS_PKGDATADIR=$root/data timeout 60 "$program" -q -m >/dev/null 2>&1 || true
    checked=$((checked + 1))
    if [ ! -s "$out" ]; then echo "FAIL $in: not saved"; failed=$((failed + 1)); continue; fi
    "$checker" -s -r -l "$out.log" "$out" >/dev/null 2>&1 || true
    notes=$(grep -v -e '^ - ' -e '^[A-Za-z?0-9-]* - [A-Za-z?0-9-]* ' -e '^Missing result.$' "$out.log" || true)
    if [ -n "$notes" ]; then echo "FAIL $in:"; cat "$out.log"; failed=$((failed + 1)); fi
  done
  echo "$((checked - failed)) of $checked games loaded, saved and accepted by pgn-extract"
  [ "$failed" -eq 0 ] || status=1
fi
# The console game must hold all its moves, the loaded one its FEN start and comments.
grep -q '43. Re6' played.pgn || { echo "FAIL played.pgn lacks its last move"; status=1; }
grep -q '43. Re6 {White wins} 1-0' game.000 || { echo "FAIL game.000 lacks its result"; status=1; }
grep -q '\[FEN "r3k2r' saved.pgn || { echo "FAIL saved.pgn lacks its FEN tag"; status=1; }
grep -q '{a comment}' saved.pgn || { echo "FAIL saved.pgn lacks its comment"; status=1; }
exit $status
