/*
 * Advances a layered animation state machine by one step: it moves state times, starts, interrupts
 * and completes transitions, and passes trees, times and weights to the playables.
 * EvaluateStateMachine fixes the order: clean up after a completed transition, evaluate the
 * current state, apply a requested goto, test the transition lists, then advance the transition
 * with the next state. That order matters because exit times are tested against the current
 * state's time before and after its evaluation. StateMachineMemory lasts from step to step, the
 * workspace holds event codes and flags, and the goto record in the input carries a start time
 * into the next state's evaluation.
 */
#include "Runtime/Animation/Vovoraz/StateMachineEvaluation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vovoraz
{
namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Folds an index out of range, a null array and a null entry into one null result, so callers need
// a single check.
template <class T>
const T* Element(const OffsetPtr<OffsetPtr<T>>& array, uint32_t count, uint32_t index)
{
    if (index >= count || array.IsNull() || array[index].IsNull())
        return nullptr;
    return array[index].Get();
}

const StateConstant* StateAt(const StateMachineConstant& machine, uint32_t index)
{
    return Element(machine.m_StateConstantArray, machine.m_StateConstantCount, index);
}

// Goes through the state's index array, because layers do not map straight onto its trees; a
// negative entry means the layer has no tree in this state.
const BlendTreeConstant* TreeFor(const StateConstant& state, uint32_t layer)
{
    if (layer >= state.m_BlendTreeConstantIndexCount || state.m_BlendTreeConstantIndexArray.IsNull())
        return nullptr;
    int32_t index = state.m_BlendTreeConstantIndexArray[layer];
    if (index < 0)
        return nullptr;
    return Element(state.m_BlendTreeConstantArray, state.m_BlendTreeConstantCount, uint32_t(index));
}

// The smaller count, so a loop over layers stays within what both the machine and the output
// declare.
uint32_t LayerCount(const StateMachineConstant& machine, const StateMachineOutput& output)
{
    return std::min(machine.m_SynchronizedLayerCount, output.m_SynchronizedLayerCount);
}

const ValueConstant* FindValue(const ValueArrayConstant* values, uint32_t id)
{
    int32_t index = FindValueIndex(values, id);
    return index < 0 ? nullptr : &values->m_ValueArray[index];
}

// An ID of 0 means no parameter. On false, out is left untouched, so callers put their default in
// it beforehand.
bool ReadFloat(const ValueArrayConstant* values, const ValueArray* array, uint32_t id, float& out)
{
    const ValueConstant* value = id == 0 ? nullptr : FindValue(values, id);
    if (value == nullptr || array == nullptr || value->m_Type != kFloatParameterType ||
        value->m_Index >= array->m_FloatCount || array->m_FloatValues.IsNull())
        return false;
    out = array->m_FloatValues[value->m_Index];
    return true;
}

bool ReadBool(const ValueArrayConstant* values, const ValueArray* array, uint32_t id, bool& out)
{
    const ValueConstant* value = id == 0 ? nullptr : FindValue(values, id);
    // Triggers are read from the same array as bools.
    if (value == nullptr || array == nullptr ||
        (value->m_Type != kBoolParameterType && value->m_Type != kTriggerParameterType) ||
        value->m_Index >= array->m_BoolCount || array->m_BoolValues.IsNull())
        return false;
    out = array->m_BoolValues[value->m_Index];
    return true;
}

// Without playables every tree counts as active, so the machine can still run and keep its
// weights.
bool TreeActive(const StateMachineInput& input, uint32_t layer, StateTreePort port)
{
    return input.m_Playables == nullptr || input.m_Playables->TreeHasActiveInput(layer, port);
}

// Every condition must hold: an empty list is true, and a null entry makes the list false.
bool ConditionsHold(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count,
                    const ValueArrayConstant* values, const ValueArray* array)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = Element(conditions, count, i);
        if (condition == nullptr || !EvaluateCondition(*condition, values, array))
            return false;
    }
    return true;
}

// Having no handle is not a failure; only a handle that has become invalid is.
bool HandleFails(const StateMachineInput& input)
{
    return input.m_Handle != nullptr && !input.m_Handle->IsValid();
}

// State times are sums of per-frame steps in float, which fall short of the exact time by a few units
// in the last place: sixty steps of 1/60 end at 0.9999997, not 1. An exit time counts as reached once
// the time is within this fraction (of the time's magnitude, at least 1) of it, the same margin at
// both ends of the window so that a frame that reaches it fires and the next one does not again.
constexpr float kExitTimeTolerance = 1e-5f;

// Whether the window from p to c reaches e in the play direction; the overshoot is how far a lies past
// e in that direction (never against it).
bool ReachesExitTime(float e, float a, float b, float m, float magnitude, float& overshoot)
{
    // At times up to 1 the margin is 0.00001; at a time of 50 it grows to 0.0005, because float
    // rounding grows with the value.
    const float tolerance = kExitTimeTolerance * std::max(1.0f, magnitude);
    if (m >= 0.0f)
    {
        const float reached = e - tolerance;
        overshoot = std::max(a - e, 0.0f);
        // Open at the previous time b and closed at the current time a, so adjoining windows
        // cannot both fire. With e = 0.9, b = 0.85 and a = 0.95 it fires with an overshoot of
        // 0.05.
        return b < reached && reached <= a;
    }
    // Backward play mirrors the test, and the overshoot is zero or negative.
    const float reached = e + tolerance;
    overshoot = std::min(a - e, 0.0f);
    return a <= reached && reached < b;
}

