#pragma once
// Endgame draw rules: the scale factors that pull drawish small endings towards zero, and the
// certain draws that the search scores without searching. The rules see the position in a frame
// where the side with the pawn plays upwards as White with its pawn on files a..d.

namespace engine {

struct Board;
struct MaterialInfo;
struct PawnInfo;

// Lowers mul[White] and mul[Black] (sixteenths) from the material entry's factors.
void draw_scale_adjust(const Board* board, const MaterialInfo* material, const PawnInfo* pawns, int mul[2]);

// A position of at most four men that is a certain draw.
bool recognised_draw(const Board* board);

// King and pawn against king in the frame: pawn P and kings K (with the pawn) and k.
bool kpk_is_drawn(int P, int K, int k, bool pawn_side_to_move);

}  // namespace engine
