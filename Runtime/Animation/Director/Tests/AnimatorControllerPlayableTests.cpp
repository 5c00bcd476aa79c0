// The animator controller playable: the sub-graph it builds, a trigger played through a transition into a
// 1D blend tree whose clips the graph then mixes, the parameter result codes (a trigger set on a bool, a
// float refusing it, a curve-driven parameter, an invalid controller), layer 0 held at weight 1, the
// "Invalid Layer Index" warning once a call, the state and clip queries, and the node's records given
// back when it is destroyed.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Tests/ControllerConstantBuilder.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr uint32_t kGo = 701;     // trigger
constexpr uint32_t kFlag = 702;   // bool
constexpr uint32_t kSpeed = 703;  // float, the Spin tree's parameter
constexpr uint32_t kCount = 704;  // int
constexpr uint32_t kDriven = 705; // float a clip curve drives
constexpr uint32_t kIdle = 801, kSpin = 802, kRest = 803;
constexpr float kStep = 1.0f / 60.0f;

// Idle (clip 0) -> Spin on Go in 0.1 of Idle's length; Spin (a 1D tree on Speed over clips 0 and 1 at
// thresholds 0 and 1) -> Idle at exit time 1 in 0.1. Layer 1 plays a one-state machine (clip 1) at the
// weight given; the memory's weight for layer 0 is 0.3, which the layer mixer must not use.
struct Controller
{
    TreeBuilder b;
    Parameters parameters{b, Parameters::Typed{},
                          std::vector<TypedParameter>{{kGo, kTriggerParameterType, 0},
                                                      {kFlag, kBoolParameterType, 0},
                                                      {kSpeed, kFloatParameterType, 0.5f},
                                                      {kCount, kIntParameterType, 2},
                                                      {kDriven, kFloatParameterType, 0}}};
    ControllerConstant* constant = nullptr;

    StateConstant* State(uint32_t name, BlendTreeConstant* tree, std::vector<TransitionConstant*> transitions)
    {
        auto* state = b.New<StateConstant>();
        state->m_NameID = state->m_PathID = state->m_FullPathID = name;
        state->m_Speed = 1.0f;
        state->m_WriteDefaultValues = true;
        b.List(state->m_BlendTreeConstantCount, state->m_BlendTreeConstantArray, std::vector{tree});
        b.Array(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray,
                std::vector<int32_t>{0});
        b.List(state->m_TransitionConstantCount, state->m_TransitionConstantArray, transitions);
        return state;
    }
    TransitionConstant* Transition(uint32_t to, float duration, uint32_t trigger, float exitTime)
    {
        auto* t = b.New<TransitionConstant>();
        t->m_DestinationState = to;
        t->m_TransitionDuration = duration;
        t->m_HasExitTime = trigger == 0;
        t->m_ExitTime = exitTime;
        if (trigger != 0)
        {
            auto* condition = b.New<ConditionConstant>();
            condition->m_ConditionMode = uint32_t(ConditionMode::kIf);
            condition->m_EventID = trigger;
            b.List(t->m_ConditionConstantCount, t->m_ConditionConstantArray, std::vector{condition});
        }
        return t;
    }
    StateMachineConstant* Machine(std::vector<StateConstant*> states)
    {
        auto* machine = b.New<StateMachineConstant>();
        b.List(machine->m_StateConstantCount, machine->m_StateConstantArray, states);
        machine->m_SynchronizedLayerCount = 1;
        return machine;
    }
    LayerConstant* Layer(uint32_t machine, float weight)
    {
        auto* layer = b.New<LayerConstant>();
        layer->m_StateMachineIndex = machine;
        layer->m_DefaultWeight = weight;
        HumanPoseMaskFull(layer->m_BodyMask);
        return layer;
    }

    explicit Controller(float layer1Weight = 0.0f)
    {
        BlendTreeNodeConstant* spin = b.Inner(BlendTreeType::kSimple1D, {1, 2}, kSpeed);
        spin->m_Blend1dData.Set(b.Thresholds({0.0f, 1.0f}));
        StateConstant* idle = State(kIdle, b.Tree({b.Leaf(0)}), {Transition(1, 0.1f, kGo, 0)});
        StateConstant* spinning =
            State(kSpin, b.Tree({spin, b.Leaf(0), b.Leaf(1)}), {Transition(0, 0.1f, 0, 1.0f)});
        StateConstant* rest = State(kRest, b.Tree({b.Leaf(1)}), {});
        constant = b.New<ControllerConstant>();
        b.List(constant->m_StateMachineCount, constant->m_StateMachineArray,
               std::vector{Machine({idle, spinning}), Machine({rest})});
        b.List(constant->m_LayerCount, constant->m_LayerArray,
               std::vector{Layer(0, 0.3f), Layer(1, layer1Weight)});
        constant->m_Values.Set(parameters.m_Constant);
        constant->m_DefaultValues.Set(parameters.m_Array);
    }
};

class AnimatorControllerPlayableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Motion::RegisterMotionClass("Animation"));
        ASSERT_TRUE(AnimationClip::RegisterAnimationClipClass("Animation"));
        ASSERT_TRUE(RuntimeAnimatorController::RegisterRuntimeAnimatorControllerClass("Animation"));
        ASSERT_TRUE(AnimatorController::RegisterAnimatorControllerClass("Animation"));
        InitializeAllRuntimeTypes();
        InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
        CallRuntimeTypeInitializers();
        ResolveMessageHandlers(GetMessageHandler());
        InitMuscleCurveNames();
        // Float 0 the clips write; float 1 the clip curve on the animator's "Driven" parameter.
        m_Values = CreateValueArrayConstant(kFloatParameterType, 2, m_Allocator);
        m_Defaults = CreateValueArray(*m_Values, m_Allocator);
        m_Constant.m_Values = m_Values;
        m_Constant.m_DefaultValues = m_Defaults;
        m_Bindings[0] = AnimatorGenericBinding{1, kFloatParameterType, 0, 1, 114};
        m_Bindings[1] = AnimatorGenericBinding{0, kFloatParameterType, 1, kDriven, kAnimatorClassID};
        m_Constant.m_GenericBindings = m_Bindings;
        m_Constant.m_GenericBindingCount = 2;
        m_Graph = PlayableGraph::Create("controller").Resolve();
        m_Clips[0] = Clip(1.0f);
        m_Clips[1] = Clip(3.0f);
        m_Constant.m_Clips = m_Entries.data();
        m_Constant.m_ClipCount = uint32_t(m_Entries.size());
    }
    void TearDown() override
    {
        DestroyDirectorManager();
        DestroyValueArray(m_Defaults, m_Allocator);
        DestroyValueArrayConstant(m_Values, m_Allocator);
        dynamic_array<Object*> live(kMemTempAlloc);
        FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        for (Object* object : live)
            DestroyObjectImmediately(object);
        live.clear();
        ReleaseMuscleCurveNames();
        CallRuntimeTypeCleanups();
        CleanupMessageHandler(GetMessageHandler());
        DestroyObjectTablesAndTypeRegistry();
        ReleaseRuntimeStatics();
    }

    // A clip object whose float 0 rises from 0 to `to` over 1 s.
    AnimationClip* Clip(float to)
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
            nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        AnimationCurve keys;
        Keyframe a(0.0f, 0.0f), c(1.0f, to);
        a.inSlope = a.outSlope = c.inSlope = c.outSlope = to;
        keys.m_Curve.push_back(a);
        keys.m_Curve.push_back(c);
        GenericBinding binding;
        binding.typeID = 114;
        binding.attribute = 1;
        ClipBuilder builder;
        AddFloatCurve(keys, binding, builder, false);
        PrepareClipBuilder(builder);
        dynamic_array<GenericBinding> bindings(kMemAnimation);
        dynamic_array<PPtr<Object>> objects(kMemAnimation);
        ClipMuscleConstant* constant = BuildClip(builder, clip->GetClipAllocator(), bindings, objects);
        EXPECT_NE(constant, nullptr);
        ClipComputeStartStopValues(*constant, false);
        clip->SetMuscleClip(constant, 1);
        AnimatorClipEntry entry;
        entry.m_Clip = clip;
        entry.m_Constant = constant;
        entry.m_CurveCount = 1;
        entry.m_Bindings.m_CurveCount = 1;
        entry.m_Bindings.m_FloatCount = 1;
        entry.m_Bindings.m_FloatCurves = m_Curve;
        m_Entries.push_back(entry);
        return clip;
    }

    AnimatorController* NewController(ControllerConstant* constant)
    {
        auto* controller = static_cast<AnimatorController*>(ProduceObjectFromType(
            nullptr, AnimatorController::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        controller->SetName("Cube");
        controller->SetControllerConstant(constant, 1);
        controller->GetAnimationClips().push_back(PPtr<AnimationClip>(m_Clips[0]));
        controller->GetAnimationClips().push_back(PPtr<AnimationClip>(m_Clips[1]));
        return controller;
    }

    // One frame: the state machines, then both passes into a fresh output; answers float 0.
    float Frame(AnimatorControllerPlayable& node, float delta = kStep)
    {
        node.UpdateStateMachines(delta);
        node.AfterStateMachines();
        PrepareAnimationSubtree(node, m_Constant);
        AnimationNodeOutput* output = CreateAnimationNodeOutput(*m_Values, false, false, false, m_Allocator);
        AnimationFrameTime time;
        time.m_DeltaTime = delta;
        AnimationPlayableEvaluationInput input;
        input.m_Time = &time;
        node.EvaluateRootMotion(m_Constant, input, *output);
        node.Evaluate(m_Constant, input, *output);
        const float value = output->m_Values->m_FloatValues[0];
        DestroyAnimationNodeOutput(output, m_Allocator);
        return value;
    }

    memory::HeapAllocator m_Allocator{kMemAnimation};
    ValueArrayConstant* m_Values = nullptr;
    ValueArray* m_Defaults = nullptr;
    AnimatorGenericBinding m_Bindings[2];
    AnimatorBindingConstant m_Constant;
    std::vector<AnimatorClipEntry> m_Entries;
    int16_t m_Curve[1] = {0};
    AnimationClip* m_Clips[2] = {};
    PlayableGraph* m_Graph = nullptr;
};

TEST_F(AnimatorControllerPlayableTest, BuildsOneMixerALayerWithTwoTreesAndAPose)
{
    Controller data;
    AnimatorControllerPlayable* node =
        CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->IsValid());
    AnimationLayerMixerPlayable* layers = node->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(node->GetInput(0), layers);
    ASSERT_EQ(layers->GetInputCount(), 2);
    for (uint32_t machine = 0; machine < 2; ++machine)
    {
        AnimationStateMachineMixerPlayable* mixer = node->GetStateMachineMixer(machine, 0);
        ASSERT_NE(mixer, nullptr);
        EXPECT_EQ(layers->GetInput(int32_t(machine)), mixer);
        ASSERT_EQ(mixer->GetInputCount(), 3);
        EXPECT_EQ(mixer->GetTransitionSlot(), 2);
        EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
        EXPECT_EQ(mixer->GetInputWeight(1), 0.0f);
        for (int32_t port = 0; port < 2; ++port)
        {
            auto* tree = dynamic_cast<AnimationBlendTreePlayable*>(mixer->GetInput(port));
            ASSERT_NE(tree, nullptr);
            // The largest tree of the machine has two leaves (one), then the pose node.
            EXPECT_EQ(tree->GetInputCount(), machine == 0 ? 3 : 2);
        }
    }
    // The current state's tree plays Idle's clip from the start.
    auto* current = dynamic_cast<AnimationBlendTreePlayable*>(node->GetStateMachineMixer(0, 0)->GetInput(0));
    EXPECT_EQ(static_cast<AnimationPlayable*>(current->GetInput(0))->GetAnimationClip(), m_Clips[0]);
    EXPECT_EQ(current->GetInputWeight(0), 1.0f);

    // Allocating sets the layer masks, which marks the layer mixer; the pass has allocated it after
    // that, so nothing is left to rebind and the next frame keeps the memory.
    PrepareAnimationSubtree(*node, m_Constant);
    EXPECT_TRUE(layers->IsMemoryAllocated());
    EXPECT_FALSE(layers->GetBindingsDirty());
    EXPECT_FALSE(node->GetSubtreeNeedsRebind());
}