// Exit time e at or below 1 repeats every loop: test the window against e within the loop of the
// previous time, then within the loop of the current time.
bool PassesLoopedExitTime(float e, float c, float p, float m, float& overshoot)
{
    // For p = 1.8, c = 2.3 and e = 0.9, the loop of p gives the window 0.8 to 1.3, which fires
    // with an overshoot of 0.4. For e = 0.25 that window fails, and the loop of c gives -0.2 to
    // 0.3, which fires with 0.05.
    float loops[2] = {std::trunc(p), std::trunc(c)};
    const float magnitude = std::max(std::fabs(c), std::fabs(p));
    for (int i = 0; i < 2; ++i)
    {
        if (i == 1 && loops[1] == loops[0])
            break;
        if (ReachesExitTime(e, c - loops[i], p - loops[i], m, magnitude, overshoot))
            return true;
    }
    return false;
}

// The first code written wins, so a begin code set when a transition starts is not replaced by the
// continue code from EvaluateState later in the step.
void SetSlotIfEmpty(StateMachineWorkspace& workspace, uint32_t slot, uint32_t code)
{
    if (workspace.m_EventCodes[slot] == kNoStateMachineEvent)
        workspace.m_EventCodes[slot] = code;
}

// Gives the playables the state's tree for each layer that has one. This is needed when a state
// enters a port or the graph is reset, not on every step.
void PrepareTrees(const StateMachineConstant& machine, const StateConstant* state,
                  const StateMachineInput& input, const StateMachineOutput& output, StateTreePort port)
{
    if (state == nullptr || input.m_Playables == nullptr)
        return;
    for (uint32_t k = 0; k < LayerCount(machine, output); ++k)
        if (const BlendTreeConstant* tree = TreeFor(*state, k))
            input.m_Playables->SetBlendTreeLeaves(k, port, *tree, *state);
}

// Starts each layer at 1 or 0 by whether its current tree is active; AdvanceTransition later
// replaces the value on layers where the current and next trees are not both active.
void SetAutoWeights(const StateMachineConstant& machine, const StateMachineInput& input,
                    StateMachineMemory& memory, const StateMachineOutput& output)
{
    uint32_t layers = std::min(LayerCount(machine, output), memory.m_SynchronizedLayerCount);
    for (uint32_t k = 0; k < layers; ++k)
        memory.m_SynchronizedLayerAutoWeightArray[k] =
            TreeActive(input, k, StateTreePort::kCurrent) ? 1.0f : 0.0f;
}

uint32_t ListCount(const TransitionConstant* running)
{
    if (running == nullptr)
        return 2;
    // The counts include the any-state list: 2 adds one state's list, 3 adds both. A source of 0
    // or outside the table gives no lists at all, so the running transition cannot be interrupted,
    // not even from any state.
    static constexpr uint32_t kCounts[5] = {0, 2, 2, 3, 3};
    int32_t source = running->m_InterruptionSource;
    return source >= 0 && source < 5 ? kCounts[source] : 0;
}

// Where the running transition's own list falls among the lists tested: 0 for the any-state list, -1
// when it is not among them.
int32_t OwnListPosition(const TransitionConstant* running, int32_t kind)
{
    if (running == nullptr || kind == 0)
        return 0;
    switch (InterruptionSource(running->m_InterruptionSource))
    {
        case InterruptionSource::kSource:
            return kind == 1 ? 1 : -1;
        case InterruptionSource::kDestination:
            return kind == 2 ? 1 : -1;
        case InterruptionSource::kSourceThenDestination:
            // Current comes before next here, so the kind is itself the position; the opposite
            // order below swaps 1 and 2.
            return kind;
        case InterruptionSource::kDestinationThenSource:
            return kind == 2 ? 1 : 2;
        default:
            return -1;
    }
}

enum class ListKind
{
    kAnyState,
    kCurrent,
    kNext,
    kNone,
};

// The order here must agree with the counts in ListCount and the positions in OwnListPosition, or
// ordered interruption would cut the wrong list.
ListKind ListAt(const TransitionConstant* running, uint32_t l)
{
    if (l == 0)
        return ListKind::kAnyState;
    if (running == nullptr)
        return l == 1 ? ListKind::kCurrent : ListKind::kNone;
    switch (InterruptionSource(running->m_InterruptionSource))
    {
        case InterruptionSource::kSource:
            return l == 1 ? ListKind::kCurrent : ListKind::kNone;
        case InterruptionSource::kDestination:
            return l == 1 ? ListKind::kNext : ListKind::kNone;
        case InterruptionSource::kSourceThenDestination:
            return l == 1 ? ListKind::kCurrent : l == 2 ? ListKind::kNext : ListKind::kNone;
        case InterruptionSource::kDestinationThenSource:
            return l == 1 ? ListKind::kNext : l == 2 ? ListKind::kCurrent : ListKind::kNone;
        default:
            return ListKind::kNone;
    }
}

struct TransitionTestResult
{
    bool m_Started = false;
    bool m_Stopped = false; // the handle failed: the evaluation ends here
    // How far the started transition's exit time was passed; stays 0 without an exit time.
    float m_Overshoot = 0.0f;
};

