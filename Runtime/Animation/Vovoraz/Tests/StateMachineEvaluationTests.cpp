/*
 * Runs the state machine evaluation frame by frame on machines built in memory and checks the
 * state, events and notifications it leaves behind. MachineFixture owns everything an evaluation
 * touches: constants made by the builder, parameter values, memory, workspace, output, and fakes
 * that record the calls for mixers and notifications. Tests add states and selectors, call Finish,
 * which wires the pointers and performs the first evaluation, and then alternate between setting
 * parameters and calling Frame. Exit times, conditions, destinations and durations are also tested
 * by calling their functions directly.
 */
#include "Runtime/Animation/Vovoraz/StateMachineEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/Tests/ControllerConstantBuilder.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr uint32_t kGo = 501;    // trigger
constexpr uint32_t kFlag = 502;  // bool
constexpr uint32_t kCount = 503; // int
constexpr uint32_t kSpeed = 504; // float
constexpr uint32_t kOther = 505; // trigger

// Mixer records of plain flags: a tree is active when its last leaf weights had one above 0.
class FakePlayables final : public StateMachinePlayables
{
public:
    struct Layer
    {
        // Indexed by StateTreePort. CompleteTransition moves entry 1 to entry 0, so entry 0
        // belongs to the tree that remains after a transition.
        bool m_Active[2] = {false, false};
        float m_MixerWeights[2] = {0, 0};
        bool m_InterruptedFlag = false;
    };
    std::vector<Layer> m_Layers;
    int m_Interrupts = 0, m_Completes = 0, m_Replays = 0, m_Prepares = 0;

    explicit FakePlayables(uint32_t layers) : m_Layers(layers) {}

    void SetMixerInputWeight(uint32_t layer, StateTreePort port, float weight) override
    {
        m_Layers[layer].m_MixerWeights[uint32_t(port)] = weight;
    }
    void ClearTreeWeights(uint32_t layer, StateTreePort port) override
    {
        m_Layers[layer].m_Active[uint32_t(port)] = false;
    }
    bool TreeHasActiveInput(uint32_t layer, StateTreePort port) const override
    {
        return m_Layers[layer].m_Active[uint32_t(port)];
    }
    void SetBlendTreeLeaves(uint32_t, StateTreePort, const BlendTreeConstant&, const StateConstant&) override
    {
        ++m_Prepares;
    }
    void SetBlendTreeLeafWeights(uint32_t layer, StateTreePort port, const StateConstant&,
                                 const BlendTreeOutput& output, float, bool) override
    {
        bool active = false;
        // The leaf list ends at the first clip index of -1 or at the capacity, whichever comes
        // first. Entries behind the marker may be left over from an earlier tree and must not
        // count as active.
        for (uint32_t i = 0; i < output.m_Capacity && output.m_Leaves[i].m_ClipIndex != -1; ++i)
            active = active || output.m_Leaves[i].m_Weight > 0.0f;
        m_Layers[layer].m_Active[uint32_t(port)] = active;
    }
    bool SetBlendTreeTimes(uint32_t layer, StateTreePort port, float, float, float, float, float,
                           bool) override
    {
        return m_Layers[layer].m_Active[uint32_t(port)];
    }
    void SetBlendTreePoseWeight(uint32_t, StateTreePort, bool) override {}
    void InterruptTransition(uint32_t layer, bool, bool flag) override
    {
        ++m_Interrupts;
        m_Layers[layer].m_InterruptedFlag = flag;
    }
    bool GetInterruptedFlag(uint32_t layer) const override { return m_Layers[layer].m_InterruptedFlag; }
    void CompleteTransition(uint32_t layer) override
    {
        ++m_Completes;
        Layer& l = m_Layers[layer];
        // The order matters: the incoming tree's activity is taken over before its own slot is
        // cleared. The other way round, both would end up inactive.
        l.m_Active[0] = l.m_Active[1];
        l.m_Active[1] = false;
        l.m_InterruptedFlag = false;
    }
    void RequestParkedReplay(uint32_t) override { ++m_Replays; }
};

// Collects notifications and can become invalid in the middle of an evaluation, which lets a test
// see how far the evaluation continues after that.
class FakeHandle final : public StateMachineHandle
{
public:
    bool m_Valid = true;
    bool m_FailOnNotify = false;
    std::vector<std::pair<uint32_t, StateMachineNotification>> m_Notifications;

    bool IsValid() const override { return m_Valid; }
    bool AcceptsNotifications() const override { return true; }
    void Notify(uint32_t fullPathID, StateMachineNotification code) override
    {
        // Recorded before the handle turns invalid, so the notification that caused the failure
        // can still be checked.
        m_Notifications.emplace_back(fullPathID, code);
        if (m_FailOnNotify)
            m_Valid = false;
    }
};

// With these defaults a transition never fires: it needs an exit time or at least one condition. A
// duration of 0 makes it complete in the frame in which it starts.
struct TransitionSpec
{
    uint32_t destination = 0;
    std::vector<ConditionConstant> conditions;
    bool hasExitTime = false;
    float exitTime = 0.0f;
    float duration = 0.0f;
    bool fixed = false;
    int32_t interruption = 0;
    // Restricts interruption from the source state to transitions listed before the running one.
    // Tests that want list position to play no part set it to false.
    bool ordered = true;
    bool toSelf = false;
};

// A machine of one synchronized layer whose states each play one clip of the length given.
class MachineFixture
{
public:
    // Must stay declared before m_Parameters: members are initialised in declaration order, and
    // the parameters are built with this builder.
    TreeBuilder m_Builder;
    Parameters m_Parameters;
    std::vector<const ClipMuscleConstant*> m_Clips;
    std::vector<StateConstant*> m_States;
    std::vector<TransitionConstant*> m_AnyState;
    std::vector<SelectorStateConstant*> m_Selectors;
    StateMachineConstant* m_Machine = nullptr;
    StateMachineMemory m_Memory;
    StateMachineWorkspace m_Workspace;
    StateMachineOutput m_Output;
    SynchronizedLayerBlend m_Blend;
    // Four entries per array match the node count and leaf capacity set in Finish. The trees made
    // by AddState have one leaf each, so this is ample; a larger tree needs larger arrays and
    // counts.
    std::vector<float> m_NodeWeights = std::vector<float>(4), m_ChildWeights = std::vector<float>(4),
                       m_FreeformWeights = std::vector<float>(4);
    std::vector<Vector2f> m_Points = std::vector<Vector2f>(4);
    std::vector<BlendTreeLeafOutput> m_Leaves = std::vector<BlendTreeLeafOutput>(4);
    std::vector<bool> m_ConsumedStore;
    // Parallel to the bool values of the parameters: entry i set to true means that the trigger at
    // bool index i was used up. Bools and triggers share this index range.
    bool m_Consumed[8] = {};
    float m_AutoWeight[1] = {0};
    GotoStateInfo m_Goto;
    FakePlayables m_Playables{1};
    FakeHandle m_Handle;
    StateMachineInput m_Input;