TEST_F(AnimatorControllerPlayableTest, TriggerRunsTheTransitionIntoTheBlendTreeAndBackAtItsExitTime)
{
    Controller data;
    AnimatorControllerPlayable* node =
        CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    for (int frame = 0; frame < 30; ++frame)
        EXPECT_NEAR(Frame(*node), std::min(1.0f, (frame + 1) * kStep), 1e-4f) << frame;
    EXPECT_FALSE(node->IsInTransition(0));

    ASSERT_EQ(node->SetTrigger(kGo), ControllerParameterResult::kDone);
    Frame(*node);
    bool go = true;
    EXPECT_EQ(node->GetBool(kGo, go), ControllerParameterResult::kDone);
    EXPECT_FALSE(go) << "the transition consumed the trigger";
    EXPECT_TRUE(node->IsInTransition(0));
    AnimatorStateInfo info;
    ASSERT_TRUE(node->GetStateInfo(0, ControllerStateSlot::kNext, info));
    EXPECT_EQ(info.m_Name, kSpin);

    // 0.1 of Idle's 1 s: six frames.
    int frames = 0;
    while (node->IsInTransition(0) && frames < 20)
    {
        Frame(*node);
        ++frames;
    }
    EXPECT_EQ(frames, 6);
    ASSERT_TRUE(node->GetStateInfo(0, ControllerStateSlot::kCurrent, info));
    EXPECT_EQ(info.m_Name, kSpin);
    EXPECT_EQ(info.m_Loop, 0);
    EXPECT_NEAR(info.m_Length, 1.0f, 1e-6f);

    // Speed 0.5 weighs the two clips equally: 0.5 t + 0.5 (3 t) = 2 t at Spin's time t.
    const float value = Frame(*node);
    ASSERT_TRUE(node->GetStateInfo(0, ControllerStateSlot::kCurrent, info));
    EXPECT_NEAR(value, 2.0f * info.m_NormalizedTime, 1e-3f);
    dynamic_array<AnimatorClipInfo> clips(kMemTempAlloc);
    node->GetClipInfo(0, true, clips);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(node->GetClipInfoCount(0, true), 2);
    EXPECT_EQ(clips[0].m_ClipInstanceID, m_Clips[0]->GetInstanceID());
    EXPECT_EQ(clips[1].m_ClipInstanceID, m_Clips[1]->GetInstanceID());
    EXPECT_NEAR(clips[0].m_Weight, 0.5f, 1e-6f);
    EXPECT_NEAR(clips[1].m_Weight, 0.5f, 1e-6f);

    // Spin began at 0 on the trigger's frame and has taken seven steps: its sixtieth reaches exit time 1.
    frames = 7;
    while (!node->IsInTransition(0) && frames < 120)
    {
        Frame(*node);
        ++frames;
    }
    EXPECT_EQ(frames, 60);
    ASSERT_TRUE(node->GetStateInfo(0, ControllerStateSlot::kNext, info));
    EXPECT_EQ(info.m_Name, kIdle);
}

// A completed transition leaves its tree's clips without a clip; when the state comes back, its clips
// take the memory they had set aside again, reset, so the animation memory stays as it was from the
// second round on and every round plays the same values.
TEST_F(AnimatorControllerPlayableTest, AStateComingBackTakesItsClipsMemoryAgain)
{
    Controller data;
    AnimatorControllerPlayable* node =
        CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    // One round: a trigger in Idle, Spin to its exit time, back to Idle and three frames there.
    const auto round = [&](std::vector<float>& values, std::vector<int64_t>& live)
    {
        ASSERT_EQ(node->SetTrigger(kGo), ControllerParameterResult::kDone);
        values.push_back(Frame(*node));
        live.push_back(GetMemoryManager().GetLiveAllocationCount(kMemAnimation));
        AnimatorStateInfo info;
        int frames = 0;
        bool left = false;
        while (frames < 400)
        {
            values.push_back(Frame(*node));
            live.push_back(GetMemoryManager().GetLiveAllocationCount(kMemAnimation));
            ++frames;
            ASSERT_TRUE(node->GetStateInfo(0, ControllerStateSlot::kCurrent, info));
            left = left || info.m_Name == kSpin;
            if (left && info.m_Name == kIdle && !node->IsInTransition(0))
                break;
        }
        ASSERT_LT(frames, 400) << "the round did not come back to Idle";
        for (int i = 0; i < 3; ++i)
        {
            values.push_back(Frame(*node));
            live.push_back(GetMemoryManager().GetLiveAllocationCount(kMemAnimation));
        }
    };
    for (int frame = 0; frame < 10; ++frame)
        Frame(*node);
    std::vector<float> first, second, third;
    std::vector<int64_t> liveFirst, liveSecond, liveThird;
    round(first, liveFirst);
    round(second, liveSecond);
    round(third, liveThird);
    ASSERT_EQ(second.size(), third.size());
    for (size_t i = 0; i < second.size(); ++i)
        EXPECT_NEAR(second[i], third[i], 1e-5f) << i;
    for (size_t i = 0; i < liveSecond.size(); ++i)
        EXPECT_EQ(liveSecond[i], liveFirst.back()) << "frame " << i << " of the second round";
    for (size_t i = 0; i < liveThird.size(); ++i)
        EXPECT_EQ(liveThird[i], liveFirst.back()) << "frame " << i << " of the third round";
}