TransitionTestResult TestTransitions(const StateMachineConstant& machine, const StateMachineInput& input,
                                     StateMachineWorkspace& workspace, StateMachineMemory& memory,
                                     StateMachineOutput& output, float currentBefore)
{
    TransitionTestResult result;
    // The running transition and the values derived from it are read up front, because a
    // transition that starts below overwrites the same memory fields.
    const TransitionConstant* running = GetRunningTransition(machine, memory);
    const bool wasInTransition = memory.m_InTransition;
    // 0 when the running transition came from the any-state list, 1 when it came from the current
    // state's, 2 when it came from another state's. The last arises when the list of the state
    // being entered starts an interruption, since the current state stays the same then.
    int32_t kind = memory.m_TransitionSourceStateIndex == -1                                     ? 0
                   : uint32_t(memory.m_TransitionSourceStateIndex) == memory.m_CurrentStateIndex ? 1
                                                                                                 : 2;
    const uint32_t lists = ListCount(running);
    const int32_t ownPosition = OwnListPosition(running, kind);
    const bool ordered = running != nullptr && running->m_OrderedInterruption && memory.m_InTransition;
    const uint32_t currentIndex = memory.m_CurrentStateIndex;
    const uint32_t nextIndex = memory.m_NextStateIndex;

    // A goto transition is never interrupted: while m_InDynamicTransition is set, no list is
    // tested.
    for (uint32_t l = 0; l < lists && !result.m_Started && !memory.m_InDynamicTransition; ++l)
    {
        ListKind which = ListAt(running, l);
        const OffsetPtr<OffsetPtr<TransitionConstant>>* list = nullptr;
        uint32_t count = 0;
        TransitionWindow window;
        int32_t source = -1;
        if (which == ListKind::kAnyState)
        {
            list = &machine.m_AnyStateTransitionConstantArray;
            count = machine.m_AnyStateTransitionConstantCount;
        }
        else if (const StateConstant* state =
                     StateAt(machine, which == ListKind::kNext ? nextIndex : currentIndex);
                 state != nullptr && which != ListKind::kNone)
        {
            list = &state->m_TransitionConstantArray;
            count = state->m_TransitionConstantCount;
            source = int32_t(which == ListKind::kNext ? nextIndex : currentIndex);
        }
        if (which == ListKind::kNext)
        {
            // The next state is evaluated only later, in AdvanceTransition, so its time is still
            // that of the last step and the window's start is worked back from it. With a delta of
            // 0.1, speed 1, duration 2 and time 0.6, the window is 0.55 to 0.6. An infinite
            // duration gives an empty window.
            window.m_Current = memory.m_NextStatePreviousTime;
            window.m_Previous =
                window.m_Current - input.m_DeltaTime * input.m_Speed / memory.m_NextStateDuration;
            window.m_SpeedModifier = memory.m_NextStateSpeedModifier;
        }
        else
        {
            window.m_Current = memory.m_CurrentStatePreviousTime;
            // The memory's time has already moved in this step, hence the value saved before the
            // evaluation. During an interrupted transition the two are equal, so no exit time of
            // the current state is reached.
            window.m_Previous = currentBefore;
            window.m_SpeedModifier = memory.m_CurrentStateSpeedModifier;
        }
        // With ordered interruption, only transitions of higher priority than the running one may
        // break in. Lists after its own are emptied, and its own list is cut before it: a running
        // index of 2 leaves entries 0 and 1.
        if (ordered)
        {
            // Kind 2 is not cut, because the next-state list now belongs to a different state than
            // the one the running index refers to. A position of -1 means that no list is limited.
            if (ownPosition >= 0 && int32_t(l) > ownPosition)
                count = 0;
            else if (int32_t(l) == ownPosition && kind != 2)
                count = std::min(count, uint32_t(std::max(memory.m_TransitionIndex, 0)));
        }
        if (list != nullptr && count > 0)
        {
            TransitionListResult listResult = EvaluateTransitionList(
                machine, *list, count, window, input, workspace, memory, output, source, result.m_Overshoot);
            result.m_Started = listResult == TransitionListResult::kStarted;
            if (listResult == TransitionListResult::kHandleFailed)
            {
                result.m_Stopped = true;
                return result;
            }
        }
        // Tested again after each list, as the handle may have become invalid without a transition
        // starting.
        if (HandleFails(input))
        {
            result.m_Stopped = true;
            return result;
        }
    }

    // A start during a running transition is an interruption, so the state that was being entered
    // gets its end event in a slot of its own.
    if (result.m_Started && wasInTransition)
    {
        workspace.m_EventCodes[kInterruptedSlot] = kStateEndEvent;
        uint32_t layers = LayerCount(machine, output);
        // Done for the first interruption only. Further ones before the transition completes find
        // the flag set and just request the replay below.
        if (!memory.m_InInterruptedTransition && input.m_Playables != nullptr)
        {
            for (uint32_t k = 0; k < layers; ++k)
                input.m_Playables->InterruptTransition(k, workspace.m_Flags[kFootIKFlag] != 0,
                                                       !TreeActive(input, k, StateTreePort::kCurrent));
        }
        memory.m_InInterruptedTransition = true;
        for (uint32_t k = 0; input.m_Playables != nullptr && k < layers; ++k)
            input.m_Playables->RequestParkedReplay(k);
    }
    return result;
}

