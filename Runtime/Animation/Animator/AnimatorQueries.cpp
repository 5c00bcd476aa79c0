/*
 * Reads answer from the first playable in the animator's controller list, while trigger changes go
 * to the whole list and merge their result bits. Message sending walks playables, then state
 * machines, then the layers each machine drives, and hands every state with pending bits to its
 * behaviours. Behaviours run arbitrary script code during that walk, so the animator and the
 * playable are tested again after each send before either is used further.
 */
#include "Runtime/Animation/Animator/AnimatorQueries.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Director/StateMachineBehaviourSender.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Null covers both missing outputs and an empty list, so callers need a single test. A listed
// playable is ignored while no output is bound.
const AnimatorControllerPlayable* FirstController(const Animator& animator)
{
    if (animator.GetBoundOutputs().empty() || animator.GetControllerPlayables().empty())
        return nullptr;
    return animator.GetControllerPlayables()[0];
}

using ParameterOperation = ControllerParameterResult (AnimatorControllerPlayable::*)(uint32_t);

// The operation is a template argument, so setting and resetting share one walk. Results are
// merged bit by bit: playables answering 1 and 4 would give 5.
template <ParameterOperation operation>
uint32_t ForEveryController(Animator& animator, int32_t id)
{
    if (animator.GetBoundOutputs().empty())
        return kAnimatorNoBoundOutput;
    const dynamic_array<AnimatorControllerPlayable*>& list = animator.GetControllerPlayables();
    const size_t count = list.size();
    // The usual animator has one controller playable: read once and told, with no copy to make.
    if (count == 1)
        return kAnimatorNoControllerPlayable | uint32_t((list[0]->*operation)(uint32_t(id)));
    // A copy: nothing a parameter change does may disturb the walk. The usual few playables are
    // copied onto the stack, so a trigger set from a script allocates nothing.
    constexpr size_t kOnStack = 8;
    AnimatorControllerPlayable* onStack[kOnStack];
    // Declared outside the branch because the pointer used by the loop may aim into its storage.
    dynamic_array<AnimatorControllerPlayable*> onHeap(kMemTempAlloc);
    AnimatorControllerPlayable* const* playables = onStack;
    if (count <= kOnStack)
        std::copy(list.begin(), list.end(), onStack);
    else
    {
        onHeap.assign(list.begin(), list.end());
        playables = onHeap.data();
    }
    // An empty list takes the stack branch, skips the loop and returns this starting value.
    uint32_t status = kAnimatorNoControllerPlayable;
    for (size_t i = 0; i < count; ++i)
        status |= uint32_t((playables[i]->*operation)(uint32_t(id)));
    return status;
}

// Goes through the handle, because a raw pointer kept across a script call may no longer point to
// a living playable.
bool PlayableAlive(const HPlayable& handle)
{
    const Playable* playable = handle.Resolve();
    return playable != nullptr && !playable->IsDestroyed();
}

// Sends the message bits of masks for the state in the slot, with the layer index.
bool SendForSlot(AnimatorControllerPlayable& playable, int32_t layer, int32_t slot, uint32_t masks)
{
    if (masks == 0)
        return false;
    AnimatorStateInfo info;
    if (!playable.GetStateInfo(layer, ControllerStateSlot(slot), info))
        return false;
    return SendStateMachineBehaviourMessage(playable, info, layer, masks);
}
} // namespace

// Hashes with the top bit set come out negative, for example 0xFFFFFFFF as -1. The trigger
// functions cast back to unsigned, which restores the same bits.
int32_t AnimatorStringToHash(const char* utf8)
{
    if (utf8 == nullptr || utf8[0] == '\0')
        return 0;
    return int32_t(ComputeCrc32(utf8, std::strlen(utf8)));
}

uint32_t AnimatorSetTrigger(Animator& animator, int32_t id)
{
    return ForEveryController<&AnimatorControllerPlayable::SetTrigger>(animator, id);
}

uint32_t AnimatorResetTrigger(Animator& animator, int32_t id)
{
    return ForEveryController<&AnimatorControllerPlayable::ResetTrigger>(animator, id);
}