// The values mask each pass hands its clips. The root-motion pass writes the curve-driven floats
// ("Driven", float 1) and no other float unless its caller asks for floats; the full pass writes what its
// caller asks for but those. Float 0, which Idle's clip raises, shows what each pass wrote.
TEST_F(AnimatorControllerPlayableTest, ValuesMaskLimitsEachPassToItsFloats)
{
    Controller data;
    AnimatorControllerPlayable* node =
        CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    for (int frame = 0; frame < 30; ++frame)
        Frame(*node);
    const float expected = Frame(*node) + kStep; // Idle's clip is a straight rise over 1 s
    node->UpdateStateMachines(kStep);
    node->AfterStateMachines();
    ValueArrayMask* callerMask = CreateValueArrayMask(*m_Values, m_Allocator);
    ASSERT_NE(callerMask, nullptr);
    struct Case
    {
        const char* what;
        bool rootWrites;    // the caller's m_WriteValues in the root-motion pass
        bool callerMask;    // the caller hands a mask ...
        bool callerFloat0;  // ... that holds float 0
        bool rootFloat0;    // float 0 written by the root-motion pass
        bool fullFloat0;    // and by the full pass
    };
    const Case cases[] = {
        {"the animator's passes: no floats, then all", false, false, false, false, true},
        {"a caller writing floats in both passes", true, false, false, true, true},
        {"a caller's mask without float 0", true, true, false, false, false},
        {"a caller's mask with float 0", true, true, true, true, true},
    };
    const float sentinel = -42.0f;
    for (const Case& c : cases)
    {
        ValueArrayMaskFill(*callerMask, true);
        callerMask->m_FloatValues[0] = c.callerFloat0;
        // Evaluating again at the same time gives the same pose: each case reads this frame.
        AnimationNodeOutput* output = CreateAnimationNodeOutput(*m_Values, false, false, false, m_Allocator);
        output->m_Values->m_FloatValues[0] = sentinel;
        output->m_Values->m_FloatValues[1] = sentinel;
        AnimationFrameTime time;
        time.m_DeltaTime = kStep;
        AnimationPlayableEvaluationInput input;
        input.m_Time = &time;
        input.m_WriteValues = c.rootWrites;
        input.m_ValuesMask = c.callerMask ? callerMask : nullptr;
        node->EvaluateRootMotion(m_Constant, input, *output);
        EXPECT_EQ(output->m_Mask->m_FloatValues[0], c.rootFloat0) << c.what;
        if (c.rootFloat0)
            EXPECT_NEAR(output->m_Values->m_FloatValues[0], expected, 1e-4f) << c.what;
        else
            EXPECT_EQ(output->m_Values->m_FloatValues[0], sentinel) << c.what << ": not written";
        // The curve-driven float gets the parameter's default, then the clips' value (no curve: that
        // default), whatever the caller asked for.
        EXPECT_EQ(output->m_Values->m_FloatValues[1], 0.0f) << c.what;

        output->m_Values->m_FloatValues[0] = sentinel;
        output->m_Values->m_FloatValues[1] = sentinel;
        input.m_WriteValues = true;
        node->Evaluate(m_Constant, input, *output);
        if (c.fullFloat0)
            EXPECT_NEAR(output->m_Values->m_FloatValues[0], expected, 1e-4f) << c.what;
        else
            EXPECT_EQ(output->m_Values->m_FloatValues[0], sentinel) << c.what << ": not written";
        EXPECT_EQ(output->m_Values->m_FloatValues[1], sentinel) << c.what << ": the full pass leaves it";
        DestroyAnimationNodeOutput(output, m_Allocator);
    }
    DestroyValueArrayMask(callerMask, m_Allocator);
}