void Goto(const StateMachineConstant& machine, const StateMachineInput& input,
          StateMachineWorkspace& workspace, StateMachineMemory& memory, bool& started)
{
    const GotoStateInfo* info = input.m_GotoStateInfo;
    // A state ID of 0 is no goto to another state; EvaluateState handles it as a new time for the
    // state it evaluates.
    if (!memory.m_ActiveGotoState || info == nullptr || info->m_StateID == 0)
        return;
    int32_t index = FindStateIndex(&machine, info->m_StateID);
    if (index < 0)
        return;
    const bool wasInTransition = memory.m_InTransition;
    // Cleared so that the request acts once. It also steers EvaluateState to its applyStart
    // branch, which takes the start time from m_NextStatePreviousTime.
    memory.m_ActiveGotoState = false;
    memory.m_InTransition = true;
    memory.m_InDynamicTransition = true;
    memory.m_NextStateIndex = uint32_t(index);
    // A goto has no transition constant: with index -1 GetRunningTransition returns null, and
    // duration and offset come from the memory alone.
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_TransitionDuration = info->m_TransitionDuration;
    memory.m_TransitionOffset = info->m_NormalizedTime;
    memory.m_NextStatePreviousTime = info->m_NormalizedTime;
    memory.m_TransitionTime = info->m_TransitionTime;
    // Kept in the memory because AdvanceTransition has no constant to read the fixed-duration
    // choice from.
    memory.m_FixedTransition = info->m_FixedTransition;
    memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
    workspace.m_Flags[kGotoDuringTransitionFlag] = wasInTransition ? 1 : 0;
    workspace.m_EventCodes[kNextStateSlot] = kStateBeginEvent;
    started = true;
}

void CompleteRunningTransition(StateMachineWorkspace& workspace, StateMachineMemory& memory)
{
    workspace.m_Flags[kTransitionCompletedFlag] = 1;
    // The exit fields must take the current state's values before the current fields take the next
    // state's; the other way round, the leaving state would be lost.
    memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
    memory.m_ExitStatePreviousTime = memory.m_CurrentStatePreviousTime;
    memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
    memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
    workspace.m_EventCodes[kCurrentStateSlot] = kStateEndEvent;
    memory.m_InTransition = false;
    memory.m_InDynamicTransition = false;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionOffset = 0.0f;
    memory.m_TransitionIndex = -1;
    memory.m_TransitionSourceStateIndex = -1;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
    // The playables are not switched yet: the next EvaluateStateMachine call does that first, so
    // this step still shows the transition's final weights.
    memory.m_CleanAfterTransition = true;
}

void AdvanceTransition(const StateMachineConstant& machine, const StateMachineInput& input,
                       StateMachineWorkspace& workspace, StateMachineMemory& memory,
                       StateMachineOutput& output, bool started, float overshoot)
{
    const StateConstant* next = StateAt(machine, memory.m_NextStateIndex);
    // The next port needs its trees once at the start, and again if the graph is being reset.
    if (started || memory.m_ResetPlayableGraph)
        PrepareTrees(machine, next, input, output, StateTreePort::kNext);

    // Looked up afresh, since the transition may have started in this same step.
    const TransitionConstant* running = GetRunningTransition(machine, memory);
    float step = 0.0f;
    // In its first step a transition moves by the overshoot alone, the part of the step that lies
    // after the exit time.
    if (!started)
    {
        bool fixed = memory.m_FixedTransition || (running != nullptr && running->m_HasFixedDuration);
        // A fixed duration counts in seconds, any other in fractions of the current state's
        // duration. With a 2 s state, a duration of 0.25 and a delta of 0.1 at speed 1, the step
        // is 0.05, and the time grows by 0.05 / 0.25 = 0.2.
        float span =
            fixed ? 1.0f : (memory.m_CurrentStateDuration == 0.0f ? 1.0f : memory.m_CurrentStateDuration);
        step = input.m_DeltaTime * input.m_Speed / span;
    }
    // A duration of 0 completes in this step and avoids the division.
    step = memory.m_TransitionDuration == 0.0f ? 1.0f : (step + overshoot) / memory.m_TransitionDuration;
    memory.m_TransitionTime += step;

    // The last argument makes a goto's first evaluation start from its requested time; later steps
    // advance as usual.
    if (next != nullptr)
        EvaluateState(machine, *next, input, workspace, memory, kNextStateSlot, output, false,
                      memory.m_InDynamicTransition && started);

    float w = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);
    uint32_t layers = LayerCount(machine, output);
    for (uint32_t k = 0; k < layers; ++k)
    {
        bool a = TreeActive(input, k, StateTreePort::kNext);
        bool b = (input.m_Playables == nullptr || !input.m_Playables->GetInterruptedFlag(k)) &&
                 TreeActive(input, k, StateTreePort::kCurrent);
        // With both trees active the mixer crossfades, and the auto weight keeps the value
        // SetAutoWeights gave it earlier in the step.
        float current = 1.0f - w, nextWeight = w;
        float* autoWeight =
            k < memory.m_SynchronizedLayerCount ? &memory.m_SynchronizedLayerAutoWeightArray[k] : nullptr;
        float autoValue = autoWeight != nullptr ? *autoWeight : 0.0f;
        // With nothing to fade from, the mixer shows the next tree in full and the whole layer
        // fades in through its auto weight. At w = 0.3 the layer counts 0.3 rather than mixing
        // with an empty input.
        if (a && !b)
        {
            autoValue = w;
            current = 0.0f;
            nextWeight = 1.0f;
        }
        else if (b && !a)
        {
            autoValue = 1.0f - w;
            current = 1.0f;
            nextWeight = 0.0f;
        }
        else if (!a && !b)
        {
            autoValue = 0.0f;
        }
        if (autoWeight != nullptr)
            *autoWeight = autoValue;
        if (input.m_Playables != nullptr)
        {
            input.m_Playables->SetMixerInputWeight(k, StateTreePort::kCurrent, current);
            input.m_Playables->SetMixerInputWeight(k, StateTreePort::kNext, nextWeight);
        }
    }
    // Tested after the weights are set, so the completing step shows the next state at its full
    // weight.
    if (memory.m_TransitionTime >= 1.0f)
        CompleteRunningTransition(workspace, memory);
}
} // namespace

