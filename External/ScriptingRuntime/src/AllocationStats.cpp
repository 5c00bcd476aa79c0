/*
 * Initialises the runtime first, then returns the collector's running total of allocated bytes.
 */
#include "ScriptingRuntime/AllocationStats.h"

#include <gc/gc.h>

#include "RuntimeInternal.h"

namespace scripting
{
std::size_t CollectorAllocatedBytes()
{
    detail::EnsureRuntimeInitialized();
    return GC_get_total_bytes();
}
} // namespace scripting