// A controller none of whose parameters a curve drives: its full pass, asked for every value, writes the
// same values and flags whether the caller hands no mask or one with every flag set (the pass then gives
// its clips no mask). Float 1 is bound to nothing here.
TEST_F(AnimatorControllerPlayableTest, WithoutCurveDrivenParametersTheFullPassWritesAsUnderAFullMask)
{
    m_Constant.m_GenericBindingCount = 1; // the "Driven" binding left out
    Controller data;
    AnimatorControllerPlayable* node =
        CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    for (int frame = 0; frame < 20; ++frame)
        Frame(*node);
    node->UpdateStateMachines(kStep);
    node->AfterStateMachines();
    ValueArrayMask* full = CreateValueArrayMask(*m_Values, m_Allocator);
    ASSERT_NE(full, nullptr);
    ValueArrayMaskFill(*full, true);
    AnimationNodeOutput* outputs[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        outputs[k] = CreateAnimationNodeOutput(*m_Values, false, false, false, m_Allocator);
        ASSERT_NE(outputs[k], nullptr);
        outputs[k]->m_Values->m_FloatValues[0] = -42.0f;
        outputs[k]->m_Values->m_FloatValues[1] = -42.0f;
        AnimationFrameTime time;
        time.m_DeltaTime = kStep;
        AnimationPlayableEvaluationInput input;
        input.m_Time = &time;
        input.m_ValuesMask = k == 0 ? nullptr : full;
        node->EvaluateRootMotion(m_Constant, input, *outputs[k]);
        input.m_WriteValues = true;
        node->Evaluate(m_Constant, input, *outputs[k]);
    }
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(outputs[0]->m_Values->m_FloatValues[i], outputs[1]->m_Values->m_FloatValues[i]) << i;
        EXPECT_EQ(outputs[0]->m_Mask->m_FloatValues[i], outputs[1]->m_Mask->m_FloatValues[i]) << i;
    }
    EXPECT_NE(outputs[0]->m_Values->m_FloatValues[0], -42.0f); // the clips wrote float 0
    EXPECT_TRUE(outputs[0]->m_Mask->m_FloatValues[0]);
    for (AnimationNodeOutput* output : outputs)
        DestroyAnimationNodeOutput(output, m_Allocator);
    DestroyValueArrayMask(full, m_Allocator);
}

// A state's new clip rebuilds that clip's memory only: the layer keeps the output it holds for states that
// do not write defaults. Idle raises float 0; Go leads in 0.1 s to Hold, whose clip animates nothing and
// which keeps what the layer held, so float 0 never falls back to its default on the way.
TEST_F(AnimatorControllerPlayableTest, ANewStateClipKeepsTheLayersHeldValues)
{
    Controller data;
    StateConstant* idle =
        data.State(kIdle, data.b.Tree({data.b.Leaf(0)}), {data.Transition(1, 0.1f, kGo, 0)});
    StateConstant* hold = data.State(kRest, data.b.Tree({data.b.Leaf(2)}), {});
    hold->m_WriteDefaultValues = false;
    auto* constant = data.b.New<ControllerConstant>();
    data.b.List(constant->m_StateMachineCount, constant->m_StateMachineArray,
                std::vector{data.Machine({idle, hold})});
    data.b.List(constant->m_LayerCount, constant->m_LayerArray, std::vector{data.Layer(0, 1.0f)});
    constant->m_Values.Set(data.parameters.m_Constant);
    constant->m_DefaultValues.Set(data.parameters.m_Array);
    AnimationClip* still = Clip(1.0f);
    m_Entries.back().m_Bindings.m_FloatCount = 0; // binds no value
    m_Constant.m_Clips = m_Entries.data();
    m_Constant.m_ClipCount = uint32_t(m_Entries.size());
    AnimatorController* controller = NewController(constant);
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(still));
    AnimatorControllerPlayable* node = CreateAnimatorControllerPlayable(*m_Graph, controller);
    ASSERT_NE(node, nullptr);

    float value = 0.0f;
    for (int frame = 0; frame < 30; ++frame)
        value = Frame(*node);
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    ASSERT_EQ(node->SetTrigger(kGo), ControllerParameterResult::kDone);
    int frames = 0;
    do
    {
        const float next = Frame(*node);
        EXPECT_GE(next, value - 1e-5f) << "frame " << frames << " of the transition";
        value = next;
        ++frames;
    } while (node->IsInTransition(0) && frames < 20);
    EXPECT_EQ(frames, 7);
    AnimatorStateInfo info;
    ASSERT_TRUE(node->GetStateInfo(0, ControllerStateSlot::kCurrent, info));
    EXPECT_EQ(info.m_Name, kRest);
    EXPECT_GT(value, 0.5f);
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_NEAR(Frame(*node), value, 1e-6f) << "Hold keeps the value, frame " << frame;
}

TEST_F(AnimatorControllerPlayableTest, ParameterResultCodes)
{
    Controller data;
    AnimatorControllerPlayable* node =
        CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    using R = ControllerParameterResult;
    EXPECT_EQ(node->SetTrigger(kFlag), R::kDone);
    bool flag = false;
    EXPECT_EQ(node->GetBool(kFlag, flag), R::kDone);
    EXPECT_TRUE(flag) << "a trigger set on a bool sets it";
    EXPECT_EQ(node->ResetTrigger(kFlag), R::kDone);
    EXPECT_EQ(node->GetBool(kFlag, flag), R::kDone);
    EXPECT_FALSE(flag);

    float f = -1.0f;
    int32_t i = -1;
    struct Case
    {
        R result;
        R expected;
    };
    const std::vector<Case> cases = {
        {node->SetTrigger(kSpeed), R::kWrongType},     {node->SetInteger(kSpeed, 1), R::kWrongType},
        {node->SetFloat(kCount, 1.0f), R::kWrongType}, {node->GetFloat(kFlag, f), R::kWrongType},
        {node->SetFloat(999, 1.0f), R::kNoParameter},  {node->GetInteger(999, i), R::kNoParameter},
        {node->SetFloat(kSpeed, 0.75f), R::kDone},     {node->GetInteger(kCount, i), R::kDone},
    };
    for (size_t c = 0; c < cases.size(); ++c)
        EXPECT_EQ(cases[c].result, cases[c].expected) << "case " << c;
    EXPECT_EQ(f, 0.0f) << "a failed getter answers 0";
    EXPECT_EQ(i, 2);
    EXPECT_EQ(node->GetFloat(kSpeed, f), R::kDone);
    EXPECT_EQ(f, 0.75f);

    // Once allocated against bindings with a clip curve on "Driven", setting it is refused (16), even
    // with the wrong type; its value follows the curve's output instead.
    PrepareAnimationSubtree(*node, m_Constant);
    EXPECT_EQ(node->SetFloat(kDriven, 4.0f), R::kDrivenByCurve);
    EXPECT_EQ(node->SetBool(kDriven, true), R::kDrivenByCurve);
    EXPECT_EQ(node->GetFloat(kDriven, f), R::kDone);
    EXPECT_EQ(f, 0.0f);
}