// Also stores the modifier for the current or next state, where the exit time test reads its sign
// as the play direction. The sign of state.m_Speed is dropped, so the direction comes from the
// modifier and the input speed.
float GetStateSpeed(const StateConstant& state, const StateMachineInput& input,
                    const ValueArrayConstant* values, StateMachineMemory& memory, bool isCurrent)
{
    float modifier = 1.0f;
    if (!ReadFloat(values, input.m_Values, state.m_SpeedParamID, modifier))
        modifier = 1.0f;
    (isCurrent ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = modifier;
    return modifier * std::fabs(state.m_Speed) * input.m_Speed;
}

// Evaluates the state's blend tree on each layer, passes the leaf weights on, then mixes the
// layers' durations into one. Returns 0 when no layer has a tree.
float GetStateDuration(const StateMachineConstant& machine, const StateConstant& state,
                       const StateMachineInput& input, StateMachineOutput& output, bool isCurrent)
{
    const ValueArrayConstant* values = output.m_Values;
    bool mirror = state.m_Mirror;
    ReadBool(values, input.m_Values, state.m_MirrorParamID, mirror);
    float cycleOffset = state.m_CycleOffset;
    ReadFloat(values, input.m_Values, state.m_CycleOffsetParamID, cycleOffset);
    cycleOffset = std::clamp(cycleOffset, 0.0f, 1.0f);

    const StateTreePort port = isCurrent ? StateTreePort::kCurrent : StateTreePort::kNext;
    const uint32_t layers = LayerCount(machine, output);
    for (uint32_t k = 0; k < layers; ++k)
    {
        // Cleared before the tree check, so a layer without a tree in this state does not keep the
        // weights of an earlier one.
        if (input.m_Playables != nullptr)
            input.m_Playables->ClearTreeWeights(k, port);
        const BlendTreeConstant* tree = TreeFor(state, k);
        if (tree == nullptr)
            continue;
        SynchronizedLayerBlend& blend = output.m_Blends[k];
        EvaluateBlendTree(*tree, values, input.m_Values, blend.m_Workspace, blend.m_Output, input.m_Clips);
        if (input.m_Playables != nullptr)
            input.m_Playables->SetBlendTreeLeafWeights(k, port, state, blend.m_Output, cycleOffset, mirror);
    }
    // Each layer's duration counts by its timing weight, less what the later layers with trees take.
    float duration = 0.0f;
    float remaining = 1.0f;
    // Runs from the last layer to the first, as later layers take their share first. With timing
    // weights 1 and 0.25 and durations 2 and 1, layer 1 gives 0.25 and leaves 0.75, layer 0 gives
    // 1.5, and the total is 1.75. Without timing weights the last layer with a tree decides alone.
    for (uint32_t k = layers; k-- > 0;)
    {
        if (TreeFor(state, k) == nullptr)
            continue;
        float t = input.m_SynchronizedLayerTimingWeights != nullptr
                      ? input.m_SynchronizedLayerTimingWeights[k]
                      : 1.0f;
        duration += t * output.m_Blends[k].m_Output.m_Duration * remaining;
        remaining *= 1.0f - t;
    }
    return duration;
}

void EvaluateState(const StateMachineConstant& machine, const StateConstant& state,
                   const StateMachineInput& input, StateMachineWorkspace& workspace,
                   StateMachineMemory& memory, uint32_t eventSlot, StateMachineOutput& output, bool isCurrent,
                   bool applyStart)
{
    float base = GetStateDuration(machine, state, input, output, isCurrent);
    // A state without length would divide by zero below, so it counts as 1 long.
    if (base == 0.0f)
        base = 1.0f;
    if (!isCurrent)
        memory.m_NextStateBaseDuration = base;
    const float speed = GetStateSpeed(state, input, output.m_Values, memory, isCurrent);
    // A standing state has an infinite duration, which makes the offset divisions below come to 0.
    const float duration = speed == 0.0f ? kInfinity : base / std::fabs(speed);
    (isCurrent ? memory.m_CurrentStateDuration : memory.m_NextStateDuration) = duration;
    // In fractions of the state and signed by the play direction: speed 1.5, a delta of 0.1 and a
    // base of 2 give 0.075.
    const float step = speed * input.m_DeltaTime / base;

    float& timeField = isCurrent ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    float previous = timeField;
    float time;
    GotoStateInfo* info = input.m_GotoStateInfo;
    const float offset = info != nullptr ? info->m_DenormalizedTimeOffset : 0.0f;
    // Taken for a request to change the time in place and also for the next state of a transition
    // just started, since EvaluateTransitionList leaves its start time in the same record.
    if (memory.m_ActiveGotoState && info != nullptr && info->m_StateID == 0)
    {
        time = info->m_NormalizedTime + std::copysign(offset, speed) / duration;
        // Set one step back, so the window passed to the trees has its usual width instead of
        // spanning the jump.
        previous = time - step;
        // Used up here, along with the offset; left set, it would put the time back on the next
        // step.
        memory.m_ActiveGotoState = false;
        info->m_DenormalizedTimeOffset = 0.0f;
    }
    else if (applyStart)
    {
        // First step of a goto: the field already holds the requested time, so no step is added,
        // only the offset converted to a fraction of the state.
        time = memory.m_NextStatePreviousTime + offset / duration;
        previous = time - step;
        if (info != nullptr)
            info->m_DenormalizedTimeOffset = 0.0f;
    }
    else
    {
        time = previous + step;
    }

    const StateTreePort port = isCurrent ? StateTreePort::kCurrent : StateTreePort::kNext;
    const float speedModifier =
        isCurrent ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier;
    for (uint32_t k = 0; input.m_Playables != nullptr && k < LayerCount(machine, output); ++k)
    {
        float layerTime = time;
        // A time parameter replaces the time sent to the trees alone; the memory's own time keeps
        // running and still decides exit times.
        bool driven = ReadFloat(output.m_Values, input.m_Values, state.m_TimeParamID, layerTime);
        if (!driven)
            layerTime = time;
        bool weighted = input.m_Playables->SetBlendTreeTimes(k, port, layerTime, time, previous, duration,
                                                             speedModifier, driven);
        // A pose is held only for a state that does not write defaults and whose trees carry no
        // weight.
        bool pose = !state.m_WriteDefaultValues && !weighted;
        input.m_Playables->SetBlendTreePoseWeight(k, port, pose);
        workspace.m_Flags[kPoseHeldFlag] = pose ? 1 : 0;
    }
    SetSlotIfEmpty(workspace, eventSlot, input.m_FirstEval == 1 ? kStateBeginEvent : kStateContinueEvent);
    // The old value has been passed on as previous by now, so it can be replaced.
    timeField = time;
    // Added to rather than assigned, so either the current or the next state can switch it on.
    workspace.m_Flags[kFootIKFlag] |= state.m_IKOnFeet ? 1 : 0;
}

// A missing parameter, a wrong type or an index out of range makes the condition false in every
// mode, the negated ones included.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* values,
                       const ValueArray* valueArray)
{
    const ValueConstant* value = FindValue(values, condition.m_EventID);
    if (value == nullptr || valueArray == nullptr)
        return false;
    const uint32_t type = value->m_Type;
    const uint32_t index = value->m_Index;
    auto boolAt = [&](bool& out)
    {
        if (index >= valueArray->m_BoolCount || valueArray->m_BoolValues.IsNull())
            return false;
        out = valueArray->m_BoolValues[index];
        return true;
    };
    auto numberAt = [&](float& out)
    {
        if (type == kFloatParameterType && index < valueArray->m_FloatCount &&
            !valueArray->m_FloatValues.IsNull())
            out = valueArray->m_FloatValues[index];
        else if (type == kIntParameterType && index < valueArray->m_IntCount &&
                 !valueArray->m_IntValues.IsNull())
            out = float(valueArray->m_IntValues[index]);
        else
            return false;
        return true;
    };
    bool flag = false;
    float number = 0.0f;
    switch (ConditionMode(condition.m_ConditionMode))
    {
        case ConditionMode::kIf:
            return (type == kBoolParameterType || type == kTriggerParameterType) && boolAt(flag) && flag;
        // Accepts bools only: an unset trigger does not satisfy it.
        case ConditionMode::kIfNot:
            return type == kBoolParameterType && boolAt(flag) && !flag;
        case ConditionMode::kGreater:
            return numberAt(number) && number > condition.m_EventThreshold;
        case ConditionMode::kLess:
            return numberAt(number) && number < condition.m_EventThreshold;
        case ConditionMode::kEquals:
            // Equality is for integer parameters; a float parameter fails both this mode and the
            // next.
            return type == kIntParameterType && numberAt(number) && number == condition.m_EventThreshold;
        case ConditionMode::kNotEqual:
            return type == kIntParameterType && numberAt(number) && number != condition.m_EventThreshold;
        default:
            return false;
    }
}