    MachineFixture()
        : m_Parameters(m_Builder, Parameters::Typed{},
                       std::vector<TypedParameter>{{kGo, kTriggerParameterType, 0},
                                                   {kFlag, kBoolParameterType, 0},
                                                   {kCount, kIntParameterType, 0},
                                                   {kSpeed, kFloatParameterType, 1},
                                                   {kOther, kTriggerParameterType, 0}})
    {
    }

    ConditionConstant Condition(ConditionMode mode, uint32_t id, float threshold = 0.0f)
    {
        ConditionConstant c;
        c.m_ConditionMode = uint32_t(mode);
        c.m_EventID = id;
        c.m_EventThreshold = threshold;
        return c;
    }

    template <class T>
    void Conditions(T& owner, const std::vector<ConditionConstant>& conditions)
    {
        auto* slots = m_Builder.NewArray<OffsetPtr<ConditionConstant>>(conditions.size());
        for (size_t i = 0; i < conditions.size(); ++i)
        {
            // The condition is copied into builder memory, so the caller's vector may be a
            // temporary.
            auto* c = m_Builder.New<ConditionConstant>();
            *c = conditions[i];
            slots[i].Set(c);
        }
        owner.m_ConditionConstantCount = uint32_t(conditions.size());
        owner.m_ConditionConstantArray.Set(conditions.empty() ? nullptr : slots);
    }

    // Only builds the record. It belongs to no state until AddState lists it, which is why tests
    // can also pass the result straight to EvaluateTransition.
    TransitionConstant* Transition(const TransitionSpec& spec)
    {
        auto* t = m_Builder.New<TransitionConstant>();
        Conditions(*t, spec.conditions);
        t->m_DestinationState = spec.destination;
        t->m_HasExitTime = spec.hasExitTime;
        t->m_ExitTime = spec.exitTime;
        t->m_TransitionDuration = spec.duration;
        t->m_HasFixedDuration = spec.fixed;
        t->m_InterruptionSource = spec.interruption;
        t->m_OrderedInterruption = spec.ordered;
        t->m_CanTransitionToSelf = spec.toSelf;
        return t;
    }

