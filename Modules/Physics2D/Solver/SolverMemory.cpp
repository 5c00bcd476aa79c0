/*
 * Forwards the solver's allocations to the labelled engine allocator with 16-byte alignment, and
 * ignores a free of null.
 */
#include "Modules/Physics2D/Solver/SolverMemory.h"

#include "Runtime/Allocator/MemoryMacros.h"

namespace Solver2D
{

void* b2SolverAlloc(size_t size, MemLabelId label)
{
    return AllocateWithLabel(size, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
}

void b2SolverFree(void* pointer, MemLabelId label)
{
    if (pointer != nullptr)
        FreeWithLabel(pointer, label);
}

} // namespace Solver2D
