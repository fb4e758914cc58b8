// The slider tables, filled once at start-up by walking each line for every subset of blockers.
// The multipliers were found by a random search: each maps the blocker subsets of its square to
// distinct indices, or to one index only where the attack sets agree.
#include "engine/sliders.h"

#include <array>

namespace engine {

namespace sliders {

namespace {

// Entry s serves square s, numbered rank * 8 + file. Each multiplier fits only the mask and shift
// that fill() derives for its square, so a change to the numbering or to what walk() leaves out of
// the mask calls for new multipliers.
constexpr uint64_t BishopMultipliers[64] = {
    0x0020428400408200ULL, 0x2008010104210004ULL, 0x02D0009200480190ULL, 0x0018158B00010100ULL,
    0x02C4042132048008ULL, 0x020082202000C221ULL, 0x4000421050080009ULL, 0x0210140202022020ULL,
    0x00C0101410042248ULL, 0x0405204800D48080ULL, 0x3800C89200420002ULL, 0x180844124A020440ULL,
    0x04403410A8002221ULL, 0x4040209004200400ULL, 0x084004020202A204ULL, 0x3010002104022000ULL,
    0x00200240A9110900ULL, 0x2302800404080210ULL, 0x0204188800240010ULL, 0x8048000C01401200ULL,
    0x120C001A11040900ULL, 0x0000401200500440ULL, 0x00004040840420A0ULL, 0x0020930822880804ULL,
    0x4044401090900161ULL, 0x0034100015210804ULL, 0x8004100009010120ULL, 0x48C8080000820500ULL,
    0x0080848004002000ULL, 0x0801004012005044ULL, 0x000080902C040400ULL, 0x0004009005004100ULL,
    0x0B103010048A0200ULL, 0x8004100203181A00ULL, 0x0800140200100080ULL, 0x8401010800910040ULL,
    0x0840010011290040ULL, 0x40100214202E1000ULL, 0x0842040040010840ULL, 0x0028010040010860ULL,
    0x00080202A2051000ULL, 0x4200841008084204ULL, 0x0021120110000D02ULL, 0x48C1004208000084ULL,
    0x0010088100414400ULL, 0x0021101000420580ULL, 0x0010040558401410ULL, 0x200C0C82A1050205ULL,
    0x0011108820088000ULL, 0x0001011910120402ULL, 0x1580008608091248ULL, 0x8010018020880C02ULL,
    0x20A1101032088480ULL, 0x0080100408082800ULL, 0x28100401140401C0ULL, 0x8002102200930012ULL,
    0x4001040082080200ULL, 0x082200A498081808ULL, 0x000508610080D003ULL, 0x0052020044842402ULL,
    0x4800A00140C84840ULL, 0x5000000848080820ULL, 0x0101086004240040ULL, 0x0028280808005014ULL,
};
// Used the same way as the bishop's, but a rook mask has 10 to 12 squares against the bishop's 5
// to 9, so these must spread up to 4096 subsets.
constexpr uint64_t RookMultipliers[64] = {
    0x008000908064C000ULL, 0x0040200040001000ULL, 0x0180100080A0010AULL, 0x8880041000800800ULL,
    0x1200100201200804ULL, 0x0200020004011008ULL, 0x2180010000800600ULL, 0x0200005088210204ULL,
    0x0400800040008021ULL, 0x0400400020005000ULL, 0x8240801000200080ULL, 0x8611001004200900ULL,
    0x008180800C001800ULL, 0x0100800200800400ULL, 0x0A02000102000408ULL, 0x8020802300104280ULL,
    0x0080004000402000ULL, 0xE010104000402000ULL, 0x0800808010002000ULL, 0xA280210008100100ULL,
    0x0001818014000800ULL, 0xA002010100080400ULL, 0x0080240001020870ULL, 0x0001020004048845ULL,
    0x0081826280004004ULL, 0x2020810900284000ULL, 0x0200100080802000ULL, 0x0200080080100080ULL,
    0x8083080100100500ULL, 0x4406000901000400ULL, 0x0005020080800100ULL, 0x0090204200008114ULL,
    0x0010400094800420ULL, 0x0900804000802002ULL, 0x0201001841002000ULL, 0x4100080080801000ULL,
    0x4540040080800800ULL, 0x0002001004040020ULL, 0x0281195814001002ULL, 0x1240800040800100ULL,
    0x0880042000524004ULL, 0x02C080410206002CULL, 0x0801200241050010ULL, 0x8400080010008080ULL,
    0x0008000500090010ULL, 0x0082009084020008ULL, 0x4012000108020004ULL, 0x9000104D08860004ULL,
    0x2004204114800100ULL, 0x0148802112400300ULL, 0x0202842000100880ULL, 0x001B080080900080ULL,
    0x001A002008100600ULL, 0x0004008004020080ULL, 0x5181000600040300ULL, 0x0000044401128A00ULL,
    0x8044110480002441ULL, 0x2008110084402202ULL, 0x90806005090010C1ULL, 0x000420310A004A42ULL,
    0x0023001004020801ULL, 0x0882001008040102ULL, 0x000230088118020CULL, 0x0000019025040042ULL,
};

// Parity matters: walk() starts at 0 or 1 and steps by two, so even entries must stay the rook's
// lines and odd ones the bishop's.
constexpr int LineFile[8] = {0, 1, 1, 1, 0, -1, -1, -1};  // N NE E SE S SW W NW
constexpr int LineRank[8] = {1, 1, 0, -1, -1, -1, 0, 1};

// The squares reached from s along the rook's (or the bishop's) lines, each line ending at the
// first occupied square; with `inner_only`, the squares before each line's last one instead.
uint64_t walk(int s, uint64_t occupied, bool rook, bool inner_only) {
  uint64_t set = 0;
  for (int d = rook ? 0 : 1; d < 8; d += 2) {
    int f = s % 8 + LineFile[d], r = s / 8 + LineRank[d];
    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += LineFile[d], r += LineRank[d]) {
      // The end is judged along the line walked, not by the board's rim: a rook on square 0 keeps
      // squares 1 to 6 and 8 to 48 but drops 7 and 56. A man on a line's last square cannot
      // shorten it, so leaving it out halves the subsets without losing anything.
      const bool last = f + LineFile[d] < 0 || f + LineFile[d] > 7 || r + LineRank[d] < 0 || r + LineRank[d] > 7;
      if (inner_only && last) break;
      // Added before the blocker test, so the blocker's own square counts as reached whatever its
      // colour.
      set |= uint64_t(1) << (r * 8 + f);
      if ((occupied >> (r * 8 + f)) & 1) break;
    }
  }
  return set;
}

// Each entry points into the attack arrays of the same object, so a copy would still refer to the
// original's. The array sizes are the sums over the squares of two to the mask's bit count; for
// the rook 4 * 4096 + 24 * 2048 + 36 * 1024 = 102400.
struct Tables {
  std::array<Entry, 64> bishop;
  std::array<Entry, 64> rook;
  std::array<uint64_t, 5248> bishop_attacks;
  std::array<uint64_t, 102400> rook_attacks;