    template <class T>
    void Slots(uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, const std::vector<T*>& records)
    {
        auto* slots = m_Builder.NewArray<OffsetPtr<T>>(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            slots[i].Set(records[i]);
        count = uint32_t(records.size());
        data.Set(records.empty() ? nullptr : slots);
    }

    // Returns the state's index, which is what transitions name as their destination. Destinations
    // are usually written as literals before the target exists, so the order of the AddState calls
    // defines their meaning.
    uint32_t AddState(uint32_t nameID, float clipLength, const std::vector<TransitionSpec>& transitions)
    {
        auto* clip = m_Builder.New<ClipMuscleConstant>();
        clip->m_StartTime = 0.0f;
        clip->m_StopTime = clipLength;
        m_Clips.push_back(clip);
        auto* state = m_Builder.New<StateConstant>();
        state->m_NameID = nameID;
        state->m_Speed = 1.0f;
        state->m_WriteDefaultValues = true;
        // One clip and one state are added per call, so the state count before the push is also
        // the index of the clip just added. The leaf relies on the two lists growing in step.
        BlendTreeConstant* tree = m_Builder.Tree({m_Builder.Leaf(uint32_t(m_States.size()))});
        Slots(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray,
              std::vector<BlendTreeConstant*>{tree});
        m_Builder.Array(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray,
                        std::vector<int32_t>{0});
        std::vector<TransitionConstant*> list;
        for (const TransitionSpec& spec : transitions)
            list.push_back(Transition(spec));
        Slots(state->m_TransitionConstantCount, state->m_TransitionConstantArray, list);
        m_States.push_back(state);
        return uint32_t(m_States.size() - 1);
    }

    // Selectors are addressed as kSelectorStateBase plus their position, so the order of these
    // calls matters as it does for states. Their transitions have a destination and conditions,
    // but no exit time or duration.
    void AddSelector(bool entry, uint32_t fullPathID,
                     const std::vector<std::pair<uint32_t, std::vector<ConditionConstant>>>& ts)
    {
        auto* selector = m_Builder.New<SelectorStateConstant>();
        selector->m_IsEntry = entry;
        selector->m_FullPathID = fullPathID;
        std::vector<SelectorTransitionConstant*> list;
        for (const auto& [destination, conditions] : ts)
        {
            auto* t = m_Builder.New<SelectorTransitionConstant>();
            t->m_Destination = destination;
            Conditions(*t, conditions);
            list.push_back(t);
        }
        Slots(selector->m_TransitionConstantCount, selector->m_TransitionConstantArray, list);
        m_Selectors.push_back(selector);
    }

    // Call once, after the last AddState and AddSelector. It stores the list contents and the raw
    // address of the clip vector, so a state added later would be missing from the machine and
    // could leave the clip pointer dangling.
    void Finish()
    {
        m_Machine = m_Builder.New<StateMachineConstant>();
        Slots(m_Machine->m_StateConstantCount, m_Machine->m_StateConstantArray, m_States);
        Slots(m_Machine->m_AnyStateTransitionConstantCount, m_Machine->m_AnyStateTransitionConstantArray,
              m_AnyState);
        Slots(m_Machine->m_SelectorStateConstantCount, m_Machine->m_SelectorStateConstantArray, m_Selectors);
        m_Machine->m_SynchronizedLayerCount = 1;

        m_Memory.m_SynchronizedLayerCount = 1;
        // The memory and output point into the fixture's own members, so a fixture must stay where
        // it is after this call.
        m_Memory.m_SynchronizedLayerAutoWeightArray.Set(m_AutoWeight);
        m_Blend.m_Workspace.m_NodeCount = 4;
        m_Blend.m_Workspace.m_NodeWeights = m_NodeWeights.data();
        m_Blend.m_Workspace.m_ChildWeights = m_ChildWeights.data();
        m_Blend.m_Workspace.m_FreeformWeights = m_FreeformWeights.data();
        m_Blend.m_Workspace.m_FreeformPoints = m_Points.data();
        m_Blend.m_Output.m_Leaves = m_Leaves.data();
        m_Blend.m_Output.m_Capacity = 4;
        m_Output.m_SynchronizedLayerCount = 1;
        m_Output.m_Blends = &m_Blend;
        m_Output.m_Values = m_Parameters.m_Constant;
        m_Output.m_TriggerConsumed = m_Consumed;

        m_Input.m_DeltaTime = 1.0f / 60.0f;
        m_Input.m_Values = m_Parameters.m_Array;
        m_Input.m_GotoStateInfo = &m_Goto;
        m_Input.m_Handle = &m_Handle;
        m_Input.m_Playables = &m_Playables;
        m_Input.m_Clips.m_Clips = m_Clips.data();
        m_Input.m_Clips.m_Count = uint32_t(m_Clips.size());
        // The first evaluation is flagged as such and already advances time by 1/60 s. Tests that
        // count frames have to add this step, and a different frame time set afterwards does not
        // change it.
        m_Input.m_FirstEval = 1;
        EvaluateStateMachineCurrentOnly(*m_Machine, m_Input, m_Workspace, m_Memory, m_Output);
        m_Input.m_FirstEval = 0;
    }

    // One frame; consumed triggers are cleared afterwards, as the controller playable does.
    void Frame()
    {
        EvaluateStateMachine(*m_Machine, m_Input, m_Workspace, m_Memory, m_Output);
        for (uint32_t i = 0; i < 8; ++i)
        {
            // Clearing after the evaluation lets a trigger fire once and then disappear. The check
            // also keeps the loop from touching bool indices beyond the few parameters that exist.
            if (m_Consumed[i])
            {
                m_Parameters.m_Array->m_BoolValues[i] = false;
                m_Consumed[i] = false;
                ++m_ConsumedCount;
            }
        }
    }
    int m_ConsumedCount = 0;

    // Fires the transition on kGo and lets it run one more frame: it is running towards `next`.
    void StartRunningTransition(uint32_t next)
    {
        m_Parameters.Set(kGo, 1);
        Frame();
        ASSERT_TRUE(m_Memory.m_InTransition);
        ASSERT_EQ(m_Memory.m_NextStateIndex, next);
        Frame();
    }
};

TEST(StateMachineEvaluationTests, ExitTimesPassAcrossLoopsOnceOrBackwards)
{
    struct Case
    {
        float exitTime;
        float previous, current, modifier;
        bool passes;
        float overshoot;
    };
    // Exit times below 1 repeat in each loop: 1.70 to 1.80 passes 1.75 by 0.05, and 0.90 to 1.76
    // passes it by 0.01. Above 1 they are absolute, so 2.5 is passed from 2.4 to 2.6 but not from
    // 3.4 to 3.6. Running backwards, 0.80 to 0.70 passes 0.75 with an overshoot of -0.05.
    const std::vector<Case> cases = {
        {0.75f, 0.70f, 0.80f, 1, true, 0.05f},   {0.75f, 1.70f, 1.80f, 1, true, 0.05f},
        {0.75f, 2.74f, 2.76f, 1, true, 0.01f},   {0.75f, 0.76f, 0.90f, 1, false, 0},
        {0.75f, 0.90f, 1.76f, 1, true, 0.01f},   {0.75f, 0.95f, 1.05f, 1, false, 0},
        {0.75f, 0.80f, 0.70f, -1, true, -0.05f}, {0.75f, 0.70f, 0.80f, -1, false, 0},
        {0.75f, 1.20f, 0.70f, -1, true, -0.05f}, {2.5f, 2.4f, 2.6f, 1, true, 0.1f},
        {2.5f, 0.4f, 0.6f, 1, false, 0},         {2.5f, 3.4f, 3.6f, 1, false, 0},
        {2.5f, 2.6f, 2.4f, -1, true, -0.1f},     {0.0f, -0.01f, 0.01f, 1, true, 0.01f},
    };
    MachineFixture fixture;
    for (const Case& c : cases)
    {
        TransitionSpec spec;
        spec.hasExitTime = true;
        spec.exitTime = c.exitTime;
        TransitionConstant* t = fixture.Transition(spec);
        // A value that no case expects, so an overshoot that was not written on success stands
        // out.
        float overshoot = -9.0f;
        // The window takes the current time first and the previous one second, the reverse of the
        // case table. The sign of the modifier gives the direction; the same interval 0.70 to 0.80
        // passes with 1 and fails with -1.
        bool passed =
            EvaluateTransition(*t, TransitionWindow{c.current, c.previous, c.modifier},
                               fixture.m_Parameters.m_Constant, fixture.m_Parameters.m_Array, overshoot);
        EXPECT_EQ(passed, c.passes) << c.exitTime << " " << c.previous << " -> " << c.current;
        if (c.passes)
        {
            EXPECT_NEAR(overshoot, c.overshoot, 1e-5f)
                << c.exitTime << " " << c.previous << " -> " << c.current;
        }
    }
}

// Times summed from float frame steps fall a little short of the exact sum (sixty steps of 1/60 end at
// 0.9999997): an exit time on a loop boundary still fires on the frame that reaches it, once.
TEST(StateMachineEvaluationTests, ExitTimesReachedBySummedFrameStepsFireOnThatFrameOnce)
{
    struct Case
    {
        float exitTime;
        int steps;   // frames run
        float speed; // normalised step sign
        int firesAt; // the one frame that fires (1-based)
    };
    const std::vector<Case> cases = {
        {1.0f, 130, 1, 60},
        {2.0f, 130, 1, 120},
        {0.5f, 40, 1, 30},
        {0.5f, 40, -1, 30},
    };
    MachineFixture fixture;
    for (const Case& c : cases)
    {
        TransitionSpec spec;
        spec.hasExitTime = true;
        spec.exitTime = c.exitTime;
        TransitionConstant* t = fixture.Transition(spec);
        const float step = 1.0f / 60.0f;
        // The backward case starts at 2, and 30 steps bring it to 1.5, which is the 0.5 point of
        // that loop.
        float time = c.speed > 0 ? 0.0f : 2.0f;
        std::vector<int> fired;
        for (int frame = 1; frame <= c.steps; ++frame)
        {
            // The previous time is the exact float the last frame ended on. Recomputing it from
            // the frame number would leave tiny gaps or overlaps between windows and hide the
            // rounding under test.
            const float previous = time;
            time += c.speed * step;
            float overshoot = 0.0f;
            if (EvaluateTransition(*t, TransitionWindow{time, previous, c.speed},
                                   fixture.m_Parameters.m_Constant, fixture.m_Parameters.m_Array, overshoot))
            {
                fired.push_back(frame);
                EXPECT_LT(std::fabs(overshoot), step) << c.exitTime;
                // Overshoot and speed must not disagree in sign. When the sum stops just short of
                // the boundary, the transition still fires, but it must not report having fired
                // too early.
                EXPECT_GE(overshoot * c.speed, 0.0f) << c.exitTime;
            }
        }
        ASSERT_FALSE(fired.empty()) << c.exitTime;
        EXPECT_EQ(fired.front(), c.firesAt) << c.exitTime << " speed " << c.speed;
        // An exit time of 2 is passed once in 130 steps. One of 1 or less may come round again in
        // the next loop, so there only two firings on neighbouring frames count as a mistake.
        if (c.exitTime > 1.0f)
            EXPECT_EQ(fired.size(), 1u) << c.exitTime;
        else
            for (size_t i = 1; i < fired.size(); ++i)
                EXPECT_GT(fired[i] - fired[i - 1], 1) << c.exitTime << ": fired on two frames in a row";
    }
}

TEST(StateMachineEvaluationTests, TransitionsNeedAnExitTimeOrConditionsThatHold)
{
    MachineFixture fixture;
    fixture.m_Parameters.Set(kFlag, 1);
    TransitionSpec none;
    TransitionSpec conditionOnly;
    conditionOnly.conditions = {fixture.Condition(ConditionMode::kIf, kFlag)};
    // The window from 0.4 to 0.6 does pass 0.5, but the flag is set and kIfNot fails. Exit time
    // and conditions must both hold.
    TransitionSpec exitAndFailing;
    exitAndFailing.hasExitTime = true;
    exitAndFailing.exitTime = 0.5f;
    exitAndFailing.conditions = {fixture.Condition(ConditionMode::kIfNot, kFlag)};
    const TransitionWindow window{0.6f, 0.4f, 1.0f};
    float overshoot;
    const auto* values = fixture.m_Parameters.m_Constant;
    const auto* array = fixture.m_Parameters.m_Array;
    // Without exit time and conditions there is nothing that could let the transition fire, and an
    // empty condition list does not count as fulfilled.
    EXPECT_FALSE(EvaluateTransition(*fixture.Transition(none), window, values, array, overshoot));
    EXPECT_TRUE(EvaluateTransition(*fixture.Transition(conditionOnly), window, values, array, overshoot));
    EXPECT_FALSE(EvaluateTransition(*fixture.Transition(exitAndFailing), window, values, array, overshoot));
}

TEST(StateMachineEvaluationTests, ConditionModesByParameterType)
{
    struct Case
    {
        ConditionMode mode;
        uint32_t id;
        float value;
        float threshold;
        bool expected;
    };
    // The parameter's type decides which modes apply. kIfNot does not hold for a trigger, even an
    // unset one; kGreater does not hold for a bool; kEquals works on the int 3 but not on the
    // float 3. An int is compared with a fractional threshold without rounding it, so 2 < 2.5
    // holds, and kGreater is strict at 1.5.
    const std::vector<Case> cases = {
        {ConditionMode::kIf, kFlag, 1, 0, true},
        {ConditionMode::kIf, kFlag, 0, 0, false},
        {ConditionMode::kIf, kGo, 1, 0, true},
        {ConditionMode::kIfNot, kFlag, 0, 0, true},
        {ConditionMode::kIfNot, kGo, 0, 0, false},
        {ConditionMode::kGreater, kSpeed, 2, 1.5f, true},
        {ConditionMode::kGreater, kSpeed, 1.5f, 1.5f, false},
        {ConditionMode::kLess, kCount, 2, 2.5f, true},
        {ConditionMode::kGreater, kFlag, 1, 0, false},
        {ConditionMode::kEquals, kCount, 3, 3, true},
        {ConditionMode::kEquals, kSpeed, 3, 3, false},
        {ConditionMode::kNotEqual, kCount, 3, 4, true},
        {ConditionMode::kNotEqual, kCount, 4, 4, false},
        {ConditionMode(5), kCount, 4, 4, false},
        {ConditionMode::kIf, 999, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        MachineFixture fixture;
        // 999 is not among the parameters, so there is nothing to set. The condition on it must
        // simply fail.
        if (c.id != 999)
            fixture.m_Parameters.Set(c.id, c.value);
        ConditionConstant condition = fixture.Condition(c.mode, c.id, c.threshold);
        EXPECT_EQ(EvaluateCondition(condition, fixture.m_Parameters.m_Constant, fixture.m_Parameters.m_Array),
                  c.expected)
            << "mode " << uint32_t(c.mode) << " id " << c.id;
    }
}

// The shape of the sample controller: Idle, then Spin on the trigger with a fixed 0.125 s transition, back
// to Idle at exit time 1 with another; both clips last 1 s. Frames of 1/64 s keep every time exact.
TEST(StateMachineEvaluationTests, TriggeredTransitionAndExitTimeFollowTheFrames)
{
    MachineFixture fixture;
    TransitionSpec go;
    go.destination = 1;
    go.conditions = {fixture.Condition(ConditionMode::kIf, kGo)};
    go.duration = 0.125f;
    go.fixed = true;
    TransitionSpec back;
    back.destination = 0;
    back.hasExitTime = true;
    back.exitTime = 1.0f;
    back.duration = 0.125f;
    back.fixed = true;
    fixture.AddState(11, 1.0f, {go});
    fixture.AddState(12, 1.0f, {back});
    fixture.Finish();
    fixture.m_Input.m_DeltaTime = 1.0f / 64.0f;
    // The evaluation inside Finish has already entered the default state, and its begin event is
    // still in the workspace.
    EXPECT_EQ(fixture.m_Workspace.m_EventCodes[kCurrentStateSlot], kStateBeginEvent);

    std::vector<std::string> log;
    bool wasInTransition = false;
    for (int frame = 1; frame <= 128; ++frame)
    {
        if (frame == 32)
            fixture.m_Parameters.Set(kGo, 1);
        // Frame clears the consumed flags itself, so the running count is the trace they leave
        // behind. Comparing it before and after shows in which frame the trigger was used.
        int consumedBefore = fixture.m_ConsumedCount;
        fixture.Frame();
        if (fixture.m_ConsumedCount != consumedBefore)
            log.push_back("consumed " + std::to_string(frame));
        // Only changes are logged, by comparison with the previous frame. A transition that lasts
        // eight frames thus yields one line at its start and one at its end.
        if (fixture.m_Memory.m_InTransition && !wasInTransition)
            log.push_back("transition " + std::to_string(frame) + " " +
                          std::to_string(fixture.m_Memory.m_CurrentStateIndex) + "->" +
                          std::to_string(fixture.m_Memory.m_NextStateIndex));
        if (!fixture.m_Memory.m_InTransition && wasInTransition)
            log.push_back("state " + std::to_string(frame) + " " +
                          std::to_string(fixture.m_Memory.m_CurrentStateIndex));
        wasInTransition = fixture.m_Memory.m_InTransition;
    }
    // Spin starts at time 0 in frame 32 and reaches 1 in frame 32 + 64.
    const std::vector<std::string> expected = {"consumed 32", "transition 32 0->1", "state 40 1",
                                               "transition 96 1->0", "state 104 0"};
    // 0.125 s at 1/64 s per frame are 8 frames, so the transitions end in frames 40 and 104.
    // Spin's time runs from frame 32, not from the end of the transition, which puts its exit at
    // 96.
    EXPECT_EQ(log, expected);
    EXPECT_EQ(fixture.m_Playables.m_Completes, 2);
}

TEST(StateMachineEvaluationTests, ZeroDurationCompletesInTheFrameItStarts)
{
    MachineFixture fixture;
    TransitionSpec t;
    t.destination = 1;
    t.hasExitTime = true;
    t.exitTime = 0.75f;
    fixture.AddState(11, 1.0f, {t});
    fixture.AddState(12, 1.0f, {});
    fixture.Finish();
    int frame = 0;
    // The limit of 100 ends the loop if the transition never fires; the frame check below then
    // reports it.
    while (fixture.m_Memory.m_CurrentStateIndex == 0 && frame < 100)
    {
        ++frame;
        fixture.Frame();
    }
    // The set-up's evaluation took the first step: the 45th step, frame 44, reaches 45 / 60 = 0.75.
    EXPECT_EQ(frame, 44);
    EXPECT_FALSE(fixture.m_Memory.m_InTransition);
    // Start and end fall into the same evaluation, so the old state's end and the new state's
    // begin are reported together, while the machine already counts as not in transition.
    EXPECT_EQ(fixture.m_Workspace.m_EventCodes[kCurrentStateSlot], kStateEndEvent);
    EXPECT_EQ(fixture.m_Workspace.m_EventCodes[kNextStateSlot], kStateBeginEvent);
    EXPECT_EQ(fixture.m_Workspace.m_Flags[kTransitionCompletedFlag], 1);
    EXPECT_TRUE(fixture.m_Memory.m_CleanAfterTransition);
    EXPECT_EQ(fixture.m_Memory.m_ExitStateIndex, 0u);
    // The frame after a completed transition does the clean-up. The flags that describe the
    // completion are valid for one frame only, so whoever needs them must read them before the
    // next evaluation.
    fixture.Frame();
    EXPECT_FALSE(fixture.m_Memory.m_CleanAfterTransition);
    EXPECT_EQ(fixture.m_Playables.m_Completes, 1);
    EXPECT_EQ(fixture.m_Workspace.m_Flags[kTransitionCompletedFlag], 0);
}

TEST(StateMachineEvaluationTests, NoSelfTransitionWhileIdle)
{
    for (bool toSelf : {false, true})
    {
        MachineFixture fixture;
        TransitionSpec t;
        t.destination = 0;
        t.hasExitTime = true;
        t.exitTime = 0.5f;
        t.duration = 0.25f;
        t.toSelf = toSelf;
        fixture.AddState(11, 1.0f, {t});
        fixture.Finish();
        bool entered = false;
        // The set-up step and 40 frames reach 41/60, about 0.68, so the exit time of 0.5 is
        // certainly passed. Only toSelf then decides whether the state may start over.
        for (int frame = 0; frame < 40; ++frame)
        {
            fixture.Frame();
            entered = entered || fixture.m_Memory.m_InTransition;
        }
        EXPECT_EQ(entered, toSelf);
    }
}

TEST(StateMachineEvaluationTests, OrderedInterruptionTestsOnlyEarlierTransitions)
{
    struct Case
    {
        uint32_t trigger;
        bool interrupts;
        uint32_t next;
    };
    // From state 0: [to 1 on kOther, to 2 on kGo (the running one), to 3 on kFlag].
    const std::vector<Case> cases = {{kOther, true, 1}, {kFlag, false, 2}};
    for (const Case& c : cases)
    {
        MachineFixture fixture;
        TransitionSpec first, running, later;
        first.destination = 1;
        first.conditions = {fixture.Condition(ConditionMode::kIf, kOther)};
        running.destination = 2;
        running.conditions = {fixture.Condition(ConditionMode::kIf, kGo)};
        // Long enough that the transition is still running when the interrupting condition is set.
        running.duration = 10.0f;
        running.interruption = int32_t(InterruptionSource::kSource);
        later.destination = 3;
        later.conditions = {fixture.Condition(ConditionMode::kIf, kFlag)};
        fixture.AddState(11, 1.0f, {first, running, later});
        fixture.AddState(12, 1.0f, {});
        fixture.AddState(13, 1.0f, {});
        fixture.AddState(14, 1.0f, {});
        fixture.Finish();
        fixture.StartRunningTransition(2);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        fixture.m_Parameters.Set(c.trigger, 1);
        fixture.Frame();
        EXPECT_EQ(fixture.m_Memory.m_NextStateIndex, c.next);
        EXPECT_EQ(fixture.m_Memory.m_InInterruptedTransition, c.interrupts);
        EXPECT_EQ(fixture.m_Workspace.m_EventCodes[kInterruptedSlot],
                  c.interrupts ? kStateEndEvent : kNoStateMachineEvent);
        EXPECT_EQ(fixture.m_Playables.m_Interrupts, c.interrupts ? 1 : 0);
        EXPECT_EQ(fixture.m_Playables.m_Replays, c.interrupts ? 1 : 0);
        if (!c.interrupts)
            continue;
        // State 2 was the target of the running transition and never became current. It is
        // remembered as the interrupted state, and the end event in kInterruptedSlot belongs to
        // it.
        EXPECT_EQ(fixture.m_Memory.m_InterruptedStateIndex, 2u);
        // The interrupting transition (duration 0) completes at once; the next frame cleans up the layout.
        EXPECT_EQ(fixture.m_Memory.m_CurrentStateIndex, 1u);
        EXPECT_TRUE(fixture.m_Memory.m_CleanAfterTransition);
        fixture.Frame();
        EXPECT_EQ(fixture.m_Playables.m_Completes, 1);
        EXPECT_FALSE(fixture.m_Memory.m_InInterruptedTransition);
        EXPECT_FALSE(fixture.m_Memory.m_CleanAfterTransition);
        EXPECT_FALSE(fixture.m_Memory.m_InTransition);
    }
}

// The interruption source of the running transition decides which state's list may interrupt it, and
// in which order: the source state's list (to 2 on kOther) or the destination's (to 3 on kFlag).
TEST(StateMachineEvaluationTests, InterruptionSourcesChooseTheListsAndTheirOrder)
{
    struct Case
    {
        InterruptionSource source;
        bool other, flag;
        uint32_t next;
    };
    // A next state of 1 means that the running transition went on. In the two cases with both
    // parameters set, either list could interrupt, so the order in the source's name decides: 2
    // from the source's list, 3 from the destination's.
    const std::vector<Case> cases = {
        {InterruptionSource::kNone, true, false, 1},
        {InterruptionSource::kNone, false, true, 1},
        {InterruptionSource::kSource, true, false, 2},
        {InterruptionSource::kSource, false, true, 1},
        {InterruptionSource::kDestination, true, false, 1},
        {InterruptionSource::kDestination, false, true, 3},
        {InterruptionSource::kSourceThenDestination, true, true, 2},
        {InterruptionSource::kSourceThenDestination, false, true, 3},
        {InterruptionSource::kDestinationThenSource, true, true, 3},
        {InterruptionSource::kDestinationThenSource, true, false, 2},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        MachineFixture fixture;
        TransitionSpec running, fromSource, fromDestination;
        running.destination = 1;
        running.conditions = {fixture.Condition(ConditionMode::kIf, kGo)};
        running.duration = 10.0f;
        running.interruption = int32_t(c.source);
        // Order is switched off because the candidate in the source's list comes after the running
        // transition and would otherwise be ignored in all cases.
        running.ordered = false;
        fromSource.destination = 2;
        fromSource.conditions = {fixture.Condition(ConditionMode::kIf, kOther)};
        // The interrupting transitions are long as well, so the machine is still in transition
        // after the frame and the next state can be read directly.
        fromSource.duration = 10.0f;
        fromDestination.destination = 3;
        fromDestination.conditions = {fixture.Condition(ConditionMode::kIf, kFlag)};
        fromDestination.duration = 10.0f;
        fixture.AddState(11, 1.0f, {running, fromSource});
        fixture.AddState(12, 1.0f, {fromDestination});
        fixture.AddState(13, 1.0f, {});
        fixture.AddState(14, 1.0f, {});
        fixture.Finish();
        fixture.StartRunningTransition(1);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        if (c.other)
            fixture.m_Parameters.Set(kOther, 1);
        if (c.flag)
            fixture.m_Parameters.Set(kFlag, 1);
        fixture.Frame();
        const bool interrupted = c.next != 1;
        EXPECT_TRUE(fixture.m_Memory.m_InTransition);
        EXPECT_EQ(fixture.m_Memory.m_NextStateIndex, c.next);
        EXPECT_EQ(fixture.m_Memory.m_InInterruptedTransition, interrupted);
        EXPECT_EQ(fixture.m_Playables.m_Interrupts, interrupted ? 1 : 0);
        EXPECT_EQ(fixture.m_Workspace.m_EventCodes[kInterruptedSlot],
                  interrupted ? kStateEndEvent : kNoStateMachineEvent);
        // A trigger is consumed only by the transition that fires on it.
        EXPECT_EQ(fixture.m_ConsumedCount, 1 + (c.other && c.next == 2 ? 1 : 0));
    }
}

TEST(StateMachineEvaluationTests, TriggerIsConsumedEvenWhenTheDestinationFails)
{
    struct Case
    {
        bool failOnNotify;
        uint32_t expectedNext;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 0}})
    {
        MachineFixture fixture;
        TransitionSpec t;
        t.destination = kSelectorStateBase; // an entry selector whose only way out needs kFlag
        t.conditions = {fixture.Condition(ConditionMode::kIf, kGo)};
        t.duration = 1.0f;
        fixture.AddState(11, 1.0f, {t});
        fixture.AddState(12, 1.0f, {});
        // The selector is entered and notified, but kFlag is 0 and no way leads on. The
        // destination then falls back to state 0.
        fixture.AddSelector(true, 77, {{1, {fixture.Condition(ConditionMode::kIf, kFlag)}}});
        fixture.Finish();
        fixture.m_Handle.m_FailOnNotify = c.failOnNotify;
        fixture.m_Parameters.Set(kGo, 1);
        // Called directly instead of through Frame, which would reset the consumed flags before
        // they can be checked.
        EvaluateStateMachine(*fixture.m_Machine, fixture.m_Input, fixture.m_Workspace, fixture.m_Memory,
                             fixture.m_Output);
        EXPECT_TRUE(fixture.m_Consumed[fixture.m_Parameters.BoolIndex(kGo)]) << c.failOnNotify;
        // State 0 is expected both times, so this value cannot tell the two cases apart; the
        // transition index below does.
        EXPECT_EQ(fixture.m_Memory.m_NextStateIndex, c.expectedNext);
        ASSERT_EQ(fixture.m_Handle.m_Notifications.size(), 1u);
        EXPECT_EQ(fixture.m_Handle.m_Notifications[0].first, 77u);
        EXPECT_EQ(fixture.m_Handle.m_Notifications[0].second, StateMachineNotification::kEnter);
        // A failed handle stops the evaluation before the transition is recorded.
        EXPECT_EQ(fixture.m_Memory.m_TransitionIndex, c.failOnNotify ? -1 : 0);
    }
}

