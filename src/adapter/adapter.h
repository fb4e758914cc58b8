#pragma once
// The protocol adapter's entry: xboard-style command lines from the front end in, UCI to the
// engine out. It ends the process on "quit", at end of file from the front end, or on a fatal error.

namespace adapter {

// Thread entry. The descriptors are: the front end's command lines (read), the replies to the
// front end (write), the engine's output (read) and the engine's input (write). `signal_ready`
// is called once, after the INI file is read and the engine handshake is done.
[[noreturn]] void adapter_main(int frontend_in, int frontend_out, int engine_in, int engine_out,
                               void (*signal_ready)());

}  // namespace adapter