  Tables() {
    fill(bishop, bishop_attacks.data(), BishopMultipliers, false);
    fill(rook, rook_attacks.data(), RookMultipliers, true);
  }

  static void fill(std::array<Entry, 64>& entries, uint64_t* next, const uint64_t* multipliers, bool rook) {
    for (int s = 0; s < 64; s++) {
      Entry& e = entries[s];
      e.mask = walk(s, 0, rook, true);
      e.multiplier = multipliers[s];
      // Keeps just the top bits of the product, as many as the mask has: 12 squares give a shift
      // of 52 and indices 0 to 4095.
      e.shift = 64 - __builtin_popcountll(e.mask);
      e.attacks = next;
      uint64_t subset = 0;
      do {  // every subset of the mask, by the carry-rippler step
        // Subsets sharing an index overwrite one another, which is harmless only while their
        // attack sets agree; nothing here checks that.
        next[(subset * e.multiplier) >> e.shift] = walk(s, subset, rook, false);
        // With mask 101 in binary the subsets run 000, 001, 100, 101 and back to 000, which ends
        // the loop; the empty subset is handled first, hence the do-while.
        subset = (subset - e.mask) & e.mask;
      } while (subset != 0);
      // Slices lie end to end, each exactly as long as its square's index range.
      next += uint64_t(1) << (64 - e.shift);
    }
  }
};

// Built during static initialisation, so initialisers in other source files must not count on it
// being filled.
const Tables tables;

}  // namespace

const Entry* const bishop_entries = tables.bishop.data();
const Entry* const rook_entries = tables.rook.data();

}  // namespace sliders

}  // namespace engine