TEST(StateMachineEvaluationTests, SelectorsLeadToTheirDestinationAndMarkTheType)
{
    MachineFixture fixture;
    TransitionSpec t;
    t.destination = kSelectorStateBase;
    t.conditions = {fixture.Condition(ConditionMode::kIf, kGo)};
    t.duration = 1.0f;
    fixture.AddState(11, 1.0f, {t});
    fixture.AddState(12, 1.0f, {});
    fixture.AddState(13, 1.0f, {});
    // Entry selector 0: to exit selector 1 when kFlag, else nothing; exit selector 1: on to state 2.
    fixture.AddSelector(true, 70, {{kSelectorStateBase + 1, {fixture.Condition(ConditionMode::kIf, kFlag)}}});
    // A selector transition without conditions is taken, unlike a state transition, which needs a
    // condition or an exit time.
    fixture.AddSelector(false, 71, {{2, {}}});
    // A selector that leads back to itself ends at state 0 instead of looping.
    fixture.AddSelector(true, 72, {{kSelectorStateBase + 2, {}}});
    fixture.Finish();
    // The path is state 0, entry selector 70, exit selector 71, state 2. Each selector passed
    // sends one notification, enter for the first and exit for the second.
    fixture.m_Parameters.Set(kFlag, 1);
    fixture.m_Parameters.Set(kGo, 1);
    fixture.Frame();
    EXPECT_EQ(fixture.m_Memory.m_NextStateIndex, 2u);
    // The type is a set of bits collected along the way, so passing through both kinds of selector
    // leaves all three set.
    EXPECT_EQ(fixture.m_Memory.m_TransitionType, 1u | 2u | 4u);
    ASSERT_EQ(fixture.m_Handle.m_Notifications.size(), 2u);
    EXPECT_EQ(fixture.m_Handle.m_Notifications[1].second, StateMachineNotification::kExit);

    // Selector 2 names itself. Following it must end after a limited number of steps, and the
    // result is the default of state 0 rather than a hang.
    EXPECT_EQ(ResolveDestination(*fixture.m_Machine, kSelectorStateBase + 2, fixture.m_Input,
                                 fixture.m_Memory, fixture.m_Output),
              0u);
    // Lies beyond the last selector and must be caught before it is used as an index. Plain state
    // indices below kSelectorStateBase, such as the 2 further down, are returned as they are.
    EXPECT_EQ(ResolveDestination(*fixture.m_Machine, 0xFFFFFFFFu, fixture.m_Input, fixture.m_Memory,
                                 fixture.m_Output),
              0u);
    EXPECT_EQ(ResolveDestination(*fixture.m_Machine, 2, fixture.m_Input, fixture.m_Memory, fixture.m_Output),
              2u);
}

