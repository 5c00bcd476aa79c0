#pragma once
// A stored form of the director's exposed-reference table that keeps only each name's identifier:
// "first" a "string" holding an int "id" (the scripts' property-name shape, four bytes). The
// director's type-checked read takes the identifier from it; the tests and the read fuzzer write it.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/DynamicArray.h"

struct IdOnlyName
{
    int32_t id = 0;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
    }
};
struct IdOnlyEntry
{
    IdOnlyName first;
    PPtr<Object> second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
struct IdOnlyTable
{
    dynamic_array<IdOnlyEntry> m_References{kMemDirector};
    static const char* GetTypeString() { return "ExposedReferenceTable"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(m_References, "m_References", "map");
        transfer.Align();
    }
};
