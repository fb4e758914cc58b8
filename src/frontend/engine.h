#pragma once
// The front end's channel to the adapter (which the front end calls "the engine"): the polling
// main loop's steps, line sending, and the byte pass-through of --uci mode.
#include <cstddef>

namespace frontend {

constexpr std::size_t BUF_SIZE = 4096;

// Pipe descriptor pairs: [0] read end, [1] write end. Created at start-up.
extern int to_adapter[2];
extern int from_adapter[2];
extern int to_engine[2];
extern int from_engine[2];

// Appends a newline to `line` (the buffer needs two bytes of room) and writes it to the adapter.
int SendToEngine(char* line);

void PollUserInput();
int PollAdapterOutput();
// Moves the first complete line (with its newline) from `buffer` to `line`; 0 when there is none.
int TakeLine(char* buffer, char* line);

// The normal-mode main loop's steps, in the order the loop runs them.
void PrintPrompt();
void NextUserCommand();
void PrintThinkingIfDue();
void NextAdapterReply();

// --uci mode: bytes between the user and the engine thread.
void ForwardUserInputToEngine();
void ForwardEngineOutputToUser();

}  // namespace frontend

namespace frontend {
// True once standard input has reached its end in --uci mode (the engine's input is then closed).
bool PassThroughUserClosed();
}  // namespace frontend