bool EvaluateTransition(const TransitionConstant& transition, const TransitionWindow& window,
                        const ValueArrayConstant* values, const ValueArray* valueArray, float& overshoot)
{
    const uint32_t conditions =
        transition.m_ConditionConstantArray.IsNull() ? 0 : transition.m_ConditionConstantCount;
    // A transition with neither conditions nor an exit time never starts. An exit time replaces
    // this value with its own result.
    bool passed = conditions > 0;
    overshoot = 0.0f;
    if (transition.m_HasExitTime)
    {
        const float e = transition.m_ExitTime;
        const float c = window.m_Current, p = window.m_Previous, m = window.m_SpeedModifier;
        // Above 1, the exit time is tested against the whole running time, so 2.5 is reached once,
        // halfway through the third loop, and not in each loop.
        if (e > 1.0f)
            passed = ReachesExitTime(e, c, p, m, std::max(std::fabs(c), std::fabs(p)), overshoot);
        else
            passed = PassesLoopedExitTime(e, c, p, m, overshoot);
        if (!passed)
            return false;
    }
    if (!passed)
        return false;
    // Conditions are tested only in the step that reaches the exit time, so one that becomes true
    // just after must wait for the next time it is reached.
    return ConditionsHold(transition.m_ConditionConstantArray, conditions, values, valueArray);
}

// Marks triggers for later and leaves the values as they are, so a selector further along the same
// path still reads the trigger as set.
void ConsumeTriggers(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count,
                     const ValueArrayConstant* values, const ValueArray* valueArray,
                     StateMachineOutput& output)
{
    if (output.m_TriggerConsumed == nullptr || valueArray == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* condition = Element(conditions, count, i);
        // Only this mode can be satisfied by a trigger, so the others have nothing to use up.
        if (condition == nullptr || condition->m_ConditionMode != uint32_t(ConditionMode::kIf))
            continue;
        const ValueConstant* value = FindValue(values, condition->m_EventID);
        if (value != nullptr && value->m_Type == kTriggerParameterType &&
            value->m_Index < valueArray->m_BoolCount)
            output.m_TriggerConsumed[value->m_Index] = true;
    }
}

