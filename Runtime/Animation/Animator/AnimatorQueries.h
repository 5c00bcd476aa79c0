#pragma once
// What scripts ask and tell an animator: the name hash of parameters, states and tags, triggers by
// hash and by name, the forwarding queries (answered by the first controller playable bound to the
// animator) and the dispatch of the state-machine messages to the StateMachineBehaviour scripts of
// the controller states. Every query answers zeros (false, 0, an empty list) for an animator without
// bound outputs or without a controller playable; a layer index outside the controller logs
// "Invalid Layer Index '%d'" (from the controller playable) and answers zeros too.
//
// Threads: main thread (messages run managed code).

#include <cstdint>

#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Utilities/DynamicArray.h"

class Animator;

// The status the animator adds to the controller playables' parameter results.
inline constexpr uint32_t kAnimatorNoBoundOutput = 64;
inline constexpr uint32_t kAnimatorNoControllerPlayable = 0;

// The CRC-32 of the UTF-8 bytes up to the first NUL, as a signed value; null and "" give 0.
int32_t AnimatorStringToHash(const char* utf8);

// 64 without bound outputs, 0 without controller playables, else the OR of every listed controller
// playable's result for the id.
uint32_t AnimatorSetTrigger(Animator& animator, int32_t id);
uint32_t AnimatorResetTrigger(Animator& animator, int32_t id);

int32_t AnimatorGetLayerCount(const Animator& animator);
bool AnimatorIsInTransition(const Animator& animator, int32_t layer);
// Slots: 0 current, 1 next, 2 exit, 3 interrupted. False (out untouched) when there is no answer.
bool AnimatorGetStateInfo(const Animator& animator, int32_t layer, int32_t slot, AnimatorStateInfo& out);
int32_t AnimatorGetClipInfoCount(const Animator& animator, int32_t layer, bool current);
// The clips of the layer's current (or next) state with their weights; a clip no longer alive reads
// as instance ID 0.
void AnimatorGetClipInfo(const Animator& animator, int32_t layer, bool current,
                         dynamic_array<AnimatorClipInfo>& out);

// Delivers this frame's state messages of the mask (StateMachineMessage bits) to the behaviours of
// every listed controller playable; true when some behaviour method ran. Stops once the animator is
// no longer initialized (a behaviour deactivated it) or the playable went away.
bool SendStateMachineMessages(Animator& animator, uint32_t mask);
