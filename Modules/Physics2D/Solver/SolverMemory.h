#pragma once
// b2SolverAlloc and b2SolverFree: the solver's direct engine allocations (bounds-tree nodes, chain
// points, traversal stacks, the allocators' chunks and overflow blocks), 16-byte aligned, under the
// label the caller names. Allocation failure is logged by the memory manager and returns null.

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"

namespace Solver2D
{

inline constexpr MemLabelId kSolverLabel = kMemPhysics2D;     // 37: shapes, chains, tree, contacts
inline constexpr MemLabelId kSolverTempLabel = kMemTempAlloc; // 1: traversal stacks, stack overflow

void* b2SolverAlloc(size_t size, MemLabelId label);
void b2SolverFree(void* pointer, MemLabelId label);

} // namespace Solver2D