// Follows selectors from a transition's destination to a real state. State 0 is the fallback
// wherever the path fails: an index out of range, a missing selector, no transition that holds, or
// a handle that failed.
uint32_t ResolveDestination(const StateMachineConstant& machine, uint32_t identifier,
                            const StateMachineInput& input, StateMachineMemory& memory,
                            StateMachineOutput& output)
{
    // Each selector can be passed once on a path; a longer path has met a selector twice.
    for (uint32_t passes = 0; passes <= machine.m_SelectorStateConstantCount; ++passes)
    {
        if (HandleFails(input))
            return 0;
        if (identifier < kSelectorStateBase)
            return identifier < machine.m_StateConstantCount ? identifier : 0;
        const SelectorStateConstant* selector =
            Element(machine.m_SelectorStateConstantArray, machine.m_SelectorStateConstantCount,
                    identifier - kSelectorStateBase);
        if (selector == nullptr)
            return 0;
        // Records the kinds of selector passed on top of the 1 set by the caller; a path through
        // an exit and an entry ends as 7.
        memory.m_TransitionType |= selector->m_IsEntry ? 2u : 4u;
        if (input.m_Handle != nullptr && input.m_Handle->AcceptsNotifications())
        {
            input.m_Handle->Notify(selector->m_FullPathID, selector->m_IsEntry
                                                               ? StateMachineNotification::kEnter
                                                               : StateMachineNotification::kExit);
            // The notification itself may end the handle, so it is tested again before the
            // selector is used.
            if (!input.m_Handle->IsValid())
                return 0;
        }
        const SelectorTransitionConstant* chosen = nullptr;
        // The first transition that holds wins. One without conditions always holds, so it acts as
        // the default and hides those after it.
        for (uint32_t i = 0; i < selector->m_TransitionConstantCount && chosen == nullptr; ++i)
        {
            const SelectorTransitionConstant* t =
                Element(selector->m_TransitionConstantArray, selector->m_TransitionConstantCount, i);
            uint32_t count =
                t == nullptr || t->m_ConditionConstantArray.IsNull() ? 0 : t->m_ConditionConstantCount;
            if (t != nullptr &&
                ConditionsHold(t->m_ConditionConstantArray, count, output.m_Values, input.m_Values))
                chosen = t;
        }
        if (chosen == nullptr)
            return 0;
        uint32_t count = chosen->m_ConditionConstantArray.IsNull() ? 0 : chosen->m_ConditionConstantCount;
        ConsumeTriggers(chosen->m_ConditionConstantArray, count, output.m_Values, input.m_Values, output);
        identifier = chosen->m_Destination;
    }
    return 0;
}

// The stored index counts within the list it was started from, so it means nothing without
// m_TransitionSourceStateIndex, where -1 stands for the any-state list.
const TransitionConstant* GetRunningTransition(const StateMachineConstant& machine,
                                               const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = uint32_t(memory.m_TransitionIndex);
    if (memory.m_TransitionSourceStateIndex == -1)
        return Element(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionConstantCount,
                       index);
    const StateConstant* state = StateAt(machine, uint32_t(memory.m_TransitionSourceStateIndex));
    return state == nullptr
               ? nullptr
               : Element(state->m_TransitionConstantArray, state->m_TransitionConstantCount, index);
}

// Starts the first transition in the list that passes, so the order of the list is its priority.
// Triggers are used up for that one alone.
TransitionListResult EvaluateTransitionList(const StateMachineConstant& machine,
                                            const OffsetPtr<OffsetPtr<TransitionConstant>>& list,
                                            uint32_t count, const TransitionWindow& window,
                                            const StateMachineInput& input, StateMachineWorkspace& workspace,
                                            StateMachineMemory& memory, StateMachineOutput& output,
                                            int32_t sourceIndex, float& overshoot)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant* transition = Element(list, count, i);
        // A local value, because a transition that reaches its exit time but fails its conditions
        // would otherwise leave its overshoot behind.
        float passedBy = 0.0f;
        if (transition == nullptr ||
            !EvaluateTransition(*transition, window, output.m_Values, input.m_Values, passedBy))
            continue;
        // Compares the destination as stored, before selectors are resolved, and applies only
        // outside a transition.
        if (!transition->m_CanTransitionToSelf && !memory.m_InTransition &&
            transition->m_DestinationState == memory.m_CurrentStateIndex)
            continue;
        uint32_t conditions =
            transition->m_ConditionConstantArray.IsNull() ? 0 : transition->m_ConditionConstantCount;
        ConsumeTriggers(transition->m_ConditionConstantArray, conditions, output.m_Values, input.m_Values,
                        output);
        memory.m_InTransition = true;
        // Set before ResolveDestination, which adds its own bits to it.
        memory.m_TransitionType = 1;
        memory.m_NextStateIndex =
            ResolveDestination(machine, transition->m_DestinationState, input, memory, output);
        if (HandleFails(input))
            return TransitionListResult::kHandleFailed;

        memory.m_TransitionIndex = int32_t(i);
        memory.m_TransitionSourceStateIndex = sourceIndex;
        memory.m_TransitionDuration = transition->m_TransitionDuration;
        memory.m_TransitionOffset = transition->m_TransitionOffset;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionStartTime = transition->m_HasExitTime ? transition->m_ExitTime : window.m_Current;
        // Hands the start time to the next state's evaluation as a goto with ID 0;
        // AdvanceTransition runs that evaluation in the same step.
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition->m_HasFixedDuration;
        if (GotoStateInfo* info = input.m_GotoStateInfo)
        {
            info->m_StateID = 0;
            info->m_NormalizedTime = transition->m_TransitionOffset;
            // Turns the overshoot from a fraction of the old state into seconds, as the new state
            // may have another length: 0.05 of a 2 s state is 0.1 s, or 0.2 of a 0.5 s state. An
            // infinite duration is left out because 0 times infinity is not a number.
            info->m_DenormalizedTimeOffset =
                std::isinf(memory.m_CurrentStateDuration) ? 0.0f : passedBy * memory.m_CurrentStateDuration;
        }
        workspace.m_EventCodes[kNextStateSlot] = kStateBeginEvent;
        overshoot = passedBy;
        return TransitionListResult::kStarted;
    }
    return TransitionListResult::kNoneStarted;
}

