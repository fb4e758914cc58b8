#pragma once
// The adapter's base: the settings table, the log, the fatal path and the process end, and the
// small memory and text helpers every adapter module uses. It calls no other adapter module.
#include <cstddef>
#include <cstdio>
#include <string>

namespace adapter {

constexpr int LineSize = 4096;  // the line buffer every reader of a channel uses, and the log's

// --- Settings table (values held as text, looked up by name ignoring letter case) ---

// Gives every setting its default; `OptionFile` probes the current directory first.
void option_init();
// Replaces a known setting's value with a copy; false (no message) for an unknown name.
bool option_put(const char* name, const char* value);
// The setting's own spelling of `name`; null for an unknown name.
const char* option_name(const char* name);
// The value text; an unknown name is fatal.
const char* option_get(const char* name);
// "true"/"yes" in any letter case, or exactly "1".
bool option_flag(const char* name);
// Leading decimal digits (with sign); none give 0.
int option_int(const char* name);
double option_real(const char* name);

// TARVIKCHESS_PKGDATADIR when set, otherwise the built-in data directory.
std::string data_dir();

// Megabytes of the last "Hash" seen (INI file, engine "option" line, "memory" command).
int hash_size();
// Sets the hash size, held within the range the engine declared for its "Hash" option.
void set_hash_size(long megabytes);
// The size the engine says it made its table with (less than asked when memory is short, 0 for none).
void set_hash_size_used(int megabytes);
// The range of the engine's "Hash" option, from its "option" line; the size is kept within it.
void set_hash_limits(long least, long most);

// The `Chess960` setting as the INI file left it: the variant a new game starts in.
bool chess960_by_default();
// Takes the current `Chess960` setting as that default (once the INI file is read).
void keep_chess960_default();

// Resets the base: no log, not in a fatal error, no shutdown hook, hash size and settings afresh.
void base_reset();


// --- Log ("VESKAR ..." events, "> PEER line" and "< PEER line" for every line) ---

// The log's default name: the program's own file, which is never written through a link.
constexpr const char* DefaultLogFile = "adapter.log";

// Opens `path` for appending; false (and no log, errno set) when it cannot be opened, or when
// the default name is a symbolic or hard link (ELOOP). Each log line is written whole or not at
// all; a failed write ends the log with a line on standard error.
bool log_open(const char* path);
void log_close();
bool log_is_open();
void adapter_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- Process end ---

// Every end of the adapter reaches this hook; the default flushes and calls _Exit. A test hook may
// throw to get control back; if it returns, the process ends anyway.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);  // nullptr restores the default

// What the start-up adds to the end once the engine is started (stop its search, send "quit");
// it does not return. Without one the process ends at once.
using ShutdownHook = void (*)(bool failed);
void set_shutdown_hook(ShutdownHook hook);

// Ends the process with `status` through the hook; nothing else in the adapter ends it.
[[noreturn]] void adapter_exit(int status);
// Orderly shutdown: stop a running search, send "quit", drain the engine until end of file.
[[noreturn]] void adapter_quit();
// Reports the message on standard error and in the log, then shuts down (status 1). An error
// while handling an error logs "VESKAR *** RECURSIVE ERROR ***" and ends at once.
[[noreturn]] void adapter_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- Memory and text helpers ---

void* my_malloc(std::size_t size);               // fatal when memory runs out
void* my_realloc(void* block, std::size_t size);  // fatal when memory runs out
void my_free(void* block);
char* text_copy(const char* text);              // copy through my_malloc
void text_assign(char** slot, const char* text);  // frees the old copy, stores a new one
void text_free(char** slot);                    // frees and empties the slot
bool text_is_empty(const char* text);           // no text or an empty text
bool text_equal(const char* a, const char* b);
bool text_equal_nocase(const char* a, const char* b);
// An integer in 0..n-1 from the standard generator.
int adapter_random(int n);

// Reads one line of at most size-1 characters, carriage returns and line feeds dropped; the rest
// of a longer line is read and dropped. False at end of file; a read error is fatal.
bool my_file_read_line(std::FILE* file, char* buffer, int size);
// Reads one whole line of any length into `line`, carriage returns and line feeds dropped.
bool file_read_whole_line(std::FILE* file, std::string* line);

}  // namespace adapter
