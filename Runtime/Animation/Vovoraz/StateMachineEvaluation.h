#pragma once
// State machine evaluation: once a frame per state machine of a controller, advance the current state's
// time, start a requested jump, test transitions (exit times, conditions, interruption rules, selectors),
// advance a running transition and drive the two blend-tree inputs of each synchronized layer's
// state-machine mixer, reporting state events in the workspace's three slots.
//
// The mixers live in the playables area above this one: the evaluation reaches them through
// StateMachinePlayables, which the controller playable implements (and tests implement with plain
// records). The controller playable's validity check and its sub-state-machine notifications come through
// StateMachineHandle; a null handle skips the transition tests. Blend trees are evaluated here
// (EvaluateBlendTree into the output's records of the layer) and the weights handed to the mixer.
//
// The constant was checked when read; the evaluation still bounds every index it follows, and a chain of
// selectors that leads back to itself ends at state 0. Threads: one evaluation of a machine at a time.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/BlendTreeEvaluation.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"

namespace vovoraz
{

// Event codes of the workspace's slots (kNoStateMachineEvent: none).
inline constexpr uint32_t kStateBeginEvent = 25;
inline constexpr uint32_t kStateEndEvent = 26;
inline constexpr uint32_t kStateContinueEvent = 28;
// Slots: the current state, the next state, an interrupted transition.
inline constexpr uint32_t kCurrentStateSlot = 0;
inline constexpr uint32_t kNextStateSlot = 1;
inline constexpr uint32_t kInterruptedSlot = 2;
// Workspace flag bytes: foot IK wanted, a pose input held, a goto replaced a transition, a transition
// completed this frame.
inline constexpr uint32_t kFootIKFlag = 0;
inline constexpr uint32_t kPoseHeldFlag = 1;
inline constexpr uint32_t kGotoDuringTransitionFlag = 2;
inline constexpr uint32_t kTransitionCompletedFlag = 3;

// State identifiers from this one on name selector states.
inline constexpr uint32_t kSelectorStateBase = 30000;

enum class StateMachineNotification : uint32_t
{
    kEnter = 32,
    kExit = 64,
};

enum class ConditionMode : uint32_t
{
    kIf = 1,
    kIfNot = 2,
    kGreater = 3,
    kLess = 4,
    kEquals = 6,
    kNotEqual = 7,
};

enum class InterruptionSource : int32_t
{
    kNone = 0,
    kSource = 1,
    kDestination = 2,
    kSourceThenDestination = 3,
    kDestinationThenSource = 4,
};

// The ports of a state-machine mixer that hold state trees.
enum class StateTreePort : uint32_t
{
    kCurrent = 0,
    kNext = 1,
};

class StateMachineHandle
{
public:
    virtual ~StateMachineHandle() = default;
    virtual bool IsValid() const = 0;
    virtual bool AcceptsNotifications() const = 0;
    virtual void Notify(uint32_t fullPathID, StateMachineNotification code) = 0;
};

// The state-machine mixer of each synchronized layer and the blend trees at its ports.
class StateMachinePlayables
{
public:
    virtual ~StateMachinePlayables() = default;
    virtual void SetMixerInputWeight(uint32_t layer, StateTreePort port, float weight) = 0;
    virtual void ClearTreeWeights(uint32_t layer, StateTreePort port) = 0;
    virtual bool TreeHasActiveInput(uint32_t layer, StateTreePort port) const = 0;
    virtual void SetBlendTreeLeaves(uint32_t layer, StateTreePort port, const BlendTreeConstant& tree,
                                    const StateConstant& state) = 0;
    // The leaf weights of an evaluated tree (output) given to the tree's clip inputs.
    virtual void SetBlendTreeLeafWeights(uint32_t layer, StateTreePort port, const StateConstant& state,
                                         const BlendTreeOutput& output, float cycleOffset, bool mirror) = 0;
    // Answers whether any clip input has weight.
    virtual bool SetBlendTreeTimes(uint32_t layer, StateTreePort port, float time, float infoTime,
                                   float previousTime, float length, float speedMultiplier,
                                   bool timeParameterDriven) = 0;
    virtual void SetBlendTreePoseWeight(uint32_t layer, StateTreePort port, bool on) = 0;
    virtual void InterruptTransition(uint32_t layer, bool footIK, bool flag) = 0;
    virtual bool GetInterruptedFlag(uint32_t layer) const = 0;
    virtual void CompleteTransition(uint32_t layer) = 0;
    // Asks the pose node parked at the mixer's transition slot to capture and replay.
    virtual void RequestParkedReplay(uint32_t layer) = 0;
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    uint32_t m_PrepareWord = 0;
    float m_Speed = 1.0f;
    const ValueArray* m_Values = nullptr;
    const float* m_SynchronizedLayerTimingWeights = nullptr; // one per synchronized layer; null reads 1
    GotoStateInfo* m_GotoStateInfo = nullptr;
    int32_t m_FirstEval = 0;
    StateMachineHandle* m_Handle = nullptr;
    uint32_t m_LayerIndex = 0;
    StateMachinePlayables* m_Playables = nullptr; // null: nothing is driven, trees count as active
    BlendTreeClipList m_Clips;
};

// The time window a transition is tested against.
struct TransitionWindow
{
    float m_Current = 0.0f;
    float m_Previous = 0.0f;
    float m_SpeedModifier = 1.0f;
};

void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input,
                          StateMachineWorkspace& workspace, StateMachineMemory& memory,
                          StateMachineOutput& output);
