// The game record: moves with the key before each, seeking through them, and the status rules.
#include "adapter/game.h"

#include "adapter/settings.h"

namespace adapter {

namespace {

// Keeps one game as a start position plus a move list, with a live board that stands `played`
// moves into that list. Adding, seeking and dropping moves change the board and then refresh the
// cached outcome, so the stored status matches the current position. `played` never exceeds
// `stored`; the moves between the two were stepped back over and can be replayed. Each key is
// saved before its move is applied, and the repetition test relies on that order.
constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

int piece_count(const AdapterBoard* board, uint8_t piece) { return board->kind_count[piece_index(piece)]; }

bool light_square(int cell) { return (cell_file(cell) + cell_rank(cell)) % 2 == 1; }

// No pawns, rooks or queens, and at most one minor piece, or one bishop each on the same colour.
bool material_is_insufficient(const AdapterBoard* board) {
  const uint8_t heavy[] = {BlackPawn, WhitePawn, BlackRook, WhiteRook, BlackQueen, WhiteQueen};
  for (uint8_t piece : heavy) {
    if (piece_count(board, piece) != 0) return false;
  }
  int knights = piece_count(board, BlackKnight) + piece_count(board, WhiteKnight);
  int white_bishops = piece_count(board, WhiteBishop);
  int black_bishops = piece_count(board, BlackBishop);
  if (knights + white_bishops + black_bishops < 2) return true;
  // With two or more minor pieces left, just the case of one bishop each can still be a draw; two
  // knights count as enough material.
  if (knights != 0 || white_bishops != 1 || black_bishops != 1) return false;
  int colour_of[3] = {0, 0, 0};
  for (int colour = 1; colour <= 2; colour++) {
    for (int i = 0; i < board->piece_list_len[colour]; i++) {
      int cell = board->piece_list[colour][i];
      // Queens were ruled out above, so this bit cannot come from one. The code is 1 for a light
      // square and 2 for a dark one; a1 sums to 0 and is dark.
      if (board->cells[cell] & BishopFlag) colour_of[colour] = light_square(cell) ? 1 : 2;
    }
  }
  return colour_of[White] == colour_of[Black];
}

void refresh_outcome(Game* game) { game->outcome = static_cast<uint8_t>(game_status_of(game)); }

}  // namespace

int game_status_of(const Game* game) {
  const AdapterBoard* board = &game->current;
  // Tested before the draws, so a mating move that also brings the halfmove clock to 100 still
  // counts as mate.
  if (!board_can_move(board)) {
    if (king_hit(board, Black) && board->to_move == Black) return GAME_MATE_BY_WHITE;
    if (king_hit(board, White) && board->to_move == White) return GAME_MATE_BY_BLACK;
    return GAME_STALEMATE;
  }
  if (material_is_insufficient(board)) return GAME_NO_MATERIAL;
  if (board->halfmove_clock >= 100) return GAME_FIFTY_MOVES;
  // Positions before the last capture or pawn move cannot recur, so the search stops there. With 8
  // moves played and a clock of 8 it looks at keys 4, 2 and 0; knights going out and back twice
  // match at 4 and 0, which with the current position makes three.
  int lowest = game->played - board->halfmove_clock;
  if (lowest < 0) lowest = 0;
  int repeats = 0;
  for (int index = game->played - 4; index >= lowest; index -= 2) {
    if (game->keys[index] == board->hash_key && ++repeats == 2) return GAME_THREEFOLD;
  }
  return GAME_ON;
}

void game_setup(Game* game, const char* fen) {
  if (!game_try_setup(game, fen)) board_from_fen(&game->initial_board, fen);  // fatal
}

bool game_try_setup(Game* game, const char* fen) {
  AdapterBoard start;
  // Parsing into a local board keeps a rejected FEN from touching the game.
  if (!board_parse_fen(&start, fen, nullptr)) return false;
  game->initial_board = start;
  game->current = start;
  game->stored = 0;
  game->played = 0;
  refresh_outcome(game);
  return true;
}

void game_reset(Game* game) { game_setup(game, StartFen); }

int game_outcome(const Game* game) { return game->outcome; }
int game_stored(const Game* game) { return game->stored; }
int game_played(const Game* game) { return game->played; }

Move game_move_at(const Game* game, int index) {
  // Checked against `stored`, so moves ahead of the current position can be read too.
  return index >= 0 && index < game->stored ? game->moves[index] : NoMove;
}

int game_to_move(const Game* game) { return game->current.to_move; }
int game_fullmoves(const Game* game) { return game->current.fullmoves_done; }

void game_add_move(Game* game, Move move) {
  if (game->played >= GameCapacity) adapter_fatal("game_add_move(): game overflow\n");
  game->moves[game->played] = move;
  game->keys[game->played] = game->current.hash_key;
  board_apply(&game->current, move);
  game->played++;
  game->stored = game->played;
  refresh_outcome(game);
}

void game_seek(Game* game, int ply) {
  if (ply < 0) ply = 0;
  if (ply > game->stored) ply = game->stored;
  // The board has no undo, so going back replays from the start. With 10 of 12 moves played,
  // seeking 7 replays seven moves, while seeking 12 applies just two more.
  if (ply < game->played) {
    game->current = game->initial_board;
    game->played = 0;
  }
  while (game->played < ply) {
    game->keys[game->played] = game->current.hash_key;
    board_apply(&game->current, game->moves[game->played]);
    game->played++;
  }
  refresh_outcome(game);
}

void game_drop_last(Game* game) {
  if (game->played == 0) return;
  game_seek(game, game->played - 1);
  // Cuts the moves ahead as well: with 10 of 12 played, both counts become 9.
  game->stored = game->played;
}

void game_board_at(const Game* game, AdapterBoard* out, int ply) {
  if (ply < 0) {
    *out = game->current;
    return;
  }
  if (ply > game->stored) ply = game->stored;
  int index = 0;
  // Works on the caller's copy and starts from the current board when it can, to replay fewer
  // moves.
  if (ply < game->played) {
    *out = game->initial_board;
  } else {
    *out = game->current;
    index = game->played;
  }
  for (; index < ply; index++) board_apply(out, game->moves[index]);
}

}  // namespace adapter