TEST(StateMachineEvaluationTests, GotoRequests)
{
    struct Case
    {
        uint32_t stateID;
        bool found;
    };
    for (const Case& c : {Case{13, true}, Case{4242, false}})
    {
        MachineFixture fixture;
        fixture.AddState(11, 1.0f, {});
        fixture.AddState(12, 1.0f, {});
        fixture.AddState(13, 1.0f, {});
        fixture.Finish();
        // Requests name a state by ID, not by index: 13 is found at index 2. The unknown 4242
        // starts nothing, and the request stays active.
        fixture.m_Goto.m_StateID = c.stateID;
        fixture.m_Goto.m_NormalizedTime = 0.25f;
        fixture.m_Goto.m_TransitionDuration = 0.5f;
        fixture.m_Memory.m_ActiveGotoState = true;
        fixture.Frame();
        EXPECT_EQ(fixture.m_Memory.m_ActiveGotoState, !c.found);
        EXPECT_EQ(fixture.m_Memory.m_InTransition, c.found);
        EXPECT_EQ(fixture.m_Memory.m_InDynamicTransition, c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(fixture.m_Memory.m_NextStateIndex, 2u);
        // No transition record stands behind a request, so the index is -1 and
        // m_InDynamicTransition tells this case apart from an idle machine.
        EXPECT_EQ(fixture.m_Memory.m_TransitionIndex, -1);
        EXPECT_EQ(fixture.m_Workspace.m_EventCodes[kNextStateSlot], kStateBeginEvent);
        // The next state starts at the requested time; the step of the start frame is 0.
        EXPECT_FLOAT_EQ(fixture.m_Memory.m_NextStatePreviousTime, 0.25f);
        EXPECT_FLOAT_EQ(fixture.m_Memory.m_TransitionTime, 0.0f);
    }
}

TEST(StateMachineEvaluationTests, SpeedParameterPlaysBackwardsAndFallsBackWhenMissing)
{
    struct Case
    {
        uint32_t speedParam;
        float value;
        float expectedTime; // after 30 frames of a 1 s clip
    };
    // 30 frames of 1/60 s are half of the clip: speed -1 leads to -0.5 and speed 2 to 1.0, both
    // without wrapping into the loop. 999 is not a parameter, so the state runs at its own speed
    // of 1 and the 3 has no effect.
    for (const Case& c : {Case{kSpeed, -1.0f, -0.5f}, Case{kSpeed, 2.0f, 1.0f}, Case{999, 3.0f, 0.5f}})
    {
        MachineFixture fixture;
        fixture.AddState(11, 1.0f, {});
        fixture.m_States[0]->m_SpeedParamID = c.speedParam;
        fixture.m_Parameters.Set(kSpeed, c.value);
        fixture.Finish();
        // Finish has already advanced the time by one step. Resetting it makes the result exactly
        // 30 frames long.
        fixture.m_Memory.m_CurrentStatePreviousTime = 0.0f;
        for (int frame = 0; frame < 30; ++frame)
            fixture.Frame();
        EXPECT_NEAR(fixture.m_Memory.m_CurrentStatePreviousTime, c.expectedTime, 1e-4f) << c.value;
    }
}

TEST(StateMachineEvaluationTests, DurationWeighsSynchronizedLayersByTheirTiming)
{
    MachineFixture fixture;
    fixture.AddState(11, 2.0f, {});
    fixture.AddState(12, 4.0f, {});
    fixture.Finish();
    // A state whose layer 0 plays clip 0 (2 s) and layer 1 clip 1 (4 s).
    StateConstant* state = fixture.m_States[0];
    // Leaf 1 refers to the 4 s clip that came with the second state; that state is here only to
    // supply it.
    BlendTreeConstant* second = fixture.m_Builder.Tree({fixture.m_Builder.Leaf(1)});
    const BlendTreeConstant* first = state->m_BlendTreeConstantArray[0].Get();
    fixture.Slots(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray,
                  std::vector<BlendTreeConstant*>{const_cast<BlendTreeConstant*>(first), second});
    fixture.m_Builder.Array(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray,
                            std::vector<int32_t>{0, 1});
    // Counts and records for two layers replace the fixture's single ones. Machine, output, blends
    // and timing weights must agree on the number, because the evaluation uses one index for them
    // all.
    fixture.m_Machine->m_SynchronizedLayerCount = 2;
    SynchronizedLayerBlend blends[2];
    std::vector<float> scratch(16);
    std::vector<Vector2f> points(8);
    std::vector<BlendTreeLeafOutput> leaves(8);
    for (int k = 0; k < 2; ++k)
    {
        // Each blend gets its own 8 floats, 4 points and 4 leaves, so the layers cannot overwrite
        // each other's results. The vector sizes are these numbers times two.
        blends[k].m_Workspace = {4, &scratch[size_t(k) * 8], &scratch[size_t(k) * 8 + 4],
                                 &scratch[size_t(k) * 8], &points[size_t(k) * 4]};
        blends[k].m_Output.m_Leaves = &leaves[size_t(k) * 4];
        blends[k].m_Output.m_Capacity = 4;
    }
    fixture.m_Output.m_SynchronizedLayerCount = 2;
    fixture.m_Output.m_Blends = blends;
    // The fake holds a record for one layer only, and a call for layer 1 would index past it.
    fixture.m_Input.m_Playables = nullptr;
    struct Case
    {
        float t0, t1, expected;
    };
    // Layer 1 pulls the duration from 2 s towards its own 4 s by its timing weight: 0.25 gives
    // 0.25 x 4 + 0.75 x 2 = 2.5, a full weight gives 4, and none leaves 2.
    for (const Case& c :
         {Case{1.0f, 0.25f, 0.25f * 4 + 2 * 0.75f}, Case{1.0f, 1.0f, 4.0f}, Case{1.0f, 0.0f, 2.0f}})
    {
        // The input keeps only the pointer, so it is set again in each round while this array is
        // alive.
        const float timing[2] = {c.t0, c.t1};
        fixture.m_Input.m_SynchronizedLayerTimingWeights = timing;
        EXPECT_FLOAT_EQ(GetStateDuration(*fixture.m_Machine, *state, fixture.m_Input, fixture.m_Output, true),
                        c.expected);
    }
}

TEST(StateMachineEvaluationTests, MachineWithoutStatesZeroesItsAutoWeights)
{
    MachineFixture fixture;
    fixture.AddState(11, 1.0f, {});
    fixture.Finish();
    // A value left from earlier evaluations. A machine without states contributes nothing, so the
    // old weight must not remain in effect.
    fixture.m_AutoWeight[0] = 0.7f;
    StateMachineConstant empty;
    EvaluateStateMachine(empty, fixture.m_Input, fixture.m_Workspace, fixture.m_Memory, fixture.m_Output);
    EXPECT_EQ(fixture.m_AutoWeight[0], 0.0f);
}
} // namespace