void EvaluateStateMachineCurrentOnly(const StateMachineConstant& machine, const StateMachineInput& input,
                                     StateMachineWorkspace& workspace, StateMachineMemory& memory,
                                     StateMachineOutput& output);
void EvaluateState(const StateMachineConstant& machine, const StateConstant& state,
                   const StateMachineInput& input, StateMachineWorkspace& workspace,
                   StateMachineMemory& memory, uint32_t eventSlot, StateMachineOutput& output, bool isCurrent,
                   bool applyStart);

float GetStateSpeed(const StateConstant& state, const StateMachineInput& input,
                    const ValueArrayConstant* values, StateMachineMemory& memory, bool isCurrent);
float GetStateDuration(const StateMachineConstant& machine, const StateConstant& state,
                       const StateMachineInput& input, StateMachineOutput& output, bool isCurrent);

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* values,
                       const ValueArray* valueArray);
// Passed or not; overshoot is the normalised time past the exit time.
bool EvaluateTransition(const TransitionConstant& transition, const TransitionWindow& window,
                        const ValueArrayConstant* values, const ValueArray* valueArray, float& overshoot);
void ConsumeTriggers(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count,
                     const ValueArrayConstant* values, const ValueArray* valueArray,
                     StateMachineOutput& output);
// The state index an identifier leads to through selectors; 0 when none holds or the handle fails.
uint32_t ResolveDestination(const StateMachineConstant& machine, uint32_t identifier,
                            const StateMachineInput& input, StateMachineMemory& memory,
                            StateMachineOutput& output);
const TransitionConstant* GetRunningTransition(const StateMachineConstant& machine,
                                               const StateMachineMemory& memory);

enum class TransitionListResult
{
    kNoneStarted,
    kStarted,
    kHandleFailed,
};

// Tests the first count transitions of the list in order and starts the first that passes.
TransitionListResult EvaluateTransitionList(const StateMachineConstant& machine,
                                            const OffsetPtr<OffsetPtr<TransitionConstant>>& list,
                                            uint32_t count, const TransitionWindow& window,
                                            const StateMachineInput& input, StateMachineWorkspace& workspace,
                                            StateMachineMemory& memory, StateMachineOutput& output,
                                            int32_t sourceIndex, float& overshoot);

} // namespace vovoraz
