#pragma once
// The adapter's start-up, on top of every other adapter module: the INI file, the log, the engine
// channel and its handshake. adapter_main (adapter.h) runs it, then the xboard loop.

namespace adapter {

// True once the engine channel is open and the UCI handshake has begun.
bool engine_started();

// Reads the INI file, opens the log, opens the engine channel on the two descriptors, does the UCI
// handshake, forwards the engine section's options and sends "isready".
void parse_option(int engine_in, int engine_out);

// Resets the start-up state (no log, not started, not in a fatal error) and the settings.
void settings_reset();

}  // namespace adapter
