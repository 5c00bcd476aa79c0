/*
 * Supplies the out-of-line half of the stack: the doubling a push asks for once count reaches
 * capacity, and the release of a spilled block.
 */
#include "Modules/Physics2D/Solver/TraversalStack.h"

#include <cstring>

#include "Modules/Physics2D/Solver/SolverMemory.h"

namespace Solver2D
{

b2TraversalStack::~b2TraversalStack()
{
    if (ids != inlineIds)
        b2SolverFree(ids, kSolverTempLabel);
}

bool b2TraversalStack::Grow()
{
    int32_t grown = capacity * 2;
    auto* block = grown > capacity
                      ? static_cast<int32_t*>(b2SolverAlloc(sizeof(int32_t) * grown, kSolverTempLabel))
                      : nullptr;
    if (block == nullptr)
    {
        overflowed = true;
        return false;
    }
    // The ids are copied before the old block is freed, because that block holds their only copy.
    std::memcpy(block, ids, sizeof(int32_t) * count);
    if (ids != inlineIds)
        b2SolverFree(ids, kSolverTempLabel);
    ids = block;
    capacity = grown;
    return true;
}

} // namespace Solver2D
