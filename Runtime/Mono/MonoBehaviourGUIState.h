#pragma once
// The IMGUI module's per-behaviour state, created on the first OnGUI dispatch. The contents beyond
// the initial values are the module's. The behaviour owns it (MonoBehaviour::GetOrCreateGUIState).

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

struct MonoBehaviourGUIState
{
    int32_t words[5] = {0, 0, 0, 0, 0};
    int32_t ids[2] = {-1, -1};
    uint8_t flag = 0;
    dynamic_array<int32_t> data{kMemDynamicArray};
};
