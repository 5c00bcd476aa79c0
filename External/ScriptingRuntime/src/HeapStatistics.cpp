// The collector's allocation counter (HeapStatistics.h).

#include "ScriptingRuntime/HeapStatistics.h"

#include "RuntimeInternal.h"

#include <gc/gc.h>

namespace scripting
{
std::size_t HeapAllocatedBytes()
{
    detail::EnsureRuntimeInitialized();
    return static_cast<std::size_t>(GC_get_total_bytes());
}
} // namespace scripting
