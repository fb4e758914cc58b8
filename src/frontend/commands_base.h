#pragma once
// Inside the command interpreter: the typed line's words, the helpers the handlers share, and the
// handlers the command table calls, each in the file of its concern (commands_*.cpp).
#include <cstddef>

#include "frontend/commands.h"

namespace frontend {

// Views into inputstr: the line from its first, second and third word on.
extern const char* cmd_line;
extern const char* cmd_args;
extern const char* cmd_args2;

// Reading the typed line.
bool IsSpace(char c);
const char* SkipBlanks(const char* p);
const char* SkipWord(const char* p);
int IntValue(const char* text);
bool ReadInt(const char*& text, int& value);
bool ReadFloat(const char*& text, float& value);
double Now();

// Sending to the adapter: the text, the typed line as it is, the text with the clocks before it,
// and text whose whole reply the console prompt waits for.
void Send(const char* text);
void Forward();
void SendWithClocks(const char* text);
void SendForReply(const char* text);
// The settings the adapter forgets at "new", as lines to send after it.
void FormatSettingsAfterNew(char* text, std::size_t size);

// The game: moves made, taking one back, a finished game, set-up positions.
int MovesMadeBy(int side);
void ShowBoardUnlessXboard();
void TakeBackLastMove();
bool RefusedAsGameOver();
void RememberSetUpPosition(int halfmove_clock = 0);
void AfterSetUp();
void SendShownPosition(const char* variant);

// Moves (commands_moves.cpp).
int WordCount(const char* text);
const char* AfterMoveNumber(const char* text);
void UserMove(const char* text, bool prefixed);
void CmdUndo();
void CmdRemove();
void CmdUsermove();

// Games and analysis (commands_game.cpp).
void CmdQuestion();
void CmdStatus();
void CmdHint();
void CmdAnalyze();
void CmdExit();
void CmdQuit();
void CmdForce();
void CmdManual();
void CmdGo();
void CmdWhite();
void CmdBlack();
void CmdNew();
void CmdRating();
void CmdName();
void CmdResult();

// Set-up positions (commands_position.cpp).
void CmdSetboard();
void CmdVariant();
void CmdSwitch();
void CmdEdit();

// Time and depth (commands_time.cpp).
void CmdDepth();
void CmdSt();
void CmdLevel();
void CmdTime();
void CmdOtim();

// Files (commands_files.cpp).
void CmdEpdload();
void CmdEpdsave();
void CmdPgnload();
void CmdPgnreplay();
void CmdFirst();
void CmdNext();
void CmdPrevious();
void CmdLast();
void CmdPgnsave();
void CmdAnnotate();
void CmdSolve();

// The opening book (commands_books.cpp).
void CmdBk();
void CmdBook();

// Engine and protocol settings (commands_settings.cpp).
void CmdEasy();
void CmdHard();
void CmdPost();
void CmdNopost();
void CmdHash();
void CmdNull();
void CmdXboard();
void CmdMemory();
void CmdPing();
void CmdCores();
void CmdLines();
void CmdClassic();
void CmdElo();

// What the console shows (commands_display.cpp).
void CmdHelp();
void CmdUsage();
void CmdVersion();
void CmdShow();
void CmdList();
void CmdGraphic();
void CmdNographic();

}  // namespace frontend
