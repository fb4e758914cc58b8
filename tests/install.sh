#!/usr/bin/env bash
# Installs the program as users and packagers do, all from the one Release tree: to two prefixes in
# turn, to a staging root, and to a prefix that is then moved. Each installed program, started from
# an empty directory, must answer e4 from its book; uninstall must take away exactly what install
# put. The tree is set back to its own prefix at the end. Run by `make test-install` and by CI.
#
#   tests/install.sh [BUILD]      BUILD is the Makefile's build directory, build by default
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
release=$root/$build/release
work=$(mktemp -d)
original=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$release/CMakeCache.txt")
failures=0

restore() {
  cmake -S "$root" -B "$release" -DCMAKE_INSTALL_PREFIX="$original" >/dev/null
  cmake --build "$release" --target tarvikchess -j "${JOBS:-4}" >/dev/null
  rm -rf "$work"
}
trap restore EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

make_in_root() { make -C "$root" --no-print-directory -s BUILD="$build" JOBS="${JOBS:-4}" "$@" >/dev/null; }

# Plays e4 against PROGRAM at the console, from an empty directory, with thinking shown and a
# shallow search; sets reply, thinking (1 when search lines came first) and errors (its stderr).
play_e4() {
  local program=$1 dir line thinking_line='^depth [0-9]+  score '
  dir=$(mktemp -d "$work/run.XXXXXX")
  reply="" thinking=0
  coproc GAME { cd "$dir" && exec timeout 60 "$program" -q 2>"$dir.err"; }
  printf 'post\nsd 3\ne4\n' >&"${GAME[1]}"
  while IFS= read -r -t 60 line <&"${GAME[0]}"; do
    [[ $line =~ $thinking_line ]] && thinking=1
    if [[ $line == "My move is : "* ]]; then reply=${line#My move is : }; break; fi
  done
  printf 'quit\n' >&"${GAME[1]}" 2>/dev/null || true
  wait "$GAME_PID" || true
  errors=$(cat "$dir.err")
}

# A book reply comes at once, with no search lines and no complaint at start-up.
book_answers_e4() {
  local label=$1
  play_e4 "$2"
  if [ -z "$reply" ]; then
    fail "$label: no reply to e4"
  elif [ "$thinking" -ne 0 ]; then
    fail "$label: the reply $reply to e4 came from a search, not from the book"
  elif [ -n "$errors" ]; then
    fail "$label: start-up complained: $errors"
  else
    echo "ok: $label answers e4 with $reply from the book"
  fi
}

# Only the files EXPECTED may be left under DIR: no program or data file survives uninstall.
only_left() {
  local label=$1 dir=$2 expected=$3 left
  left=$(cd "$dir" && find . -type f | sort | tr '\n' ' ')
  if [ "$left" != "$expected" ]; then fail "$label: after uninstall left '$left', expected '$expected'"; fi
}

# Two prefixes in turn from the same tree: each program reads its own data directory.
for name in first second; do
  prefix=$work/$name
  make_in_root install PREFIX="$prefix"
  grep -qaF "$prefix/share/tarvikchess" "$prefix/bin/tarvikchess" \
    || fail "$name prefix: the program does not name $prefix/share/tarvikchess"
  book_answers_e4 "$name prefix" "$prefix/bin/tarvikchess"
done
[ -f "$work/first/share/man/man6/tarvikchess.6" ] || fail "first prefix: no man page"
# xboard's engine-list entry starts the installed program in xboard mode.
entry=$work/first/share/games/plugins/xboard/tarvikchess.eng
[ "$(sed -n 2p "$entry" 2>/dev/null)" = "$work/first/bin/tarvikchess --xboard" ] \
  || fail "first prefix: the xboard engine-list entry does not start $work/first/bin/tarvikchess"

# Uninstall keeps what the user put beside the installed files, and the other install.
echo "my games" > "$work/first/share/tarvikchess/mine.pgn"
make_in_root uninstall PREFIX="$work/first"
only_left "first prefix" "$work/first" "./share/tarvikchess/mine.pgn "
[ -x "$work/second/bin/tarvikchess" ] || fail "uninstalling the first prefix touched the second"
make_in_root uninstall PREFIX="$work/second"
only_left "second prefix" "$work/second" ""
[ ! -e "$work/second/share/tarvikchess" ] || fail "second prefix: the emptied data directory stays"
if make_in_root uninstall PREFIX="$work/second" 2>/dev/null; then fail "a second uninstall reports success"; fi

# A staged install: files under the staging root, the program reading /usr/share/tarvikchess (it
# finds the staged data beside itself while that directory is not installed).
stage=$work/stage
make_in_root install PREFIX=/usr DESTDIR="$stage"
for file in bin/tarvikchess share/tarvikchess/tarvikchess.ini share/tarvikchess/book.bin \
            share/tarvikchess/book_small.bin share/man/man6/tarvikchess.6 \
            share/games/plugins/xboard/tarvikchess.eng; do
  [ -f "$stage/usr/$file" ] || fail "staged install: no $file under $stage/usr"
done
grep -qaF /usr/share/tarvikchess "$stage/usr/bin/tarvikchess" \
  || fail "staged install: the program does not name /usr/share/tarvikchess"
book_answers_e4 "staged install" "$stage/usr/bin/tarvikchess"
make_in_root uninstall PREFIX=/usr DESTDIR="$stage"
only_left "staged install" "$stage" ""

# A moved install finds its data beside itself; with that gone too, one line says where it looked.
make_in_root install PREFIX="$work/old"
mv "$work/old" "$work/moved"
make_in_root uninstall PREFIX="$work/old"  # drops the record of the old place
book_answers_e4 "moved install" "$work/moved/bin/tarvikchess"
rm -rf "$work/moved/share/tarvikchess"
play_e4 "$work/moved/bin/tarvikchess"
[ "$thinking" = 1 ] || fail "moved install without data: the reply to e4 did not come from a search"
notice="No tarvikchess.ini, book.bin or book_small.bin in the current directory, $work/old/share/tarvikchess or $work/moved/share/tarvikchess: "
[ "$(grep -cF "$notice" <<<"$errors")" = 1 ] \
  || fail "moved install without data: expected one notice naming both places, got: $errors"

if [ "$failures" -ne 0 ]; then
  echo "$failures install check(s) failed" >&2
  exit 1
fi
echo "install checks passed"
