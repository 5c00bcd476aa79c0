#pragma once
// The bindings of a compiled clip: one GenericBinding per value the clip constant produces, and the
// objects its object-reference curves refer to, in the order the compiled clip numbers them.
//
// Stored form: "genericBindings" ("vector" of "GenericBinding"), align, "pptrCurveMapping"
// ("vector" of "PPtr<Object>"), align.
// Ownership: a member of its clip. Threads: as the clip.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Utilities/DynamicArray.h"

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemAnimation};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemAnimation};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }

    void Clear()
    {
        genericBindings.clear();
        pptrCurveMapping.clear();
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Align();
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
        transfer.Align();
    }
};
