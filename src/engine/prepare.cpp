// The engine's start-up state and the one-time preparation before the first real command.
#include "engine/prepare.h"

#include <ctime>

#include "engine/board.h"
#include "engine/book.h"
#include "engine/eval.h"
#include "engine/eval_tuned.h"
#include "engine/material.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/pst.h"
#include "engine/tt.h"
#include "engine/util.h"

namespace engine {

namespace {

bool ready = false;

}  // namespace

void engine_init() {
  random_seed(static_cast<unsigned>(std::time(nullptr)));
  options_reset();
  chess960_rules = false;
  tt_release();  // a table of an earlier start in this process (tests) is given back
  tt_init();
  engine_book_reset();
  ready = false;
}

void engine_prepare() {
  ready = true;
  if (option_get_flag("OwnBook")) book_open(option_get("BookFile"));
  tt_allocate();
  engine_setup_evaluation();
}

void engine_setup_evaluation() {
  pawn_setup();
  pawn_table_create();
  material_setup();
  material_table_create();
  pst_build();
  evaluation_setup();
  tuned_evaluation_setup();
}

bool engine_ready() { return ready; }

}  // namespace engine
