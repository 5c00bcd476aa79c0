#pragma once

// A benchmark program's fixture made once, on the first case that asks for it (the thread attached to
// the memory manager first): Fixture is default-constructible and has bool Start(). Null, for every
// case, when Start failed.

#include <benchmark/benchmark.h>

#include "Runtime/Allocator/MemoryMacros.h"

template <class Fixture>
Fixture* LazyBenchmarkFixture()
{
    static Fixture* fixture = []
    {
        MemoryManagerAttachThread(0x100000);
        auto* made = new Fixture();
        if (!made->Start())
        {
            delete made;
            return static_cast<Fixture*>(nullptr);
        }
        return made;
    }();
    return fixture;
}

// The same, for a case: when the fixture could not be made the case is skipped with `failure`.
template <class Fixture>
Fixture* LazyBenchmarkFixture(benchmark::State& state, const char* failure)
{
    Fixture* fixture = LazyBenchmarkFixture<Fixture>();
    if (fixture == nullptr)
        state.SkipWithError(failure);
    return fixture;
}