int32_t AnimatorGetLayerCount(const Animator& animator)
{
    const AnimatorControllerPlayable* playable = FirstController(animator);
    return playable != nullptr ? playable->GetLayerCount() : 0;
}

bool AnimatorIsInTransition(const Animator& animator, int32_t layer)
{
    const AnimatorControllerPlayable* playable = FirstController(animator);
    return playable != nullptr && playable->IsInTransition(layer);
}

bool AnimatorGetStateInfo(const Animator& animator, int32_t layer, int32_t slot, AnimatorStateInfo& out)
{
    const AnimatorControllerPlayable* playable = FirstController(animator);
    // The slot is checked before the cast to the enum, so -1 or 4 never reaches the playable. The
    // layer is passed on unchecked.
    if (playable == nullptr || slot < 0 || slot > 3)
        return false;
    return playable->GetStateInfo(layer, ControllerStateSlot(slot), out);
}

int32_t AnimatorGetClipInfoCount(const Animator& animator, int32_t layer, bool current)
{
    const AnimatorControllerPlayable* playable = FirstController(animator);
    return playable != nullptr ? playable->GetClipInfoCount(layer, current) : 0;
}

void AnimatorGetClipInfo(const Animator& animator, int32_t layer, bool current,
                         dynamic_array<AnimatorClipInfo>& out)
{
    // Cleared before the early return, so a reused list keeps no clips from an earlier call.
    out.clear();
    const AnimatorControllerPlayable* playable = FirstController(animator);
    if (playable == nullptr)
        return;
    playable->GetClipInfo(layer, current, out);
    // Only the ID is zeroed. The entry and its weight stay, so the list keeps its length.
    for (AnimatorClipInfo& info : out)
        if (info.m_ClipInstanceID != 0 && InstanceIDMapFind(info.m_ClipInstanceID) == nullptr)
            info.m_ClipInstanceID = 0;
}

bool SendStateMachineMessages(Animator& animator, uint32_t mask)
{
    if (!animator.HasStateMachineBehaviours())
        return false;
    bool handled = false;
    // Iterates over a copy, since a behaviour may change the animator's own list.
    dynamic_array<AnimatorControllerPlayable*> playables(animator.GetControllerPlayables());
    for (AnimatorControllerPlayable* playable : playables)
    {
        if (!animator.IsInitialized())
            break;
        if (!playable->IsValid() || !playable->HasStateMachineBehaviours())
            continue;
        const HPlayable handle = playable->GetHandle();
        const int32_t layers = playable->GetLayerCount();
        const uint32_t machines = playable->GetStateMachineCount();
        for (uint32_t machine = 0; machine < machines; ++machine)
        {
            // Leaves only this playable's walk. The outer loop goes on to the next playable,
            // unless the animator itself is no longer initialized.
            if (!animator.IsInitialized() || !PlayableAlive(handle))
                break;
            // Order of the codes: ending state, entering state, interrupted state. With a
            // completed transition they go to slots 2, 0 and 3, otherwise to slots 0, 1 and 3, and
            // are sent ending, interrupted, entering.
            uint32_t codes[3];
            bool completed = false;
            if (!playable->GetStateMachineEvents(machine, codes, completed))
                continue;
            for (int32_t layer = 0; layer < layers; ++layer)
            {
                if (!animator.IsInitialized() || !PlayableAlive(handle))
                    break;
                // Layers that share a machine each get its messages, with their own layer index.
                if (playable->GetLayerStateMachineIndex(layer) != int32_t(machine))
                    continue;
                // A completed transition moved the ending state to the exit slot and the next one to
                // the current slot.
                handled |= SendForSlot(*playable, layer, completed ? 2 : 0, codes[0] & mask);
                if (!animator.IsInitialized() || !PlayableAlive(handle))
                    break;
                handled |= SendForSlot(*playable, layer, 3, codes[2] & mask);
                if (!animator.IsInitialized() || !PlayableAlive(handle))
                    break;
                handled |= SendForSlot(*playable, layer, completed ? 0 : 1, codes[1] & mask);
            }
        }
    }
    return handled;
}
