// Linked into every benchmark program (engine_benchmark): the engine's console writes to standard
// error, so standard output carries the benchmark library's report alone and stays machine-readable
// (`--benchmark_format=json` is valid JSON). Set by a static initialiser that runs before the
// program's own, ahead of anything that starts the engine or logs.
#include "Runtime/Logging/LogSystem.h"

namespace
{
struct ConsoleOnStandardError
{
    ConsoleOnStandardError() { SetConsoleStream(ConsoleStream::kStandardError); }
};

ConsoleOnStandardError g_ConsoleOnStandardError __attribute__((init_priority(101)));
} // namespace
