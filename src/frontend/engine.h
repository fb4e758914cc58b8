#pragma once
// The front end's channel to the adapter (which the front end calls "the engine"): the polling
// main loop's steps, line sending, and the byte pass-through of --uci mode.
#include <cstddef>

#include "frontend/flags.h"

namespace frontend {

// Pipe descriptor pairs: [0] read end, [1] write end. Created at start-up.
extern int to_adapter[2];
extern int from_adapter[2];
extern int to_engine[2];
extern int from_engine[2];

// What passes between the user's line and the adapter, and when the prompt shows.
struct Channel {
  // The user line being interpreted, and what the current command wants sent to the adapter
  // (lines joined by newlines, no final newline; empty: nothing to send).
  char inputstr[BUF_SIZE] = "";
  char command_for_adapter[BUF_SIZE] = "";
  // Per-command flags, cleared by parse_input at the start of each command.
  int expect_reply = 0;       // the adapter will answer: no prompt after the command
  int user_move_entered = 0;  // the command was a move the user entered
  int refresh_prompt = 0;     // the command left the position shown (an analysis restarts)
  int auto_go = 0;            // feed "go" back after the next user move
  int show_prompt = 1;
};

Channel& channel();

// The command interpreter's part in the loop, which it installs before the loop runs: the typed
// line in inputstr to interpret, and the adapter's move (its SAN) just made on the board.
struct InterpreterHooks {
  void (*interpret_line)() = nullptr;
  void (*engine_moved)(const char* san) = nullptr;
};
void SetInterpreterHooks(const InterpreterHooks& hooks);

// Appends a newline to `line` (the buffer needs two bytes of room) and writes it to the adapter.
int SendToEngine(char* line);
// Sends `text` (one or more lines without the final newline) through a buffer of its own.
void SendTextToEngine(const char* text);

// The line to send after a command whose reply the adapter prints ("bk", "hint"): the prompt
// is then held until that reply is complete, and shown once after it.
const char* AskForPromptAfterReply();

void PollUserInput();
int PollAdapterOutput();
// Moves the first complete line (with its newline) from `buffer` to `line`; 0 when there is none.
int TakeLine(char* buffer, char* line);

// The normal-mode main loop's steps, in the order the loop runs them.
void PrintPrompt();
void NextUserCommand();
void PrintThinkingIfDue();
void NextAdapterReply();
// Ends the program (the adapter told to quit) once nobody reads its output: an interface that
// closed it can ask for nothing more, and a running search would otherwise go on.
void QuitWhenOutputClosed();
// Under an interface, passes on the adapter's replies to every line sent before "quit".
void DeliverRepliesBeforeQuit();

// Sends an EPD position to the adapter, waits for its move, makes it, and copies its SAN to
// `solution` (at least 8 bytes; empty when no move came). False when the user stopped the run
// (quit, or the end of input).
bool SolvePosition(char* solution, const char* epd);

// Waits up to `seconds` for the adapter's next complete line (with its newline); false when none
// comes or the adapter's output has closed. For commands that talk to the adapter themselves.
bool TakeAdapterLineWithin(double seconds, char* line);

// Takes a line the user has typed that is `word` alone out of the pending input (what else is
// pending stays); false when there is none. For a long command that can be stopped.
bool TakeTypedWord(const char* word);

// Empties both pending buffers and forgets an earlier end of input (a session on new descriptors).
void ResetChannel();

// Waits for one byte typed by the user (pending input first); -1 at the end of input.
int WaitForUserKey();

// --uci mode: bytes between the user and the engine thread.
void ForwardUserInputToEngine();
// The engine's bytes to standard output; 0, or the errno of a write that failed (-1 when not
// known), after which the engine's input is closed.
int ForwardEngineOutputToUser();

// True from "Thinking..." until the adapter's move (or the game's end) arrives; a command that
// takes the move away (force, new, undo, a set-up position) forgets it.
bool AwaitingMove();
void ForgetAwaitedMove();

// Whether a line the adapter writes after the game loop (after "quit") is kept from the person at
// the console: the answer to one of the console's own pings, a thinking line, a move cut short.
bool HiddenAtConsole(const char* line);

// True once standard input has reached its end in --uci mode (the engine's input is then closed).
bool PassThroughUserClosed();

}  // namespace frontend
