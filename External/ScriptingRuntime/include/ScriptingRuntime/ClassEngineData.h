#pragma once

// Per-class data of the embedding program: one 64-bit word in every class record that the runtime
// never reads, for caches the program derives from a class (the native type a class stands for, say).
// The program gives the word its meaning; 0 is its value until the program writes it. The accessors
// are inline because their callers are hot paths (a typed component lookup per call).
//
// Also the class behind a System.Type without the type test of ClassFromSystemType, for callers whose
// argument is a System.Type by the managed signature.
//
// Threads: any; the word is read and written with relaxed atomics, so writers that race must store
// the same value (a cache), and a reader sees either value.

#include "ScriptingRuntime/ClassRecord.h"

#include <atomic>
#include <cstdint>

namespace scripting
{
inline std::uint64_t ClassGetEngineData(const ClassRecord* klass)
{
    return klass->m_EngineData.load(std::memory_order_relaxed);
}
inline void ClassSetEngineData(ClassRecord* klass, std::uint64_t value)
{
    klass->m_EngineData.store(value, std::memory_order_relaxed);
}

// The class a System.Type stands for; null for a null type. The object must be a System.Type.
inline ClassRecord* SystemTypeGetClassUnchecked(const SystemType* type)
{
    if (type == nullptr || type->m_Handle == nullptr)
        return nullptr;
    return type->m_Handle->m_Class;
}
} // namespace scripting
