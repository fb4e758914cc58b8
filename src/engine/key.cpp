// The position key table and the castling-combination keys built from it.
#include "engine/key.h"

namespace engine {

const uint64_t KeyRandom[781] = {
#include "common/key_random.inc"
};

uint64_t castle_keys[16];

void castle_keys_init() {
  for (int rights = 0; rights < 16; ++rights) {
    uint64_t key = 0;
    for (int bit = 0; bit < 4; ++bit) {
      if (rights & (1 << bit)) key ^= KeyRandom[KeyCastleBase + bit];
    }
    castle_keys[rights] = key;
  }
}

}  // namespace engine