// Moves the current state without looking at transitions or gotos to other states. Event codes are
// not cleared first, so a code already in the slot stays.
void EvaluateStateMachineCurrentOnly(const StateMachineConstant& machine, const StateMachineInput& input,
                                     StateMachineWorkspace& workspace, StateMachineMemory& memory,
                                     StateMachineOutput& output)
{
    const StateConstant* current = StateAt(machine, memory.m_CurrentStateIndex);
    if (current == nullptr)
        return;
    PrepareTrees(machine, current, input, output, StateTreePort::kCurrent);
    EvaluateState(machine, *current, input, workspace, memory, kCurrentStateSlot, output, true, false);
    SetAutoWeights(machine, input, memory, output);
}

void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input,
                          StateMachineWorkspace& workspace, StateMachineMemory& memory,
                          StateMachineOutput& output)
{
    workspace.m_Flags[kGotoDuringTransitionFlag] = 0;
    const StateConstant* current = StateAt(machine, memory.m_CurrentStateIndex);
    if (machine.m_StateConstantCount == 0 || current == nullptr)
    {
        // Without a state to play, no layer may contribute.
        for (uint32_t k = 0; k < memory.m_SynchronizedLayerCount; ++k)
            memory.m_SynchronizedLayerAutoWeightArray[k] = 0.0f;
        return;
    }
    // Emptied before any evaluation, since SetSlotIfEmpty would otherwise keep the last step's
    // codes.
    for (uint32_t& code : workspace.m_EventCodes)
        code = kNoStateMachineEvent;
    workspace.m_Flags[kTransitionCompletedFlag] = 0;
    const uint32_t layers = LayerCount(machine, output);
    // Carries out the switch left over by CompleteRunningTransition in the previous step, before
    // the current port is used again.
    if (memory.m_CleanAfterTransition)
    {
        for (uint32_t k = 0; input.m_Playables != nullptr && k < layers; ++k)
            input.m_Playables->CompleteTransition(k);
        memory.m_CleanAfterTransition = false;
        memory.m_InInterruptedTransition = false;
    }

    bool layer0Active = memory.m_InInterruptedTransition || TreeActive(input, 0, StateTreePort::kCurrent);
    if (!layer0Active || (memory.m_ResetPlayableGraph && !memory.m_InInterruptedTransition))
        PrepareTrees(machine, current, input, output, StateTreePort::kCurrent);
    // Full weight on the current state is the starting point; AdvanceTransition replaces it while
    // a transition runs.
    for (uint32_t k = 0; input.m_Playables != nullptr && k < layers; ++k)
    {
        input.m_Playables->SetMixerInputWeight(k, StateTreePort::kCurrent, 1.0f);
        input.m_Playables->SetMixerInputWeight(k, StateTreePort::kNext, 0.0f);
    }

    // Saved for the exit time window, as the evaluation below moves the field.
    const float currentBefore = memory.m_CurrentStatePreviousTime;
    if (!memory.m_InInterruptedTransition)
    {
        EvaluateState(machine, *current, input, workspace, memory, kCurrentStateSlot, output, true, false);
    }
    else
    {
        // While an interrupted transition runs, the current state's time stands still. Its speed
        // and duration are still refreshed because AdvanceTransition measures its step by that
        // duration.
        float speed = GetStateSpeed(*current, input, output.m_Values, memory, true);
        memory.m_CurrentStateDuration =
            speed == 0.0f ? kInfinity : memory.m_NextStateBaseDuration / std::fabs(speed);
        workspace.m_EventCodes[kCurrentStateSlot] = kStateContinueEvent;
    }
    // Saved before a goto or a new transition can overwrite the next state's fields, so an
    // interrupted state can still be reported.
    if (memory.m_InTransition)
    {
        memory.m_InterruptedStateIndex = memory.m_NextStateIndex;
        memory.m_InterruptedStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_InterruptedStateDuration = memory.m_NextStateDuration;
        memory.m_InterruptedStateSpeedModifier = memory.m_NextStateSpeedModifier;
    }
    SetAutoWeights(machine, input, memory, output);

    bool started = false;
    Goto(machine, input, workspace, memory, started);
    float overshoot = 0.0f;
    // Without a handle no list is tested, yet a goto or a transition already running still
    // advances below.
    if (input.m_Handle != nullptr)
    {
        TransitionTestResult result =
            TestTransitions(machine, input, workspace, memory, output, currentBefore);
        // A failed handle ends the step at once, before the next state is evaluated.
        if (result.m_Stopped)
            return;
        started = started || result.m_Started;
        overshoot = result.m_Overshoot;
    }
    // A transition started above gets its first weights in this same step.
    if (memory.m_InTransition)
        AdvanceTransition(machine, input, workspace, memory, output, started, overshoot);
}

} // namespace vovoraz
