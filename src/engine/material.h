#pragma once
// Material table: what the evaluation derives from the numbers of men alone (balance with the
// bishop pair, game phase, drawish scale factors, recognised small endgames, term switches),
// cached in 256 entries keyed by the board's material key.
#include <cstdint>

#include "engine/cache.h"

namespace engine {

struct Board;

// Recognised endgames: the men before the second K are White's.
enum EndgameCode : uint8_t {
  EgNone = 0,
  EgKK = 1, EgKBK, EgKKB, EgKNK, EgKKN, EgKPK, EgKKP,
  EgKQKQ, EgKQKP, EgKPKQ, EgKRKR, EgKRKP, EgKPKR, EgKBKB, EgKBKP, EgKPKB,
  EgKBPK, EgKKBP, EgKNKN, EgKNKP, EgKPKN, EgKNPK, EgKKNP,
  EgKRPKR, EgKRKRP, EgKBPKB, EgKBKBP,
};

// MaterialInfo::flags
constexpr uint8_t DrawCheck = 1;
constexpr uint8_t OppositeBishopsCandidate = 2;
// MaterialInfo::colour_flags
constexpr uint8_t LonePawnRule0 = 1;   // wrong-bishop rook pawn
constexpr uint8_t LonePawnRule1 = 2;   // king in front of the pawn
constexpr uint8_t KnightPawnRule = 4;
constexpr uint8_t KingDanger = 8;      // the opponent has a queen and another piece

struct MaterialInfo {
  uint32_t lock;
  uint8_t endgame_code;
  uint8_t flags;
  uint8_t colour_flags[2];
  uint8_t mul[2];      // sixteenths applied when that colour is ahead
  int16_t phase;       // 0 all pieces .. 256 none
  int16_t opening;     // White's view, weighted by "Material"
  int16_t endgame;
};

using MaterialStats = CacheStats;

// Reads the "Material" weight and marks the table unallocated.
void material_setup();
// Allocates the 256 entries of the calling thread's cache (each search thread has its own) and
// wipes them; release gives them back.
void material_table_create();
void material_table_release();
// Zeroes the entries and the counters.
void material_table_wipe();
// Copies the entry of the board's material key into `info`, computing it first on a miss.
void material_probe(MaterialInfo* info, const Board* board);
// Computes the entry for `board` without the table.
void material_compute(MaterialInfo* info, const Board* board);
const MaterialStats& material_stats();

}  // namespace engine