TEST_F(AnimatorControllerPlayableTest, InvalidControllerWarnsAndAnswersNeutrally)
{
    LogCapture capture;
    AnimatorControllerPlayable* node = CreateAnimatorControllerPlayable(*m_Graph, NewController(nullptr));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(
        capture.Count("The Animator Controller (Cube) you have used is not valid. Animations will not play"),
        1u);
    EXPECT_FALSE(node->IsValid());
    EXPECT_EQ(node->GetLayerMixer(), nullptr);
    float f = 1.0f;
    EXPECT_EQ(node->SetTrigger(kGo), ControllerParameterResult::kControllerInvalid);
    EXPECT_EQ(node->GetFloat(kSpeed, f), ControllerParameterResult::kControllerInvalid);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(node->GetLayerCount(), 0);
    AnimatorStateInfo info;
    EXPECT_FALSE(node->GetStateInfo(0, ControllerStateSlot::kCurrent, info));
    EXPECT_EQ(capture.Count("Invalid Layer Index"), 0u) << "an invalid node does not check indices";
    Frame(*node);
}

TEST_F(AnimatorControllerPlayableTest, LayerZeroWeighsOneAndBadLayerIndicesWarnOnceACall)
{
    Controller data(0.25f);
    AnimatorControllerPlayable* node =
        CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    Frame(*node);
    AnimationLayerMixerPlayable* layers = node->GetLayerMixer();
    EXPECT_EQ(layers->GetInputWeight(0), 1.0f) << "layer 0 keeps weight 1 whatever its stored weight";
    EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 0.25f);
    ASSERT_NE(layers->GetLayer(1), nullptr);
    EXPECT_FLOAT_EQ(layers->GetLayer(1)->m_Weight, 0.25f);

    LogCapture capture;
    AnimatorStateInfo info;
    dynamic_array<AnimatorClipInfo> clips(kMemTempAlloc);
    const int32_t bad[] = {-1, 2, 1000};
    size_t expected = 0;
    for (int32_t layer : bad)
    {
        EXPECT_FALSE(node->GetStateInfo(layer, ControllerStateSlot::kCurrent, info));
        EXPECT_FALSE(node->IsInTransition(layer));
        EXPECT_EQ(node->GetClipInfoCount(layer, true), 0);
        expected += 3;
        const std::string text = "Invalid Layer Index '" + std::to_string(layer) + "'";
        EXPECT_EQ(capture.Count(text.c_str()), 3u) << layer;
    }
    EXPECT_EQ(capture.Count("Invalid Layer Index"), expected);
    // Layer 1 (clip 1, 3 t) over layer 0 (clip 0, t) at 0.25 after two steps.
    EXPECT_NEAR(Frame(*node), 0.75f * 2 * kStep + 0.25f * 3 * 2 * kStep, 1e-4f);
    EXPECT_TRUE(node->GetStateInfo(1, ControllerStateSlot::kCurrent, info));
    EXPECT_EQ(info.m_Name, kRest);
    EXPECT_FALSE(node->GetStateInfo(1, ControllerStateSlot::kNext, info)) << "no transition runs";
}

// Event records collected through the controller carry the state that plays each clip.
TEST_F(AnimatorControllerPlayableTest, EventRecordsCarryTheirStates)
{
    AnimationEvent event;
    event.time = 0.5f;
    m_Clips[0]->GetEvents().push_back(event);
    m_Clips[1]->GetEvents().push_back(event);
    Controller data;
    AnimatorControllerPlayable* node =
        CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    Frame(*node);
    dynamic_array<AnimationClipEventRecord> records(kMemTempAlloc);
    node->CollectAnimationEvents(1.0f, records);
    ASSERT_EQ(records.size(), 1u) << "Idle plays clip 0 alone";
    EXPECT_EQ(records[0].m_Clip, m_Clips[0]);
    EXPECT_EQ(records[0].m_StateInfo.m_Name, kIdle);
    EXPECT_NEAR(records[0].m_StateInfo.m_NormalizedTime, kStep, 1e-6f);
    EXPECT_NEAR(records[0].m_StateInfo.m_Length, 1.0f, 1e-6f);

    ASSERT_EQ(node->SetTrigger(kGo), ControllerParameterResult::kDone);
    for (int frame = 0; frame < 10; ++frame)
        Frame(*node);
    ASSERT_FALSE(node->IsInTransition(0));
    records.clear();
    node->CollectAnimationEvents(1.0f, records);
    size_t spin = 0;
    for (const AnimationClipEventRecord& record : records)
        if (record.m_StateInfo.m_Name == kSpin && record.m_Weight > 0.0f)
        {
            ++spin;
            EXPECT_NEAR(record.m_Weight, 0.5f, 1e-6f);
            // Spin began at 0 on the trigger's frame, the first of the ten.
            EXPECT_NEAR(record.m_StateInfo.m_NormalizedTime, 9 * kStep, 1e-5f);
        }
    EXPECT_EQ(spin, 2u) << "both of Spin's clips at Speed 0.5";
}