namespace
{
// The records the controller makes from the constant drive the same machine: the default state, the
// synchronized layer's weight and the blend records sized from the trees.
TEST(StateMachineEvaluationTests, RecordsMadeFromTheConstantRunTheMachine)
{
    MachineFixture fixture;
    TransitionSpec go;
    go.destination = 1;
    go.conditions = {fixture.Condition(ConditionMode::kIf, kGo)};
    go.duration = 0.25f;
    go.fixed = true;
    fixture.AddState(11, 1.0f, {go});
    fixture.AddState(12, 2.0f, {});
    fixture.Finish();

    // From here on the created records replace the fixture's memory, workspace and output, while
    // the machine, the input and the parameters are still shared with it.
    memory::ChainedAllocator allocator(kMemDefault);
    StateMachineMemory* memory = CreateStateMachineMemory(*fixture.m_Machine, allocator);
    // Each blend record needs scratch space for the largest tree that any state refers to, so the
    // node count is worked out from the constant first.
    StateMachineOutput* output = CreateStateMachineOutput(
        *fixture.m_Machine, LargestReferencedBlendTreeNodeCount(*fixture.m_Machine), allocator);
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(allocator);
    ASSERT_TRUE(memory != nullptr && output != nullptr && workspace != nullptr);
    // Creation does not know the parameters. These two pointers are borrowed from the fixture and
    // must be set before the first evaluation that tests conditions.
    output->m_Values = fixture.m_Parameters.m_Constant;
    output->m_TriggerConsumed = fixture.m_Consumed;

    fixture.m_Input.m_DeltaTime = 1.0f / 64.0f;
    EvaluateStateMachineCurrentOnly(*fixture.m_Machine, fixture.m_Input, *workspace, *memory, *output);
    EXPECT_EQ(memory->m_SynchronizedLayerAutoWeightArray[0], 1.0f);
    fixture.m_Parameters.Set(kGo, 1);
    EvaluateStateMachine(*fixture.m_Machine, fixture.m_Input, *workspace, *memory, *output);
    EXPECT_TRUE(memory->m_InTransition);
    EXPECT_TRUE(fixture.m_Consumed[fixture.m_Parameters.BoolIndex(kGo)]);
    // 0.25 s at 1/64 s per frame take 16 frames. kGo stays set, because only Frame clears consumed
    // triggers, but the second state has no transitions that could react to it.
    for (int frame = 0; frame < 16; ++frame)
        EvaluateStateMachine(*fixture.m_Machine, fixture.m_Input, *workspace, *memory, *output);
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    // The second state's clip lasts 2 s at speed 1: 16 frames of 1/64 s are 0.125 of it.
    EXPECT_FLOAT_EQ(memory->m_CurrentStateDuration, 2.0f);
    EXPECT_FLOAT_EQ(memory->m_CurrentStatePreviousTime, 0.125f);

    DestroyStateMachineWorkspace(workspace, allocator);
    DestroyStateMachineOutput(output, allocator);
    DestroyStateMachineMemory(memory, allocator);
}
} // namespace
