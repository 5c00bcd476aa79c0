#pragma once
// The collector scans thread stacks conservatively, so a dead frame that still holds a managed
// object's address keeps the object alive. ClobberDeadStack overwrites the stack below its caller
// (where the frames of the calls the caller made have lain), so what the caller does next (a
// collection) finds no stale copies there. It clears nothing in the caller's own frame or above.
#include <cstddef>
#include <cstring>

__attribute__((noinline)) inline void ClobberDeadStack()
{
    constexpr std::size_t kBytes = 256 * 1024;
    unsigned char area[kBytes];
    std::memset(area, 0, kBytes);
    // Keeps the stores: the area is never read, so they would otherwise be dropped.
    asm volatile("" : : "r"(area) : "memory");
}