// The graph's prepare pass runs the state machines with the frame's step: the first step with time marks
// the first evaluation, the frame's end closes it, and a playback freezes the machines.
TEST_F(AnimatorControllerPlayableTest, PrepareFrameRunsTheMachinesUnlessPlayingBack)
{
    Controller data;
    AnimatorControllerPlayable* node =
        CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    FrameInfo frame;
    PlayableVisit visit;
    visit.frame = &frame;
    visit.node = node;
    AnimatorStateInfo info;

    frame.deltaTime = 0.0;
    node->PrepareFrame(visit);
    EXPECT_EQ(node->GetControllerMemory()->m_FirstEval, 0) << "a step without time is not the first";
    frame.deltaTime = 0.25;
    node->PrepareFrame(visit);
    EXPECT_EQ(node->GetControllerMemory()->m_FirstEval, 1);
    ASSERT_TRUE(node->GetStateInfo(0, ControllerStateSlot::kCurrent, info));
    EXPECT_NEAR(info.m_NormalizedTime, 0.25f, 1e-6f);
    EXPECT_TRUE(node->GetSubtreeNeedsRebind()) << "memory is still to be allocated";
    node->AfterStateMachines();
    EXPECT_EQ(node->GetControllerMemory()->m_FirstEval, 2);

    memory::HeapAllocator snapshots(kMemAnimation);
    ControllerMemorySnapshot snapshot =
        SerializeControllerMemory(*const_cast<ControllerMemory*>(node->GetControllerMemory()), snapshots);
    ASSERT_TRUE(node->LoadControllerMemory(*snapshot.Memory()));
    node->PrepareFrame(visit);
    ASSERT_TRUE(node->GetStateInfo(0, ControllerStateSlot::kCurrent, info));
    EXPECT_NEAR(info.m_NormalizedTime, 0.25f, 1e-6f) << "playback leaves the machines to the recorder";
    snapshots.Deallocate(snapshot.m_Block);
}

TEST_F(AnimatorControllerPlayableTest, SnapshotsLoadInPlaceAndLayTheMixersOut)
{
    Controller data;
    AnimatorControllerPlayable* node =
        CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    for (int frame = 0; frame < 10; ++frame)
        Frame(*node);
    ASSERT_EQ(node->SetTrigger(kGo), ControllerParameterResult::kDone);
    Frame(*node);
    Frame(*node);
    ASSERT_TRUE(node->IsInTransition(0));
    AnimatorStateInfo taken;
    ASSERT_TRUE(node->GetStateInfo(0, ControllerStateSlot::kNext, taken));

    memory::HeapAllocator snapshots(kMemAnimation);
    ControllerMemorySnapshot snapshot =
        SerializeControllerMemory(*const_cast<ControllerMemory*>(node->GetControllerMemory()), snapshots);
    ASSERT_NE(snapshot.m_Block, nullptr);
    node->MakeMemoryContiguous();
    ASSERT_TRUE(node->IsMemoryContiguous());
    const ControllerMemory* block = node->GetControllerMemory();
    for (int frame = 0; frame < 20; ++frame)
        Frame(*node);
    EXPECT_FALSE(node->IsInTransition(0)) << "the transition ran on from the contiguous memory";

    ASSERT_TRUE(node->LoadControllerMemory(*snapshot.Memory()));
    EXPECT_EQ(node->GetControllerMemory(), block) << "a snapshot of the same shape loads in place";
    EXPECT_TRUE(node->GetControllerMemory()->m_InPlayback);
    EXPECT_TRUE(node->IsInTransition(0));
    AnimatorStateInfo loaded;
    ASSERT_TRUE(node->GetStateInfo(0, ControllerStateSlot::kNext, loaded));
    EXPECT_EQ(loaded.m_Name, taken.m_Name);
    EXPECT_EQ(loaded.m_NormalizedTime, taken.m_NormalizedTime);

    // A snapshot in an interrupted transition lays its mixers out for one, and back.
    AnimationStateMachineMixerPlayable* mixer = node->GetStateMachineMixer(0, 0);
    snapshot.Memory()->m_StateMachineMemory[0]->m_InInterruptedTransition = true;
    ASSERT_TRUE(node->LoadControllerMemory(*snapshot.Memory()));
    EXPECT_EQ(mixer->GetTransitionSlot(), 0);
    snapshot.Memory()->m_StateMachineMemory[0]->m_InInterruptedTransition = false;
    ASSERT_TRUE(node->LoadControllerMemory(*snapshot.Memory()));
    EXPECT_EQ(mixer->GetTransitionSlot(), 2);

    // A snapshot of another shape is refused and leaves the memory.
    LogCapture capture;
    snapshot.Memory()->m_LayerCount = 1;
    EXPECT_FALSE(node->LoadControllerMemory(*snapshot.Memory()));
    EXPECT_EQ(capture.Count("was not taken from this controller's shape"), 1u);
    EXPECT_EQ(node->GetControllerMemory(), block);
    snapshot.Memory()->m_LayerCount = 2;
    snapshots.Deallocate(snapshot.m_Block);
}

