#!/bin/sh
# Rebuilds the default opening books of data/ with the program's own book maker:
#   data/book.bin        the adapter's book, from every ply of every game;
#   data/book_small.bin  the engine's own book, from the first SMALL_PLIES plies of each game.
# Usage: tools/make_books.sh [PROGRAM [GAMES.PGN]]
#   PROGRAM defaults to build/release/tarvikchess, GAMES.PGN to tests/data/games.pgn (the games
#   the shipped books were made from).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/release/tarvikchess}")
games=$(realpath "${2:-$root/tests/data/games.pgn}")
small_plies=${SMALL_PLIES:-12}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The program reads tarvikchess.ini from the current directory first: no book is opened at
# start-up, since the book is what is being made.
sed 's/^Book *=.*/Book = false/' "$root/data/tarvikchess.ini" > tarvikchess.ini

# Runs "--addbook" on a PGN file. Standard input stays open (a FIFO this shell holds) so that the
# program ends through the book maker's own quit and not at the end of its input.
make_book() {
  mkfifo input
  exec 3<>input
  started=$(date +%s.%N)
  TARVIKCHESS_PKGDATADIR="$root/data" "$program" --addbook "$1" <&3 > make.log 2>&1 || {
    cat make.log >&2
    exit 1
  }
  finished=$(date +%s.%N)
  exec 3>&-
  rm -f input
  grep -q 'all done!' make.log || { cat make.log >&2; exit 1; }
  # "N games." "read entries." "kept entries." and the time taken, program start included.
  awk -v t0="$started" -v t1="$finished" '
    /games?\.$/ { games = $1 }
    /entries\.$/ { kept = $1; if (!read) read = $1 }
    END { s = t1 - t0; printf "  %d games, %d entries counted, %d kept; %.2f s, %.0f games/s\n", games, read, kept, s, games / s }
  ' make.log
}

# The first N plies of every game, its tags and result kept.
trim_games() {
  awk -v plies="$2" '
    /^\[/ { if (open) { print line; open = 0; line = "" } ; print; count = 0; next }
    /^[ \t]*$/ { if (open) { print line; open = 0; line = "" } ; print; next }
    {
      for (i = 1; i <= NF; i++) {
        word = $i
        if (word ~ /^(1-0|0-1|1\/2-1\/2|\*)$/) { line = line " " word; continue }
        if (word ~ /^[0-9]+\.+$/) { if (count < plies) line = line " " word; continue }
        if (count < plies) { line = line " " word; count++ }
      }
      open = 1
    }
    END { if (open) print line }
  ' "$1" | sed 's/^ //'
}

echo "book.bin from $games:"
make_book "$games"
cp book.bin "$root/data/book.bin"

trim_games "$games" "$small_plies" > small.pgn
echo "book_small.bin from the first $small_plies plies of each game:"
make_book "$work/small.pgn"
cp book.bin "$root/data/book_small.bin"

ls -l "$root/data/book.bin" "$root/data/book_small.bin"
