#pragma once
// Shared set-up for the evaluation tests: the engine's start-up tables, the evaluation's
// preparation with the current options, boards from FEN and their colour-mirrored twins.
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/eval.h"
#include "engine/fen.h"
#include "engine/key.h"
#include "engine/make_move.h"
#include "engine/material.h"
#include "engine/movegen.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/pst.h"
#include "core_fixture.h"  // board_of

namespace engine_test {

// The evaluation's preparation from the options as they stand now.
inline void prepare_evaluation() {
  engine::pawn_setup();
  engine::pawn_table_create();
  engine::material_setup();
  engine::material_table_create();
  engine::pst_build();
  engine::evaluation_setup();
}

// Prepares with every option at its default.
inline void prepare_defaults() {
  engine::options_reset();
  prepare_evaluation();
}

// The board flipped top to bottom with the colours of all men, the side to move, the castling
// rights and the en-passant square exchanged.
inline std::string mirror_fen(const std::string& fen) {
  std::string fields[4];
  std::string rest;
  size_t pos = 0;
  for (int i = 0; i < 4; i++) {
    size_t space = fen.find(' ', pos);
    fields[i] = fen.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
    pos = space == std::string::npos ? fen.size() : space + 1;
  }
  rest = pos < fen.size() ? fen.substr(pos) : "0 1";

  std::string ranks[8];
  int r = 0;
  for (char c : fields[0]) {
    if (c == '/') {
      r++;
    } else {
      ranks[r] += std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    }
  }
  std::string placement;
  for (int i = 7; i >= 0; i--) {
    placement += ranks[i];
    if (i > 0) placement += '/';
  }
  std::string side = fields[1] == "w" ? "b" : "w";
  std::string castle;
  for (char c : std::string("KQkq")) {
    char source = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
    if (fields[2].find(source) != std::string::npos) castle += c;
  }
  std::string ep = fields[3];
  if (ep != "-") ep[1] = char('1' + ('8' - ep[1]));
  return placement + " " + side + " " + (castle.empty() ? std::string("-") : castle) + " " + ep +
         " " + rest;
}

inline std::string fen_of(const engine::Board& board) {
  char buf[128];
  engine::fen_from_board(&board, buf, sizeof buf);
  return buf;
}

// The positions of random legal games from the seeds in turn, captures preferred two times in three
// so that the material thins out; a game ends at mate, stalemate or a long run without a capture.
inline std::vector<std::string> playout_fens(const std::vector<std::string>& seeds, int games, int plies,
                                             unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> fens;
  for (int game = 0; game < games; game++) {
    engine::Board board = board_of(seeds[game % seeds.size()]);
    for (int ply = 0; ply < plies; ply++) {
      fens.push_back(fen_of(board));
      engine::MoveList moves;
      engine::generate_legal_moves(&moves, &board);
      if (moves.size == 0 || board.halfmove_clock > 60) break;
      std::vector<engine::Move> captures;
      for (int i = 0; i < moves.size; i++) {
        if (engine::is_capture(moves.move[i], &board)) captures.push_back(moves.move[i]);
      }
      engine::Move m = (!captures.empty() && random() % 3 != 0) ? captures[random() % captures.size()]
                                                                 : moves.move[random() % moves.size];
      engine::UndoInfo undo;
      engine::make_move(&board, m, &undo);
    }
  }
  return fens;
}

}  // namespace engine_test
