// The front-end tests link only the front end's library; its start-up module names the other two
// components' entries, which these tests never call.
#include <cstdlib>

namespace adapter {
[[noreturn]] void adapter_main(int, int, int, int, void (*)()) { std::abort(); }
}  // namespace adapter

namespace engine {
[[noreturn]] void engine_thread_main(int, int) { std::abort(); }
void engine_set_exit_hook(void (*)(int)) { std::abort(); }
}  // namespace engine