TEST_F(AnimatorControllerPlayableTest, TheMemorysRecordedSizeDecidesWhereASnapshotLoads)
{
    Controller data;
    Controller other;
    AnimatorControllerPlayable* node = CreateAnimatorControllerPlayable(*m_Graph, NewController(data.constant));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetControllerMemorySize(), 0u) << "cleared at creation";
    EXPECT_FALSE(node->IsMemoryContiguous());
    Frame(*node);
    ASSERT_EQ(node->SetTrigger(kGo), ControllerParameterResult::kDone);
    Frame(*node);
    ASSERT_TRUE(node->IsInTransition(0));

    memory::HeapAllocator snapshots(kMemAnimation);
    ControllerMemorySnapshot snapshot =
        SerializeControllerMemory(*const_cast<ControllerMemory*>(node->GetControllerMemory()), snapshots);
    ASSERT_NE(snapshot.m_Block, nullptr);
    for (int frame = 0; frame < 20; ++frame)
        Frame(*node);
    ASSERT_FALSE(node->IsInTransition(0));

    // A tree of records offers no room: the snapshot goes to a new block of its own size.
    const ControllerMemory* tree = node->GetControllerMemory();
    ASSERT_TRUE(node->LoadControllerMemory(*snapshot.Memory()));
    EXPECT_NE(node->GetControllerMemory(), tree);
    EXPECT_EQ(node->GetControllerMemorySize(), snapshot.m_Size);
    EXPECT_TRUE(node->IsMemoryContiguous());
    EXPECT_TRUE(node->IsInTransition(0));

    // The block of the recorded size takes the next snapshot in place, whatever the memory now holds.
    const ControllerMemory* block = node->GetControllerMemory();
    snapshot.Memory()->m_StateMachineMemory[0]->m_InInterruptedTransition = true;
    ASSERT_TRUE(node->LoadControllerMemory(*snapshot.Memory()));
    EXPECT_EQ(node->GetControllerMemory(), block);
    EXPECT_EQ(node->GetControllerMemorySize(), snapshot.m_Size);
    EXPECT_TRUE(node->GetControllerMemory()->m_StateMachineMemory[0]->m_InInterruptedTransition);
    // Loading the node's own memory (the source is the block being written) keeps it whole.
    ASSERT_TRUE(node->LoadControllerMemory(*const_cast<ControllerMemory*>(node->GetControllerMemory())));
    EXPECT_EQ(node->GetControllerMemory(), block);
    EXPECT_TRUE(node->GetControllerMemory()->m_StateMachineMemory[0]->m_InInterruptedTransition);
    EXPECT_EQ(node->GetControllerMemory()->m_LayerCount, snapshot.Memory()->m_LayerCount);

    // A controller change drops the block and the recorded size with it.
    node->SetController(NewController(other.constant));
    EXPECT_NE(node->GetControllerMemory(), nullptr);
    EXPECT_EQ(node->GetControllerMemorySize(), 0u);
    EXPECT_FALSE(node->IsMemoryContiguous());
    snapshots.Deallocate(snapshot.m_Block);
}

TEST_F(AnimatorControllerPlayableTest, DestroyingTheNodeGivesEveryRecordBack)
{
    Controller data;
    AnimatorController* controller = NewController(data.constant);
    AnimatorControllerPlayable* node = CreateAnimatorControllerPlayable(*m_Graph, controller);
    ASSERT_NE(node, nullptr);
    Frame(*node);
    const int32_t created = m_Graph->GetPlayableCount();
    // Controller, layer mixer, two machines of a mixer, two trees of two or one clips and a pose, a pose.
    EXPECT_EQ(created, 1 + 1 + (1 + 2 * (1 + 2 + 1) + 1) + (1 + 2 * (1 + 1 + 1) + 1));
    // A second controller rebuilds the sub-graph in place of the first.
    Controller other;
    node->SetController(NewController(other.constant));
    m_Graph->DestroyPendingPlayables();
    EXPECT_EQ(m_Graph->GetPlayableCount(), created);
    Frame(*node);
    m_Graph->DestroyPlayable(node->GetHandle());
    m_Graph->DestroyPendingPlayables();
    m_Graph->DestroyPendingPlayables();
    EXPECT_EQ(m_Graph->GetPlayableCount(), 0);
}
} // namespace

namespace
{
TEST_F(AnimatorControllerPlayableTest, LinksAnAnimatorsUsersWithEveryControllerBelow)
{
    Controller first, second;
    AnimatorController* a = NewController(first.constant);
    AnimatorController* b = NewController(second.constant);
    AnimationMixerPlayable* mixer = CreateAnimationMixerPlayable(*m_Graph, 3);
    AnimatorControllerPlayable* playA = CreateAnimatorControllerPlayable(*m_Graph, a);
    AnimatorControllerPlayable* playB = CreateAnimatorControllerPlayable(*m_Graph, b);
    AnimatorControllerPlayable* empty = CreateAnimatorControllerPlayable(*m_Graph, nullptr);
    ASSERT_TRUE(mixer != nullptr && playA != nullptr && playB != nullptr && empty != nullptr);
    ASSERT_TRUE(ConnectByGraph(*playA, *mixer, 0, 0));
    ASSERT_TRUE(ConnectByGraph(*playB, *mixer, 0, 1));
    ASSERT_TRUE(ConnectByGraph(*empty, *mixer, 0, 2));

    UserList users(m_Clips[0]); // stands for the animator's list
    mixer->LinkControllerUsers(users);
    ASSERT_EQ(users.size(), 2u) << "one link a controller; a node without controller adds none";
    EXPECT_EQ(users[0].peer, &a->GetUsers());
    EXPECT_EQ(users[1].peer, &b->GetUsers());
    ASSERT_EQ(a->GetUsers().size(), 1u);
    EXPECT_EQ(a->GetUsers()[0].peer, &users) << "both ways";
    ASSERT_EQ(b->GetUsers().size(), 1u);

    playA->LinkControllerUsers(users); // a node links its own controller too
    EXPECT_EQ(a->GetUsers().size(), 2u);
    UserListClear(users);
    EXPECT_EQ(a->GetUsers().size(), 0u);
    EXPECT_EQ(b->GetUsers().size(), 0u);
}
} // namespace
