#pragma once
// The native side of the animator's clip-info query: the clips a layer's current or next state plays
// with their weights, written into a caller's managed List<AnimatorClipInfo> in place. The animator's
// internal call forwards here with its controller playable.
//
// Threads: the main thread, inside internal calls (raises ArgumentException for a list that is not a
// List<AnimatorClipInfo>).

#include <cstdint>

#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

// Writes the infos into the list: its item array is replaced only when it is shorter than the count,
// its count becomes the infos' and its version advances.
void FillAnimatorClipInfoList(const dynamic_array<AnimatorClipInfo>& infos, ScriptingObjectPtr list);
// The clip infos of the layer's current (or next) state; an empty list without a playable or for a bad
// layer index (which the playable reports).
void GetAnimatorClipInfoInternal(const AnimatorControllerPlayable* playable, int32_t layer, bool current,
                                 ScriptingObjectPtr list);
