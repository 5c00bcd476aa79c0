// The animation playables: the effective input through script playables, the root animation node and
// dirty marks, memory allocated once, the output's attachment and stages through the animator seam, the
// mixer's weights (0.5 and 0, 0.999 against 1, a delayed input, weights over 1), the layer mixer's
// single-layer and additive paths and the masks its dropped layers free, the offset rotation, the first
// motion-to-delta frame and a clip's entered and left event records.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <limits>
#include <typeinfo>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SanitizerFeatures.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimationSetBindingConstant.h"
#include "Runtime/Animation/Director/AnimationTransformPlayables.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/Animation/Vovoraz/ClipBuilder.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Animation/Vovoraz/GenericBinding.h"
#include "Runtime/Animation/Vovoraz/GenericBindingSets.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/AllocationCounter.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

using namespace vovoraz;

namespace
{
using enginetests::AllocationCounter;

// A script playable: looked through by the effective-input rule.
class ScriptNode : public Playable
{
public:
    // Only the kind is set; there is no evaluation and no animation memory. That makes the node
    // visible to the graph but something the animation code has to reach through.
    ScriptNode() : Playable(PlayableOutputKind::kScript) {}
};

// A playable that says it outputs animation without being an animation node.
class AnimationKindedNode : public Playable
{
public:
    // Kind and class disagree on purpose: code that trusted the output kind alone and cast to
    // AnimationPlayable would use a node that is not one.
    AnimationKindedNode() : Playable(PlayableOutputKind::kAnimation) {}
};

// A compiled clip of one float curve with two keys, bound to float value 0.
struct FloatClip
{
    // The compiled clip is built through this allocator, so it has to live as long as constant is
    // read; there is no separate release of constant.
    memory::ChainedAllocator chained{kMemAnimation};
    dynamic_array<GenericBinding> bindings{kMemAnimation};
    dynamic_array<PPtr<Object>> objects{kMemAnimation};
    ClipMuscleConstant* constant = nullptr;
    // Maps a float value to the clip's curve: value 0 reads curve 0. Entries point straight at
    // this array, so the struct must not move while an entry names it.
    int16_t curve[1] = {0};

    FloatClip(float from, float to)
    {
        AnimationCurve keys;
        Keyframe a(0.0f, from), b(1.0f, to);
        // Both slopes equal the rise over the one second between the keys, which makes the curve a
        // straight line. From 2 to 6 the slope is 4, and at 0.5 s the value is 4.
        a.inSlope = a.outSlope = b.inSlope = b.outSlope = to - from;
        keys.m_Curve.push_back(a);
        keys.m_Curve.push_back(b);
        GenericBinding binding;
        binding.typeID = 114;
        binding.attribute = 1;
        ClipBuilder builder;
        AddFloatCurve(keys, binding, builder, false);
        PrepareClipBuilder(builder);
        // A constructor cannot return a failure, so a null constant is left for Clip() to report
        // through its expectation.
        constant = BuildClip(builder, chained, bindings, objects);
        // The start and stop values have to be computed after the build; the additive case needs
        // the start value as its reference.
        if (constant != nullptr)
            ClipComputeStartStopValues(*constant, false);
    }
};

// Each test gets a fresh type registry, a graph and a binding constant with one float whose
// default is 10. The clips the helpers create append entries to that constant, and the nodes find
// their curves through it.
class AnimationPlayablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // The classes are registered from the general to the special, ending with AnimationClip;
        // the type initialisation below runs after the last of them.
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Motion::RegisterMotionClass("Animation"));
        ASSERT_TRUE(AnimationClip::RegisterAnimationClipClass("Animation"));
        InitializeAllRuntimeTypes();
        InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
        CallRuntimeTypeInitializers();
        ResolveMessageHandlers(GetMessageHandler());
        InitMuscleCurveNames();
        // One float value whose default of 10 differs from the 2, 4 and 6 the clips use, so a
        // result shows at once how much of it came from the default.
        m_Values = CreateValueArrayConstant(kFloatParameterType, 1, m_Allocator);
        m_Defaults = CreateValueArray(*m_Values, m_Allocator);
        m_Defaults->m_FloatValues[0] = 10.0f;
        // The constant borrows the two arrays. The fixture owns them and gives them back to the
        // same allocator in TearDown.
        m_Constant.m_Values = m_Values;
        m_Constant.m_DefaultValues = m_Defaults;
        m_Graph = PlayableGraph::Create("animation").Resolve();
    }
    void TearDown() override
    {
        // A test's seam is a local variable. When an assertion leaves the test early, its own
        // reset is skipped, so the pointer has to be dropped here before outputs are destroyed
        // with the graph.
        SetAnimatorOutputSeam(nullptr);
        // Nodes go first, because their memory was set up from the entries, compiled clips and
        // value arrays released below.
        DestroyDirectorManager();
        m_Entries.clear();
        m_Clips.clear();
        DestroyValueArray(m_Defaults, m_Allocator);
        DestroyValueArrayConstant(m_Values, m_Allocator);
        // Whatever objects the test left, such as the clips made by Clip(), are collected and
        // destroyed while the type registry that finds them still exists.
        dynamic_array<Object*> live(kMemTempAlloc);
        FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        for (Object* object : live)
            DestroyObjectImmediately(object);
        live.clear();
        // From here on the order mirrors SetUp backwards: names, type initialisers, message
        // handler, object tables and finally the runtime statics.
        ReleaseMuscleCurveNames();
        CallRuntimeTypeCleanups();
        CleanupMessageHandler(GetMessageHandler());
        DestroyObjectTablesAndTypeRegistry();
        ReleaseRuntimeStatics();
    }

    // A clip node of a clip whose float goes from `from` to `to` over 1 s, at local time `time`.
    AnimationClipPlayable* Clip(float from, float to, float time = 0.5f)
    {
        // The clip object serves as an identity here: no curves are added to it. The curves come
        // from the separately compiled constant, which the entry below ties to this object.
        AnimationClip* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
            nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        m_Clips.push_back(std::make_unique<FloatClip>(from, to));
        FloatClip& compiled = *m_Clips.back();
        EXPECT_NE(compiled.constant, nullptr);
        AnimatorClipEntry entry;
        entry.m_Clip = clip;
        entry.m_Constant = compiled.constant;
        entry.m_CurveCount = 1;
        entry.m_Bindings.m_CurveCount = 1;
        entry.m_Bindings.m_FloatCount = 1;
        // The entry points into the FloatClip on the heap. m_Clips holds unique_ptrs, so growing
        // that vector moves the pointers and leaves this array where it is.
        entry.m_Bindings.m_FloatCurves = compiled.curve;
        m_Entries.push_back(entry);
        // The push_back may have moved the entries, so the pointer and the count in the binding
        // constant are refreshed after every new clip.
        m_Constant.m_Clips = m_Entries.data();
        m_Constant.m_ClipCount = uint32_t(m_Entries.size());
        AnimationClipPlayable* node = CreateAnimationClipPlayable(*m_Graph, clip);
        // The time is set on the node and not on the clip, so two nodes of one clip could stand at
        // different times.
        node->SetTime(time);
        return node;
    }

    void AllocateAll(Playable& node)
    {
        // A script playable has no animation memory and is passed over, but the recursion still
        // goes on into its inputs. Nodes reached twice do no harm, as a second AllocateMemory does
        // nothing.
        if (AnimationPlayable* animation = dynamic_cast<AnimationPlayable*>(&node))
            animation->AllocateMemory(m_Constant);
        for (int32_t i = 0; i < node.GetInputCount(); ++i)
            if (Playable* input = node.GetInput(i))
                AllocateAll(*input);
    }

    struct Result
    {
        float value;
        // False means that the node wrote no value for the float; value then carries no result and
        // should not be compared.
        bool present;
    };
    // Both passes of the node into a fresh node output: float 0 and its mask flag.
    Result Run(AnimationPlayable& node)
    {
        // Memory comes first, for the whole tree below the node, since both passes work in it. The
        // output is new in each run, so nothing from an earlier run can show through.
        AllocateAll(node);
        AnimationNodeOutput* output = CreateAnimationNodeOutput(*m_Values, false, false, false, m_Allocator);
        AnimationFrameTime time;
        AnimationPlayableEvaluationInput input;
        input.m_Time = &time;
        // The root-motion pass runs before the full pass and into the same output; the full pass
        // may build on what the first one left there.
        node.EvaluateRootMotion(m_Constant, input, *output);
        node.Evaluate(m_Constant, input, *output);
        // Both numbers are copied out before the output that holds them is destroyed.
        const Result result{output->m_Values->m_FloatValues[0], output->m_Mask->m_FloatValues[0]};
        DestroyAnimationNodeOutput(output, m_Allocator);
        return result;
    }

    // The root-motion pass, then the full pass, of a frame of deltaTime seconds.
    void EvaluateBothPasses(AnimationPlayable& node, AnimationNodeOutput& output, float deltaTime)
    {
        AnimationFrameTime time;
        time.m_DeltaTime = deltaTime;
        AnimationPlayableEvaluationInput input;
        input.m_Time = &time;
        node.EvaluateRootMotion(m_Constant, input, output);
        node.Evaluate(m_Constant, input, output);
    }

    AnimationMixerPlayable* Mixer(const std::vector<std::pair<AnimationPlayable*, float>>& inputs)
    {
        AnimationMixerPlayable* mixer = CreateAnimationMixerPlayable(*m_Graph, int32_t(inputs.size()));
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            // Input i is connected from its output port 0 to mixer port i. The weight is set after
            // connecting, so it does not depend on what connecting leaves there.
            m_Graph->Connect(inputs[i].first, 0, mixer, int32_t(i));
            mixer->SetInputWeight(int32_t(i), inputs[i].second);
        }
        return mixer;
    }

    memory::HeapAllocator m_Allocator{kMemAnimation};
    ValueArrayConstant* m_Values = nullptr;
    ValueArray* m_Defaults = nullptr;
    AnimatorBindingConstant m_Constant;
    // Entries hold raw pointers into the objects of m_Clips, which is why TearDown clears the
    // entries first.
    std::vector<AnimatorClipEntry> m_Entries;
    std::vector<std::unique_ptr<FloatClip>> m_Clips;
    PlayableGraph* m_Graph = nullptr;
};

TEST_F(AnimationPlayablesTest, EffectiveInputLooksThroughScriptPlayables)
{
    // Three ports with one in use: port 1 is the empty one, index 3 is the first past the end, and
    // both must give null and not a failure.
    AnimationMixerPlayable* mixer = CreateAnimationMixerPlayable(*m_Graph, 3);
    ScriptNode* script = m_Graph->CreatePlayableOf<ScriptNode>();
    AnimationClipPlayable* clip = Clip(0.0f, 1.0f);
    ASSERT_TRUE(script->SetInputCount(1));
    ASSERT_TRUE(m_Graph->Connect(clip, 0, script, 0));
    script->SetInputWeight(0, 0.0f); // the script playable's own weight is not applied
    ASSERT_TRUE(m_Graph->Connect(script, 0, mixer, 0));
    EXPECT_EQ(GetEffectiveInput(*mixer, 0), clip);
    EXPECT_EQ(GetEffectiveInput(*mixer, 1), nullptr) << "an empty port";
    EXPECT_EQ(GetEffectiveInput(*mixer, 3), nullptr) << "past the count";
    EXPECT_EQ(GetEffectiveInput(*mixer, -1), nullptr);
    // The clip evaluates as if connected directly: 0.5 of the way.
    mixer->SetInputWeight(0, 1.0f);
    // The clip runs from 0 to 1 and stands at 0.5 s, so it gives 0.5. If the script playable's
    // weight of 0 counted, the clip would contribute nothing.
    const Result r = Run(*mixer);
    EXPECT_NEAR(r.value, 0.5f, 1e-5f);
    EXPECT_TRUE(r.present);
}

// The kind-tag cast of the node to each of the classes is what the run-time type says.
template <class... Targets>
void ExpectCastsAgree(Playable* node)
{
    // The argument is a typed null pointer that is not read; it exists so that the lambda can
    // deduce T. The fold expression then calls the lambda once for each target class.
    const auto expect = [node]<class T>(T*)
    { EXPECT_EQ(AnimationPlayableCast<T>(node), dynamic_cast<T*>(node)) << typeid(T).name(); };
    (expect(static_cast<Targets*>(nullptr)), ...);
}

// The kind-tag cast agrees with the run-time type for every node class against every target class.
TEST_F(AnimationPlayablesTest, KindCastAgreesWithTheNodeType)
{
    // The order matters: index 11, the node that claims the animation kind without the class, is
    // used by number below. The null at the end checks that the cast passes null through.
    std::vector<Playable*> nodes = {
        m_Graph->CreatePlayableOf<AnimationPlayable>(),
        m_Graph->CreatePlayableOf<AnimationClipPlayable>(),
        m_Graph->CreatePlayableOf<AnimationMixerPlayable>(),
        m_Graph->CreatePlayableOf<AnimationBlendTreePlayable>(),
        m_Graph->CreatePlayableOf<AnimationStateMachineMixerPlayable>(),
        m_Graph->CreatePlayableOf<AnimationLayerMixerPlayable>(),
        m_Graph->CreatePlayableOf<AnimationOffsetPlayable>(),
        m_Graph->CreatePlayableOf<AnimationMotionXToDeltaPlayable>(),
        m_Graph->CreatePlayableOf<AnimationPosePlayable>(),
        m_Graph->CreatePlayableOf<AnimatorControllerPlayable>(),
        m_Graph->CreatePlayableOf<ScriptNode>(),
        m_Graph->CreatePlayableOf<AnimationKindedNode>(),
        nullptr,
    };
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        Playable* node = nodes[i];
        const Playable* constNode = node;
        SCOPED_TRACE(testing::Message() << "node " << i);
        if (node != nullptr)
        {
            ASSERT_FALSE(node->IsDestroyed());
        }
        EXPECT_EQ(AnimationPlayableCast<AnimationPlayable>(node), dynamic_cast<AnimationPlayable*>(node));
        // The cast of a const pointer is checked separately, because it has to keep the const and
        // could go through another overload.
        EXPECT_EQ(AnimationPlayableCast<AnimationPlayable>(constNode),
                  dynamic_cast<const AnimationPlayable*>(constNode));
        ExpectCastsAgree<AnimationClipPlayable, AnimationMixerPlayable, AnimationBlendTreePlayable,
                         AnimationStateMachineMixerPlayable, AnimationLayerMixerPlayable,
                         AnimationOffsetPlayable, AnimationMotionXToDeltaPlayable, AnimationPosePlayable,
                         AnimatorControllerPlayable>(node);
    }
    // The node outputting animation without being an animation node is not looked at as one.
    AnimationMixerPlayable* mixer = CreateAnimationMixerPlayable(*m_Graph, 1);
    ASSERT_TRUE(m_Graph->Connect(nodes[11], 0, mixer, 0));
    // The port is connected, yet the effective input is null: a node that is no animation node
    // counts like an empty port.
    EXPECT_EQ(GetEffectiveInput(*mixer, 0), nullptr);
    EXPECT_EQ(FindRootAnimationNode(*m_Graph->CreatePlayableOf<AnimationKindedNode>()), nullptr);
}

TEST_F(AnimationPlayablesTest, RootNodeDirtyMarksAndConnectByGraph)
{
    AnimationMixerPlayable* top = CreateAnimationMixerPlayable(*m_Graph, 1);
    AnimationMixerPlayable* middle = CreateAnimationMixerPlayable(*m_Graph, 1);
    AnimationClipPlayable* clip = Clip(0.0f, 1.0f);
    // The arguments are source, consumer, output port and input port, in that order; the tests
    // with port 2 below depend on it.
    ASSERT_TRUE(ConnectByGraph(*clip, *middle, 0, 0));
    EXPECT_FALSE(middle->GetInputsChanged()) << "the graph-side connect leaves the flag clear";
    ASSERT_TRUE(m_Graph->Connect(middle, 0, top, 0));
    EXPECT_TRUE(top->GetInputsChanged()) << "the node's own connect sets it";
    EXPECT_TRUE(top->HasInputsChanged());
    // The search climbs from the clip through middle to top, which has no consumer and is
    // therefore the root.
    EXPECT_EQ(FindRootAnimationNode(*clip), top);
    clip->SetClip(nullptr);
    // Changing the clip marks two places: the node itself has dirty bindings, and the root above
    // it learns that something below needs a rebind. The mixer in between is not marked, so a
    // rebind has to be looked for at the root.
    EXPECT_TRUE(clip->GetBindingsDirty());
    EXPECT_TRUE(top->GetSubtreeNeedsRebind());
    EXPECT_FALSE(middle->GetSubtreeNeedsRebind());
    // Two consumers: no root.
    AnimationMixerPlayable* other = CreateAnimationMixerPlayable(*m_Graph, 1);
    ASSERT_TRUE(top->SetOutputCount(2));
    ASSERT_TRUE(m_Graph->Connect(top, 1, other, 0));
    EXPECT_EQ(FindRootAnimationNode(*top), nullptr);
}

TEST_F(AnimationPlayablesTest, MemoryIsAllocatedOnce)
{
    AnimationClipPlayable* clip = Clip(0.0f, 1.0f);
    // The baseline is taken after the clip and its node exist, since they may use the same memory
    // label; the differences below are then the node's evaluation memory alone.
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    clip->AllocateMemory(m_Constant);
    ASSERT_TRUE(clip->IsMemoryAllocated());
    EXPECT_FALSE(clip->GetBindingsDirty());
    const int64_t once = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    EXPECT_GT(once, before);
    // The second call must find the memory in place. Allocating again would lose the first block
    // and show up as a higher live count.
    clip->AllocateMemory(m_Constant);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), once);
    clip->DeallocateMemory();
    // Releasing twice is allowed as well: the second call finds nothing to free, and the count
    // returns exactly to the baseline.
    clip->DeallocateMemory();
    EXPECT_FALSE(clip->IsMemoryAllocated());
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), before);

    // With root motion the motion scratch and the previous sample's records join the clip output; a
    // loop-pose clip adds its start, stop and reference values. All stay within the budget: 1024 + 28
    // per curve + 3 value arrays of the bindings.
    const size_t plain = (clip->AllocateMemory(m_Constant), clip->GetEvaluationRecordBytes());
    // Memory is allocated once and is not resized when the constant or the clip changes, so each
    // new configuration has to release the old memory before allocating again.
    clip->DeallocateMemory();
    m_Constant.m_RootMotion = true;
    clip->AllocateMemory(m_Constant);
    const size_t motion = clip->GetEvaluationRecordBytes();
    // A lower bound and not an exact size: root motion adds at least these three records to what
    // the plain clip needs.
    EXPECT_GE(motion, plain + sizeof(MotionOutput) + sizeof(ClipOutput) + sizeof(ClipMemory));
    clip->DeallocateMemory();
    m_Clips.back()->constant->m_LoopTime = true;
    m_Clips.back()->constant->m_LoopBlend = true;
    clip->AllocateMemory(m_Constant);
    const size_t arrayBytes = AnimationClipPlayable::ValueArrayBytes(*m_Defaults);
    // The two loop flags add precisely three value arrays on top of the root-motion size, so this
    // comparison can be exact.
    EXPECT_EQ(clip->GetEvaluationRecordBytes(), motion + 3 * arrayBytes);
    EXPECT_LE(clip->GetEvaluationRecordBytes(), 1024u + 28u * 1u + 3 * arrayBytes);
    clip->DeallocateMemory();
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), before);
    m_Constant.m_RootMotion = false;
}

// A clip node keeps what its frames need in its own memory: once the first frame has run, a frame of a
// root-motion, loop-pose clip (plain, additive, and under a mixer) allocates nothing.
TEST_F(AnimationPlayablesTest, FramesAfterTheFirstAllocateNothing)
{
    m_Constant.m_RootMotion = true;
    AnimationClipPlayable* a = Clip(2.0f, 6.0f);
    // m_Clips.back() is the clip created last, so the flags must be set before the next Clip()
    // call. They also have to be in place before memory is allocated, because they decide which
    // arrays the node gets.
    m_Clips.back()->constant->m_LoopTime = true;
    m_Clips.back()->constant->m_LoopBlend = true;
    // This clip has no loop flags and falls from 4 to 0; it covers the additive path and gives the
    // mixer two inputs that differ.
    AnimationClipPlayable* b = Clip(4.0f, 0.0f);
    AnimationClipPlayable* fresh = Clip(2.0f, 6.0f); // evaluated once, at the end
    m_Clips.back()->constant->m_LoopTime = true;
    m_Clips.back()->constant->m_LoopBlend = true;
    AnimationMixerPlayable* mixer = Mixer({{a, 0.5f}, {b, 0.5f}});
    // Allocating through the mixer reaches both clips. The node called fresh is not connected and
    // gets its memory later.
    AllocateAll(*mixer);
    AnimationNodeOutput* output = CreateAnimationNodeOutput(*m_Values, true, false, false, m_Allocator);
    struct Case
    {
        const char* what;
        AnimationPlayable* node;
        bool additive;
    };
    const Case cases[] = {{"a loop-pose clip", a, false}, {"an additive clip", b, true}, {"a mixer", mixer, false}};
    for (const Case& c : cases)
    {
        AnimationFrameTime time;
        time.m_DeltaTime = 0.25f;
        AnimationPlayableEvaluationInput input;
        input.m_Time = &time;
        input.m_Additive = c.additive;
        auto frame = [&](int i)
        {
            // Both clips advance even when the case evaluates one of them. Frame 2, for example,
            // covers 0.2 s to 0.3 s, so every frame has a time span and new sample times.
            for (AnimationClipPlayable* clip : {a, b})
            {
                clip->SetPreviousTime(0.1f * float(i));
                clip->SetTime(0.1f * float(i + 1));
            }
            c.node->EvaluateRootMotion(m_Constant, input, *output);
            c.node->Evaluate(m_Constant, input, *output);
        };
        // The first frame of each case runs before counting starts, since it is the one that may
        // still allocate.
        frame(0);
        AllocationCounter counter;
        // Without this check, a build in which the counter does not work would report 0 and pass
        // without having tested anything.
        ASSERT_TRUE(counter.IsCounting());
        for (int i = 1; i < 4; ++i)
            frame(i);
        EXPECT_EQ(counter.Stop(), 0) << c.what;
    }
    // The records kept do not change what a frame gives: the reused node against a fresh one, both at
    // 0.4 s (a straight clip loop-blended holds its start value), with the same motion.
    fresh->AllocateMemory(m_Constant);
    // The fresh node writes to its own output, so that the two results exist side by side when
    // they are compared.
    AnimationNodeOutput* once = CreateAnimationNodeOutput(*m_Values, true, false, false, m_Allocator);
    for (AnimationClipPlayable* clip : {a, fresh})
    {
        clip->SetPreviousTime(0.3f);
        clip->SetTime(0.4f);
    }
    EvaluateBothPasses(*a, *output, 0.25f);
    EvaluateBothPasses(*fresh, *once, 0.25f);
    // The clip rises by 4 over its second. At 0.4 s the plain value is 2 + 1.6 = 3.6; loop
    // blending takes the 1.6 of drift out again and leaves 2.
    EXPECT_NEAR(output->m_Values->m_FloatValues[0], 2.0f, 1e-4f);
    // Compared exactly, without a tolerance: both nodes do the same arithmetic on the same input,
    // so any difference would mean that kept records leaked into the result.
    EXPECT_EQ(output->m_Values->m_FloatValues[0], once->m_Values->m_FloatValues[0]);
    EXPECT_EQ(output->m_MotionOutput->m_DeltaTime, once->m_MotionOutput->m_DeltaTime);
    DestroyAnimationNodeOutput(once, m_Allocator);
    DestroyAnimationNodeOutput(output, m_Allocator);
    m_Constant.m_RootMotion = false;
}

TEST_F(AnimationPlayablesTest, ClipWithoutConstantEvaluatesEmpty)
{
    AnimationClipPlayable* clip = Clip(0.0f, 1.0f);
    // The entry still names the clip but has no compiled data, so the node finds its entry and
    // must leave the float unset instead of reading curves.
    m_Entries.back().m_Constant = nullptr;
    EXPECT_FALSE(Run(*clip).present);
    AnimationClipPlayable* none = CreateAnimationClipPlayable(*m_Graph, nullptr);
    EXPECT_FALSE(Run(*none).present);
    // Run() did ask the node to allocate; without a clip there is nothing to allocate for, and the
    // node stays without memory.
    EXPECT_FALSE(none->IsMemoryAllocated());
}

TEST_F(AnimationPlayablesTest, MixerWeights)
{
    struct Case
    {
        const char* what;
        float w0, w1;
        // Applies to clip 0 alone; clip 1 has no delay in any of the cases.
        double delay0;
        bool present;
        float expected;
    };
    // Clip 0 holds 2, clip 1 holds 4; the default is 10.
    const Case cases[] = {
        {"0.5 and 0: the missing half from the default", 0.5f, 0.0f, 0.0, true, 0.5f * 2 + 0.5f * 10},
        {"0.999: blended", 0.999f, 0.0f, 0.0, true, 0.999f * 2 + 0.001f * 10},
        {"exactly 1: passed through", 1.0f, 0.0f, 0.0, true, 2.0f},
        {"weights over 1 as they are", 1.0f, 1.0f, 0.0, true, 6.0f},
        {"the only weighted input delayed: cleared", 1.0f, 0.0f, 0.5, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Start and end values are equal, so the sample time cannot influence the result and only
        // weights and delay matter.
        AnimationClipPlayable* a = Clip(2.0f, 2.0f);
        AnimationClipPlayable* b = Clip(4.0f, 4.0f);
        a->SetDelay(c.delay0);
        AnimationMixerPlayable* mixer = Mixer({{a, c.w0}, {b, c.w1}});
        // Worked values: 0.5 gives 1 + 5 = 6; 0.999 gives 1.998 + 0.01 = 2.008, which lies far
        // enough from 2 for the tolerance to tell blending from passing through; 1 and 1 give 2 +
        // 4 = 6, without being scaled back to a total of 1.
        const Result r = Run(*mixer);
        EXPECT_EQ(r.present, c.present) << c.what;
        // In the delayed case the output is cleared and the expected number is a filler, so the
        // value is compared only when one is present.
        if (c.present)
        {
            EXPECT_NEAR(r.value, c.expected, 1e-4f) << c.what;
        }
    }
}

TEST_F(AnimationPlayablesTest, LayerMixerSingleAndAdditiveLayers)
{
    AnimationClipPlayable* base = Clip(2.0f, 2.0f);
    AnimationLayerMixerPlayable* single = CreateAnimationLayerMixerPlayable(*m_Graph, 1);
    ASSERT_TRUE(m_Graph->Connect(base, 0, single, 0));
    single->SetInputWeight(0, 0.25f); // the single-layer path ignores the weight
    // If the weight were applied, the result would be 0.25 × 2 + 0.75 × 10 = 8 and not the clip's
    // own 2.
    EXPECT_NEAR(Run(*single).value, 2.0f, 1e-5f);

    // A single additive layer takes the blending path: the default plus w × (value - reference), the
    // reference being the clip's start value (2), so nothing is added.
    AnimationClipPlayable* additive = Clip(2.0f, 2.0f);
    AnimationLayerMixerPlayable* mixer = CreateAnimationLayerMixerPlayable(*m_Graph, 1);
    ASSERT_TRUE(m_Graph->Connect(additive, 0, mixer, 0));
    mixer->SetInputWeight(0, 1.0f);
    mixer->SetLayerAdditive(0, true);
    const Result r = Run(*mixer);
    EXPECT_TRUE(r.present);
    // The default 10 plus 1 × (2 - 2) stays 10. The shortcut for a single layer would have given
    // 2, so the number shows which path was taken.
    EXPECT_NEAR(r.value, 10.0f, 1e-5f);

    // Two override layers: 2, then 4 at 0.5 over it.
    AnimationClipPlayable* low = Clip(2.0f, 2.0f);
    AnimationClipPlayable* high = Clip(4.0f, 4.0f);
    AnimationLayerMixerPlayable* two = CreateAnimationLayerMixerPlayable(*m_Graph, 2);
    ASSERT_TRUE(m_Graph->Connect(low, 0, two, 0));
    ASSERT_TRUE(m_Graph->Connect(high, 0, two, 1));
    two->SetInputWeight(0, 1.0f);
    two->SetInputWeight(1, 0.5f);
    // The upper layer moves the lower result half the way: 2 + 0.5 × (4 - 2) = 3. The default does
    // not enter, as the lower layer has full weight.
    EXPECT_NEAR(Run(*two).value, 3.0f, 1e-5f);
    EXPECT_EQ(two->GetLayer(1)->m_Weight, 0.5f);
    // With two layers the valid indices are 0 and 1; the index equal to the count gives null.
    EXPECT_EQ(two->GetLayer(2), nullptr);
}

TEST_F(AnimationPlayablesTest, ShrinkingALayerMixerFreesTheDroppedMasks)
{
    AnimationLayerMixerPlayable* mixer = CreateAnimationLayerMixerPlayable(*m_Graph, 3);
    const SkeletonMaskElement elements[2] = {{11u, 1.0f}, {12u, 0.0f}};
    // The source mask uses another memory label, so it stays out of the kMemAnimation count, which
    // then shows the layers' own copies alone.
    memory::HeapAllocator scratch(kMemTempAlloc);
    SkeletonMask* mask = CreateSkeletonMask(2, elements, scratch);
    ASSERT_NE(mask, nullptr);
    const int64_t before = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    for (int32_t i = 0; i < 3; ++i)
        mixer->SetLayerMask(i, AnimationPlayableEvaluationInput::FullBodyMask(), mask);
    const int64_t withMasks = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    ASSERT_GT(withMasks, before);
    // The three layers get the same mask, so each copy costs the same number of allocations and
    // the total can be divided by three.
    const int64_t perMask = (withMasks - before) / 3;
    // Going from three inputs to one keeps layer 0 with its mask and drops layers 1 and 2, hence
    // the baseline plus one mask afterwards.
    ASSERT_TRUE(mixer->SetInputCount(1));
    EXPECT_EQ(mixer->GetLayerCount(), 1);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), before + perMask)
        << "the two dropped layers gave their masks back";
    // Changing the number of inputs changes the layers, so the mixer asks for its bindings to be
    // set up again.
    EXPECT_TRUE(mixer->GetBindingsDirty());
    // Growing again gives new layers without masks.
    ASSERT_TRUE(mixer->SetInputCount(2));
    EXPECT_EQ(mixer->GetLayer(1)->m_SkeletonMask, nullptr);
    EXPECT_FALSE(mixer->GetLayer(1)->m_Additive);
    mixer->SetLayerMask(5, AnimationPlayableEvaluationInput::FullBodyMask(), mask); // ignored
    // The test still owns the source mask and destroys it here, while layer 0 keeps its own copy
    // until the mixer goes.
    DestroySkeletonMask(mask, scratch);
}

TEST_F(AnimationPlayablesTest, OffsetRotationOfZerosReadsAsIdentity)
{
    AnimationOffsetPlayable* offset =
        CreateAnimationOffsetPlayable(*m_Graph, float4{1, 2, 3, 0}, float4{0, 0, 0, 0});
    const float4 q = offset->GetOffsetRotation();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    // A rotation of length 2 about no axis: it reads back as w = 1, so the stored rotation is
    // brought to unit length. The position given at creation is untouched by the change.
    offset->SetOffsetRotation(float4{0, 0, 0, 2});
    EXPECT_EQ(offset->GetOffsetRotation().w, 1.0f);
    EXPECT_EQ(offset->GetOffsetPosition().y, 2.0f);
}

TEST_F(AnimationPlayablesTest, MotionToDeltaLeavesTheFirstFrameAndThenGivesDeltas)
{
    AnimationMotionXToDeltaPlayable* delta = CreateAnimationMotionXToDeltaPlayable(*m_Graph);
    EXPECT_TRUE(delta->ContainsMotionXToDelta());
    AnimationNodeOutput* output = CreateAnimationNodeOutput(*m_Values, true, false, false, m_Allocator);
    AnimationFrameTime time;
    time.m_DeltaTime = 0.5f;
    // With velocity per second the difference between two frames is divided by the frame time:
    // from x = 1 to x = 2 within 0.5 s gives 2.
    time.m_VelocityPerSecond = true;
    AnimationPlayableEvaluationInput input;
    input.m_Time = &time;
    // No input is connected; the test plays the part of the nodes below and writes the motion into
    // the output itself.
    output->m_MotionPresent = true;
    output->m_MotionOutput->m_MotionX.t = float3{1, 0, 0, 0};
    output->m_MotionOutput->m_Velocity = float3{7, 0, 0, 0};
    // The first call has no earlier transform to compare with, so it remembers x = 1 and leaves
    // the velocity of 7. The second call then has something to subtract.
    delta->EvaluateRootMotion(m_Constant, input, *output);
    EXPECT_EQ(output->m_MotionOutput->m_Velocity.x, 7.0f) << "the first frame is left as computed";
    output->m_MotionOutput->m_MotionX.t = float3{2, 0, 0, 0};
    delta->EvaluateRootMotion(m_Constant, input, *output);
    EXPECT_NEAR(output->m_MotionOutput->m_Velocity.x, 2.0f, 1e-5f) << "1 unit over 0.5 s";
    EXPECT_EQ(output->m_MotionOutput->m_DeltaTime, 0.5f);
    DestroyAnimationNodeOutput(output, m_Allocator);
}

TEST_F(AnimationPlayablesTest, OutputAttachesThroughTheSeamAndPicksItsStages)
{
    // The seam's functions capture nothing, so they reach the test's data through statics. These
    // are set anew in each run because the vector they point to is a local.
    static std::vector<int>* s_Events;
    std::vector<int> events;
    s_Events = &events;
    static AnimatorUpdateMode s_Mode;
    s_Mode = AnimatorUpdateMode::kNormal;
    AnimatorOutputSeam seam;
    // Attaching is recorded as 1 and detaching as -1, so one list shows both the number and the
    // order of the calls.
    seam.addOutput = [](Animator&, AnimationPlayableOutput&) { s_Events->push_back(1); };
    seam.removeOutput = [](Animator&, AnimationPlayableOutput&) { s_Events->push_back(-1); };
    seam.updateMode = [](const Animator&) { return s_Mode; };
    // The seam is installed by address and has to outlive its use, so it is taken out again before
    // the function returns.
    SetAnimatorOutputSeam(&seam);

    AnimationPlayableOutput* output = CreateAnimationOutput(*m_Graph, "out");
    ASSERT_NE(output, nullptr);
    int fakeAnimator = 0;
    // The address serves purely as an identity. The seam's functions here do not look inside the
    // animator, which is what makes a plain int sufficient.
    Animator* target = reinterpret_cast<Animator*>(&fakeAnimator);
    output->SetTarget(target);
    EXPECT_FALSE(output->IsAttached()) << "a target without a source";
    EXPECT_TRUE(events.empty());
    // Attaching needs both a target and a source; setting the source supplies the second half and
    // triggers the first addOutput.
    output->SetSourcePlayable(Clip(0.0f, 1.0f));
    EXPECT_TRUE(output->IsAttached());
    output->SetSourceOutputPort(0);
    // Setting the port of an attached output removes it and adds it again, even though the port
    // given is 0; that yields the -1 and the second 1.
    EXPECT_EQ(events, (std::vector<int>{1, -1, 1}));

    PlayableProcessEntryList stages;
    output->RegisterStageCallbacks(stages);
    // Each output registers a pair of stages, one to begin and one to finish its work; the
    // animator's update mode decides which pair.
    ASSERT_EQ(stages.Size(), 2u);
    EXPECT_EQ(stages[0].stage, DirectorStage::kAnimationBegin);
    EXPECT_EQ(stages[1].stage, DirectorStage::kAnimationEnd);
    s_Mode = AnimatorUpdateMode::kAnimatePhysics;
    // The mode is asked at registration. A new list is used because the first one still holds the
    // pair for the normal mode.
    PlayableProcessEntryList physics;
    output->RegisterStageCallbacks(physics);
    EXPECT_EQ(physics[0].stage, DirectorStage::kFixedUpdate);
    EXPECT_EQ(physics[1].stage, DirectorStage::kFixedUpdatePostPhysics);

    // The target destroyed: detached, no target, in no list.
    output->OnReferenceDestroyed(target);
    EXPECT_EQ(output->GetTarget(), nullptr);
    EXPECT_FALSE(output->IsAttached());
    // The last event is a removal, so the animator's side was told as well and keeps no entry for
    // the output.
    EXPECT_EQ(events.back(), -1);
    SetAnimatorOutputSeam(nullptr);
}

TEST_F(AnimationPlayablesTest, ClipEventRecordsOnEnteringAndLeaving)
{
    AnimationClipPlayable* clip = Clip(0.0f, 1.0f, 0.5f);
    AnimationEvent event;
    event.time = 0.25f;
    // The event lies at 0.25 s, before the node's time. It gives the clip something to report; the
    // test looks at the records, not at a call of the event.
    static_cast<AnimationClip*>(clip->GetAnimationClip())->GetEvents().push_back(event);
    clip->AllocateMemory(m_Constant);
    dynamic_array<AnimationClipEventRecord> records(kMemTempAlloc);
    // Previous and current time are equal, as for a clip that was just entered and has not moved.
    // The record's span would be empty, so its start is put a hair before the current time.
    clip->SetPreviousTime(0.5f);
    clip->CollectAnimationEvents(1.0f, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NEAR(records[0].m_PreviousTime, 0.5f - 1e-6f, 1e-7f) << "just before the current time";
    EXPECT_EQ(records[0].m_Weight, 1.0f);
    records.clear();
    // The node remembers that its last weight was above 0, so this call counts as leaving. The
    // next call with 0 finds the clip already left and adds nothing.
    clip->CollectAnimationEvents(0.0f, records);
    EXPECT_EQ(records.size(), 1u) << "one last record when the weight drops to 0";
    records.clear();
    clip->CollectAnimationEvents(0.0f, records);
    EXPECT_TRUE(records.empty());
}

// A looping clip that leaves while its state machine's transition runs reports its events only up to
// the transition's end: the start wrapped into the clip plus the duration (in clip lengths unless
// fixed); an end on a whole clip length does not fire again.
TEST_F(AnimationPlayablesTest, LeavingLoopedClipStopsItsEventsAtTheTransitionsEnd)
{
    struct Case
    {
        // Start and duration feed the state machine's memory. The clip is 1 s long, so lengths and
        // seconds give the same numbers in each of the cases.
        float start, duration;
        bool fixed;
        float current; // the clip's local time when it leaves
        float expectedTime, expectedPrevious;
        bool fire;
    };
    // Worked: 0.5 + 0.25 = 0.75 cuts the span 0.8 to 0.9 down to 0.75 for both ends. 1.5 wraps to
    // 0.5 and gives the same. 0.75 + 0.25 = 1 lies after 0.95 and cuts nothing. 0.25 + 0.75 is a
    // whole clip length, so the record is kept with firing turned off.
    const std::vector<Case> cases = {
        {0.5f, 0.25f, false, 0.9f, 0.75f, 0.75f, true},   // ends before the current time
        {1.5f, 0.25f, true, 0.9f, 0.75f, 0.75f, true},    // the start wrapped into the clip, seconds
        {0.75f, 0.25f, false, 0.95f, 0.95f, 0.85f, true}, // ends at 1, after the current time: unchanged
        {0.25f, 0.75f, false, 1.0f, 1.0f, 0.9f, false},   // ends on the clip's end: no second firing
    };
    for (const Case& c : cases)
    {
        AnimationClipPlayable* clip = Clip(0.0f, 1.0f, c.current);
        AnimationEvent event;
        event.time = 0.25f;
        static_cast<AnimationClip*>(clip->GetAnimationClip())->GetEvents().push_back(event);
        // The entry views the compiled clip as const, while the fixture owns it as a modifiable
        // object, so the cast is legitimate. The flag is set before the node allocates its memory.
        const_cast<ClipMuscleConstant*>(m_Entries.back().m_Constant)->m_LoopTime = true;
        clip->AllocateMemory(m_Constant);
        StateMachineMemory memory;
        memory.m_TransitionStartTime = c.start;
        memory.m_TransitionDuration = c.duration;
        memory.m_FixedTransition = c.fixed;
        // The 2 is the speed multiplier that has to reappear in the record. The transition memory
        // is passed by address and has to exist while events are collected.
        clip->SetStateMachineState(&memory, 2.0f);
        dynamic_array<AnimationClipEventRecord> records(kMemTempAlloc);
        clip->SetPreviousTime(c.current - 0.1f);
        // This first call, with weight 1, makes the node count as playing; without it the call
        // with weight 0 would not be a leaving and would give no record.
        clip->CollectAnimationEvents(1.0f, records);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].m_Speed, 2.0f) << "the state's speed multiplier";
        records.clear();
        // The span is set again so that the leaving call covers the same 0.1 s as the first,
        // whatever that call did to the previous time.
        clip->SetPreviousTime(c.current - 0.1f);
        clip->CollectAnimationEvents(0.0f, records);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NEAR(records[0].m_Time, c.expectedTime, 1e-5f) << c.start << " + " << c.duration;
        EXPECT_NEAR(records[0].m_PreviousTime, c.expectedPrevious, 1e-5f) << c.start << " + " << c.duration;
        EXPECT_EQ(records[0].m_Fire, c.fire) << c.start << " + " << c.duration;
    }
}
} // namespace

namespace
{
TEST_F(AnimationPlayablesTest, StateMachineMixerLayouts)
{
    AnimationStateMachineMixerPlayable* mixer =
        m_Graph->CreatePlayableOf<AnimationStateMachineMixerPlayable>();
    AnimationBlendTreePlayable* a = m_Graph->CreatePlayableOf<AnimationBlendTreePlayable>();
    AnimationBlendTreePlayable* b = m_Graph->CreatePlayableOf<AnimationBlendTreePlayable>();
    AnimationPosePlayable* pose = m_Graph->CreatePlayableOf<AnimationPosePlayable>();
    // Three ports are needed: the current state's tree, the next state's tree and the captured
    // pose. The trees keep to their ports by convention, and the transition slot tells where the
    // pose sits.
    ASSERT_TRUE(mixer->SetInputCount(3));
    ASSERT_TRUE(PopulateBlendTree(*a, *m_Graph, 3));
    ASSERT_TRUE(PopulateBlendTree(*b, *m_Graph, 3));
    EXPECT_EQ(a->GetInputCount(), 3);
    EXPECT_FALSE(a->GetInputsChanged()) << "the tree's inputs are connected on its behalf";
    ConnectByGraph(*a, *mixer, 0, 0);
    ConnectByGraph(*b, *mixer, 0, 1);
    ConnectByGraph(*pose, *mixer, 0, 2);
    // The slot is the port of the pose node: 2 in the normal layout and 0 in the interrupted one.
    // The tests below read it to tell the two layouts apart.
    EXPECT_EQ(mixer->GetTransitionSlot(), 2);
    EXPECT_EQ(mixer->GetParkedInput(), pose);

    // Interrupted: the pose node replays at port 0, the former current tree parks at port 2.
    mixer->SetInputWeight(2, 0.5f);
    // Ports 0 and 2 trade places and port 1 stays. The blend towards b can then go on from the
    // frozen pose instead of from tree a.
    mixer->InterruptTransition(true, true);
    EXPECT_EQ(mixer->GetInput(0), pose);
    EXPECT_EQ(mixer->GetInput(1), b);
    EXPECT_EQ(mixer->GetInput(2), a);
    EXPECT_EQ(mixer->GetTransitionSlot(), 0);
    EXPECT_EQ(mixer->GetParkedInput(), pose);
    EXPECT_TRUE(pose->GetApplyFootIK());
    EXPECT_TRUE(mixer->GetInterruptedFlag());
    // The 0.5 set above must not stay with the port: tree a is parked there now and would
    // otherwise blend into the result.
    EXPECT_EQ(mixer->GetInputWeight(2), 0.0f);
    mixer->SyncTransitionLayout(true, false); // already interrupted: nothing
    EXPECT_EQ(mixer->GetInput(0), pose);

    // Completed from the interrupted layout: the destination's tree at port 0, the pose back at 2.
    mixer->SetInputWeight(1, 1.0f);
    // Before the call the ports hold pose, b and a; afterwards b, a and pose. All three move,
    // because the pose has to return to port 2 while the destination becomes the current state.
    mixer->CompleteTransition();
    EXPECT_EQ(mixer->GetInput(0), b);
    EXPECT_EQ(mixer->GetInput(1), a);
    EXPECT_EQ(mixer->GetInput(2), pose);
    EXPECT_EQ(mixer->GetTransitionSlot(), 2);
    EXPECT_FALSE(pose->GetApplyFootIK());
    // The weight of the finished transition is reset, so that the outgoing tree at port 1 no
    // longer contributes.
    EXPECT_EQ(mixer->GetInputWeight(1), 0.0f);

    // Completed from the normal layout: ports 0 and 1 swap and the tree left at port 1 is cleared.
    AnimationClipPlayable* leaf = dynamic_cast<AnimationClipPlayable*>(b->GetInput(0));
    ASSERT_NE(leaf, nullptr);
    // The tree gets a weight and a clip so that the clearing has something to remove; a freshly
    // populated tree would pass the checks below without being cleared.
    b->SetInputWeight(0, 0.75f);
    leaf->SetClip(static_cast<AnimationClip*>(Clip(0.0f, 1.0f)->GetAnimationClip()));
    mixer->CompleteTransition();
    EXPECT_EQ(mixer->GetInput(0), a);
    EXPECT_EQ(mixer->GetInput(1), b);
    EXPECT_EQ(b->GetInputWeight(0), 0.0f);
    EXPECT_EQ(leaf->GetAnimationClip(), nullptr);

    // A snapshot saying "interrupted" brings the interrupted layout back.
    mixer->SyncTransitionLayout(true, true);
    EXPECT_EQ(mixer->GetTransitionSlot(), 0);
    // Restoring the layout moves the ports but does not raise the flag that InterruptTransition
    // raised earlier.
    EXPECT_FALSE(mixer->GetInterruptedFlag());
    // 5 is neither of the two slots in use. The slot was 0 before, so reading 2 shows that the
    // value was replaced and not just ignored.
    mixer->SetTransitionSlot(5);
    EXPECT_EQ(mixer->GetTransitionSlot(), 2);
}

TEST_F(AnimationPlayablesTest, PoseNodeReplaysTheCapturedPose)
{
    AnimationPosePlayable* pose = m_Graph->CreatePlayableOf<AnimationPosePlayable>();
    pose->AllocateMemory(m_Constant);
    ASSERT_NE(pose->GetPose(), nullptr);
    AnimationNodeOutput* captured = CreateAnimationNodeOutput(*m_Values, false, false, false, m_Allocator);
    captured->m_Values->m_FloatValues[0] = 7.0f;
    captured->m_Mask->m_FloatValues[0] = true;
    // Capturing is a request: without the flag the call leaves the stored pose at 0, so it can be
    // made every frame.
    pose->CapturePose(m_Constant, *captured);
    EXPECT_EQ(pose->GetPose()->m_Values->m_FloatValues[0], 0.0f) << "nothing captured unless asked";
    pose->SetCaptureRequested(true);
    pose->CapturePose(m_Constant, *captured);
    // One capture uses up the request; otherwise the next frame would overwrite the pose that is
    // meant to stand still.
    EXPECT_FALSE(pose->GetCaptureRequested());
    captured->m_Values->m_FloatValues[0] = 1.0f; // later changes do not reach the captured pose
    // Run() asks for memory again, which does nothing for a node that has it; a new allocation at
    // this point would lose the captured 7.
    const Result r = Run(*pose);
    EXPECT_TRUE(r.present);
    EXPECT_EQ(r.value, 7.0f);
    DestroyAnimationNodeOutput(captured, m_Allocator);
}
} // namespace

namespace
{
TEST_F(AnimationPlayablesTest, RootMotionPassesThroughMixerAndOffset)
{
    m_Constant.m_RootMotion = true;
    AnimationClipPlayable* a = Clip(2.0f, 2.0f);
    AnimationClipPlayable* b = Clip(4.0f, 4.0f);
    // The nodes stand at 0.5 s, so a previous time of 0.25 s fits the frame time of 0.25 s used
    // below.
    a->SetPreviousTime(0.25f);
    b->SetPreviousTime(0.25f);
    AnimationMixerPlayable* mixer = Mixer({{a, 0.5f}, {b, 0.5f}});
    AnimationOffsetPlayable* offset =
        CreateAnimationOffsetPlayable(*m_Graph, float4{0, 0, 5, 0}, float4{0, 0, 0, 1});
    // The offset node is created without an input, so its input count has to be raised before the
    // mixer can be connected.
    ASSERT_TRUE(offset->SetInputCount(1));
    ASSERT_TRUE(m_Graph->Connect(mixer, 0, offset, 0));
    offset->SetInputWeight(0, 1.0f);
    AllocateAll(*offset);
    AnimationNodeOutput* output = CreateAnimationNodeOutput(*m_Values, true, false, false, m_Allocator);
    EvaluateBothPasses(*offset, *output, 0.25f);
    // The clips have no root curves: the motion transform stays put, then the offset moves it.
    EXPECT_FALSE(output->m_MotionPresent);
    // The mixer hands on the identity, and the offset of 5 along z is applied on top, although the
    // output says that no motion is present.
    EXPECT_NEAR(output->m_MotionOutput->m_MotionX.t.z, 5.0f, 1e-5f);
    EXPECT_NEAR(output->m_MotionOutput->m_MotionX.q.w, 1.0f, 1e-5f);
    // 0.5 × 2 + 0.5 × 4 = 3: the offset acts on the motion transform and lets the other values
    // through.
    EXPECT_NEAR(output->m_Values->m_FloatValues[0], 3.0f, 1e-5f);
    DestroyAnimationNodeOutput(output, m_Allocator);
    m_Constant.m_RootMotion = false;
}
} // namespace

namespace
{
TEST(AnimationClipLoopTime, WrapsLoopingAndClampsOtherClips)
{
    struct Case
    {
        const char* what;
        float normalized, offset;
        bool loop;
        float speed;
        float position;
        int32_t loops;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked: 1.25 wraps to 0.25 after one loop; 0.5 + 0.75 is also 1.25. Backwards the position
    // is 1 - 0.25 = 0.75. -0.25 lies in the loop numbered -1, at 0.75. Input that is not finite
    // ends at a fixed position with 0 loops.
    const Case cases[] = {
        {"looping, second cycle", 1.25f, 0.0f, true, 1.0f, 0.25f, 1},
        {"looping, with the cycle offset", 0.5f, 0.75f, true, 1.0f, 0.25f, 1},
        {"looping backwards: the complement", 1.25f, 0.0f, true, -1.0f, 0.75f, 1},
        {"looping, before the start", -0.25f, 0.0f, true, 1.0f, 0.75f, -1},
        {"not looping, past the end", 1.5f, 0.0f, false, 1.0f, 1.0f, 0},
        {"not looping, before the start", -0.5f, 0.0f, false, 1.0f, 0.0f, 0},
        {"not a number", nan, 0.0f, true, 1.0f, 0.0f, 0},
        {"infinite", std::numeric_limits<float>::infinity(), 0.0f, true, 1.0f, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        // Both start with values that none of the cases expects, so an output parameter the
        // function forgot to write would be noticed.
        float clipTime = -1.0f;
        int32_t loops = -7;
        const float u = ClipLoopTime(c.normalized, 2.0f, 4.0f, c.offset, c.loop, c.speed, clipTime, loops);
        EXPECT_NEAR(u, c.position, 1e-6f) << c.what;
        // The clip runs from 2 s to 4 s, so position 0.25 is 2.5 s; the not-a-number case lands on
        // the start, 2 s.
        EXPECT_NEAR(clipTime, 2.0f + 2.0f * c.position, 1e-5f) << c.what;
        EXPECT_EQ(loops, c.loops) << c.what;
    }
}

TEST_F(AnimationPlayablesTest, BlendTreePoseWeightRequestsACapture)
{
    AnimationBlendTreePlayable* tree = m_Graph->CreatePlayableOf<AnimationBlendTreePlayable>();
    ASSERT_TRUE(PopulateBlendTree(*tree, *m_Graph, 3));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(tree->GetInputWeight(i), 0.0f);
    AnimationPosePlayable* pose = m_Graph->CreatePlayableOf<AnimationPosePlayable>();
    // The tree's own leaf sits at port 2 after populating; it has to leave before the pose node
    // can take the port.
    tree->Disconnect(2);
    ASSERT_TRUE(ConnectByGraph(*pose, *tree, 0, 2));
    SetBlendTreePoseWeight(*tree, true);
    // Turning the pose on does two things at once: the pose's port gets full weight, and the pose
    // node is asked to capture, so that there is something current to replay.
    EXPECT_EQ(tree->GetInputWeight(2), 1.0f);
    EXPECT_TRUE(pose->GetCaptureRequested());
    SetBlendTreePoseWeight(*tree, false);
    EXPECT_EQ(tree->GetInputWeight(2), 0.0f);
}
} // namespace

namespace
{
TEST_F(AnimationPlayablesTest, AnimatedPropertiesHoldACountedClipReference)
{
    AssetReferenceStorage* storage = GetAssetReferenceStorage();
    ASSERT_NE(storage, nullptr);
    AnimationClipPlayable* node = Clip(0.0f, 1.0f); // the creation takes its clip as the properties
    // The ID is kept because the first clip's count is read again after the node has moved on to
    // another clip.
    const int32_t first = node->GetAnimationClip()->GetInstanceID();
    EXPECT_EQ(node->GetAnimatedProperties(), first);
    EXPECT_EQ(storage->GetReferenceCount(first), 1);

    // Created directly and not through Clip(), so no node refers to it yet and its count starts
    // without a reference.
    auto* other = static_cast<AnimationClip*>(ProduceObjectFromType(
        nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
    ASSERT_NE(other, nullptr);
    SetAnimatedProperties(*node, other);
    EXPECT_EQ(storage->GetReferenceCount(first), 0) << "the previous clip's reference is given back";
    EXPECT_EQ(storage->GetReferenceCount(other->GetInstanceID()), 1);
    // Setting the same clip again must not add up: a second reference would not be given back when
    // the node releases its one.
    SetAnimatedProperties(*node, other);
    EXPECT_EQ(storage->GetReferenceCount(other->GetInstanceID()), 1) << "the same clip again: one reference";

    AnimationMixerPlayable* mixer = CreateAnimationMixerPlayable(*m_Graph, 0);
    ASSERT_NE(mixer, nullptr);
    SetAnimatedProperties(*mixer, other);
    // Two nodes naming one clip hold a reference each, so either can let go without affecting the
    // other.
    EXPECT_EQ(storage->GetReferenceCount(other->GetInstanceID()), 2) << "one a node";
    SetAnimatedProperties(*mixer, nullptr);
    EXPECT_EQ(mixer->GetAnimatedProperties(), 0);
    EXPECT_EQ(storage->GetReferenceCount(other->GetInstanceID()), 1);

    m_Graph->DestroyPlayable(node->GetHandle());
    // DestroyPlayable leaves the node pending, so the pending list is worked off, twice here,
    // before the count is read.
    m_Graph->DestroyPendingPlayables();
    m_Graph->DestroyPendingPlayables();
    EXPECT_EQ(storage->GetReferenceCount(other->GetInstanceID()), 0) << "released with the node";
}
} // namespace

namespace
{
uint32_t PathHash(const char* path)
{
    return ComputeCrc32(path, std::strlen(path));
}

// Two keys, one second apart. The tests sample at 0.5 s, where equal slopes at both ends cancel
// out and the value is the midpoint: y from 2 to 4 gives 3.
AnimationCurveVector3 PositionKeys(const Vector3f& from, const Vector3f& to)
{
    AnimationCurveVector3 curve;
    curve.m_Curve.push_back(KeyframeVector3(0.0f, from));
    curve.m_Curve.push_back(KeyframeVector3(1.0f, to));
    return curve;
}

// A generic rig (root, "Hips", "Hips/Bone") whose root-motion bone is "Hips/Bone", and a clip that moves
// the hips to (1, 0, 0) and the bone from (0, 2, 0) to (0, 4, 0) below them. With root motion the clip
// re-roots the bone: the hips take their default pose (5 along z, turned 90 degrees about z) and the bone
// keeps the place the clip gives it, (1, 3, 0) at 0.5 s, below the clip's motion transform: the identity
// for a clip without root curves, (1, 0, 0) at 0.5 s for one whose root moves to (2, 0, 0) over 1 s.
TEST_F(AnimationPlayablesTest, ClipReRootsTheRootMotionBoneOfAGenericRig)
{
    struct Rig
    {
        AnimationClip* clip = nullptr;
        // The set lives in the rig because the binding constant taken from it further down is used
        // for as long as a case runs.
        AnimationSetBindingConstant set;
        int32_t hipsValue = -1, boneValue = -1;
    };
    Rig rigs[2];
    for (int movingRoot = 0; movingRoot < 2; ++movingRoot)
    {
        Rig& rig = rigs[movingRoot];
        rig.clip = static_cast<AnimationClip*>(ProduceObjectFromType(
            nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        ASSERT_NE(rig.clip, nullptr);
        ASSERT_TRUE(rig.clip->AddPositionCurve(PositionKeys(Vector3f(1, 0, 0), Vector3f(1, 0, 0)), "Hips"));
        ASSERT_TRUE(
            rig.clip->AddPositionCurve(PositionKeys(Vector3f(0, 2, 0), Vector3f(0, 4, 0)), "Hips/Bone"));
        if (movingRoot != 0)
        {
            ASSERT_TRUE(rig.clip->AddPositionCurve(PositionKeys(Vector3f(0, 0, 0), Vector3f(2, 0, 0)), ""));
            rig.clip->SetGenerateMotionCurves(true);
        }
        // The set is built from compiled clips, so compiling has to come after the last curve was
        // added and before Build.
        EnsureMuscleClip(*rig.clip);
        ASSERT_NE(rig.clip->GetMuscleClip(), nullptr);
        ASSERT_TRUE(rig.set.Build(&rig.clip, 1));
        // The order of the set's values is its own affair, so the two positions are found by type
        // and path hash. An index still at -1 afterwards means that the value is missing.
        for (size_t i = 0; i < rig.set.GetValueCount(); ++i)
        {
            const AnimationSetBindingValue& value = rig.set.GetValue(i);
            if (value.m_Type != kPositionValueType)
                continue;
            if (value.m_Path == PathHash("Hips"))
                rig.hipsValue = int32_t(value.m_Index);
            if (value.m_Path == PathHash("Hips/Bone"))
                rig.boneValue = int32_t(value.m_Index);
        }
        ASSERT_GE(rig.hipsValue, 0);
        ASSERT_GE(rig.boneValue, 0);
    }

    SkeletonNode nodes[3] = {{-1, -1}, {0, -1}, {1, -1}};
    uint32_t ids[3] = {PathHash(""), PathHash("Hips"), PathHash("Hips/Bone")};
    Skeleton skeleton;
    skeleton.m_NodeCount = 3;
    skeleton.m_Nodes.Set(nodes);
    skeleton.m_NodeIDs.Set(ids);
    xform poses[3], defaults[3];
    defaults[1].t = float3{0, 0, 5, 0};
    // Sine and cosine of 45 degrees, the quaternion for a turn of 90 degrees about z.
    defaults[1].q = float4{0, 0, 0.70710678f, 0.70710678f};
    SkeletonPose pose, defaultPose;
    pose.m_Count = defaultPose.m_Count = 3;
    pose.m_Poses.Set(poses);
    defaultPose.m_Poses.Set(defaults);

    struct Case
    {
        const char* what;
        int movingRoot;
        bool rootMotion;
        int32_t boneIndex;
        float3 hips, bone;
    };
    // Worked: the bone is at (1, 3, 0); minus the hips' (0, 0, 5) that is (1, 3, -5), and turned
    // back by 90 degrees, (x, y) becoming (y, -x), it is (3, -1, -5). With the moving root, (1, 0,
    // 0) is taken off first, so (0, 3, -5) becomes (3, 0, -5). The other two cases keep the clip's
    // own local positions.
    const Case cases[] = {
        {"re-rooted", 0, true, 2, float3{0, 0, 5, 0}, float3{3, -1, -5, 0}},
        {"re-rooted below the moving root", 1, true, 2, float3{0, 0, 5, 0}, float3{3, 0, -5, 0}},
        {"no root motion", 0, false, 2, float3{1, 0, 0, 0}, float3{0, 3, 0, 0}},
        {"no root-motion bone", 0, true, -1, float3{1, 0, 0, 0}, float3{0, 3, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Rig& rig = rigs[c.movingRoot];
        const int32_t hipsValue = rig.hipsValue, boneValue = rig.boneValue;
        // The bindings lead from a skeleton node to its value in the set; the root at index 0 is
        // left unbound because it has no position value of its own here.
        NodeBindingIndices bindings[3];
        bindings[1].m_PositionIndex = hipsValue;
        bindings[2].m_PositionIndex = boneValue;
        AvatarRootMotionDesc desc;
        desc.m_DefaultPose = &defaultPose;
        desc.m_BoneIndex = c.boneIndex;
        AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, nullptr, desc, m_Allocator);
        ASSERT_NE(avatar, nullptr) << c.what;
        // This replaces the fixture's one-float constant entirely, so the avatar, the node
        // bindings and the root-motion switch have to be filled in afterwards.
        m_Constant = rig.set.Get();
        m_Constant.m_Avatar = avatar;
        m_Constant.m_NodeBindings = bindings;
        m_Constant.m_NodeBindingCount = 3;
        m_Constant.m_RootMotion = c.rootMotion;
        AnimationClipPlayable* node = CreateAnimationClipPlayable(*m_Graph, rig.clip);
        node->SetTime(0.5);
        node->SetPreviousTime(0.25f);
        // A mixer with a single input of weight 1 is put on top, so the re-rooted bone is also
        // seen to come through a parent node unchanged.
        AnimationMixerPlayable* mixer = Mixer({{node, 1.0f}});
        AllocateAll(*mixer);
        AnimationNodeOutput* output =
            CreateAnimationNodeOutput(*m_Constant.m_Values, c.rootMotion, false, false, m_Allocator);
        ASSERT_NE(output, nullptr);
        EvaluateBothPasses(*mixer, *output, 0.25f);
        const float3 hips = output->m_Values->m_PositionValues[hipsValue];
        const float3 bone = output->m_Values->m_PositionValues[boneValue];
        EXPECT_NEAR(hips.x, c.hips.x, 1e-5f) << c.what;
        EXPECT_NEAR(hips.z, c.hips.z, 1e-5f) << c.what;
        EXPECT_NEAR(bone.x, c.bone.x, 1e-4f) << c.what;
        EXPECT_NEAR(bone.y, c.bone.y, 1e-4f) << c.what;
        EXPECT_NEAR(bone.z, c.bone.z, 1e-4f) << c.what;
        EXPECT_TRUE(output->m_Mask->m_PositionValues[boneValue]) << c.what;
        // The chain's poses live with the node: the same frame again allocates nothing and gives the
        // same bone.
        {
            AllocationCounter counter;
            EvaluateBothPasses(*mixer, *output, 0.25f);
            EXPECT_EQ(counter.Stop(), 0) << c.what;
        }
        EXPECT_NEAR(output->m_Values->m_PositionValues[boneValue].x, c.bone.x, 1e-4f) << c.what;
        EXPECT_NEAR(output->m_Values->m_PositionValues[boneValue].z, c.bone.z, 1e-4f) << c.what;
        DestroyAnimationNodeOutput(output, m_Allocator);
        // Nodes first, then the constant, then the avatar: the nodes' memory was set up from the
        // avatar, and the constant points at it. The other way round would leave pointers to freed
        // data.
        m_Graph->DestroyPlayable(mixer->GetHandle());
        m_Graph->DestroyPlayable(node->GetHandle());
        m_Graph->DestroyPendingPlayables();
        m_Constant = AnimatorBindingConstant();
        DestroyAvatarConstant(avatar, m_Allocator);
    }
}

// The merged values of a clip set: a transform value is named by its path hash and any other by its
// attribute; a muscle curve is matched but takes no value, so the floats hold only the property.
TEST_F(AnimationPlayablesTest, SetBindingConstantNamesItsValuesAndLeavesMusclesOut)
{
    AnimationClip* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
        nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->AddPositionCurve(PositionKeys(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), "Arm"));
    AnimationCurve keys;
    keys.m_Curve.push_back(Keyframe(0.0f, 0.0f));
    keys.m_Curve.push_back(Keyframe(1.0f, 1.0f));
    ASSERT_TRUE(
        clip->AddFloatCurve(keys, "Body", TypeReferenceFromClassID(114), "m_A", MonoScriptReference()));
    // The third curve drives a muscle, named by its attribute on the animator class; it is the one
    // that must not appear among the values.
    ASSERT_TRUE(clip->AddFloatCurve(keys, "", TypeReferenceFromClassID(kBindingAnimatorClassID),
                                    "Spine Front-Back", MonoScriptReference()));
    EnsureMuscleClip(*clip);
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    AnimationSetBindingConstant set;
    ASSERT_TRUE(set.Build(&clip, 1));
    const ValueArrayConstant& values = *set.Get().m_Values;
    // Three curves went in and two values came out.
    ASSERT_EQ(values.m_Count, 2u);
    ASSERT_EQ(set.GetValueCount(), 2u);
    EXPECT_EQ(values.m_ValueArray[0].m_Type, uint32_t(kPositionValueType));
    EXPECT_EQ(values.m_ValueArray[0].m_ID, PathHash("Arm"));
    EXPECT_EQ(values.m_ValueArray[1].m_Type, uint32_t(kFloatParameterType));
    EXPECT_EQ(values.m_ValueArray[1].m_ID, PathHash("m_A"));
    // The index counts within a type: the property is the second value of the set but the first
    // float, hence 0.
    EXPECT_EQ(values.m_ValueArray[1].m_Index, 0u);
    EXPECT_EQ(set.Get().m_Clips[0].m_Bindings.m_FloatCount, 1u);
}

// A masked layer carries root motion only when its mask lets the avatar's root-motion bone through (the
// first element with the bone's path hash has a weight above 0); layer 0 and unmasked layers always do.
TEST_F(AnimationPlayablesTest, MaskedLayersCarryRootMotionThroughTheRootMotionBone)
{
    SkeletonNode nodes[2] = {{-1, -1}, {0, -1}};
    uint32_t ids[2] = {PathHash(""), PathHash("Hips")};
    Skeleton skeleton;
    skeleton.m_NodeCount = 2;
    skeleton.m_Nodes.Set(nodes);
    skeleton.m_NodeIDs.Set(ids);
    xform poses[2];
    SkeletonPose pose;
    pose.m_Count = 2;
    pose.m_Poses.Set(poses);
    const uint32_t hips = PathHash("Hips"), other = PathHash("Other");
    struct Case
    {
        const char* what;
        int32_t bone;
        SkeletonMaskElement elements[2];
        bool carries;
    };
    // The second case shows that the first matching element decides: the later one with weight 1
    // does not rescue the bone. In the last case there is no bone to look up, so a masked layer
    // carries nothing.
    const Case cases[] = {
        {"the bone passes", 1, {{other, 0.0f}, {hips, 1.0f}}, true},
        {"the bone's first element is off", 1, {{hips, 0.0f}, {hips, 1.0f}}, false},
        {"the mask lacks the bone", 1, {{other, 1.0f}, {other, 1.0f}}, false},
        {"no root-motion bone", -1, {{hips, 1.0f}, {other, 1.0f}}, false},
    };
    for (const Case& c : cases)
    {
        AvatarRootMotionDesc desc;
        desc.m_BoneIndex = c.bone;
        AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, nullptr, desc, m_Allocator);
        ASSERT_NE(avatar, nullptr) << c.what;
        m_Constant.m_Avatar = avatar;
        memory::HeapAllocator scratch(kMemTempAlloc);
        SkeletonMask* mask = CreateSkeletonMask(2, c.elements, scratch);
        ASSERT_NE(mask, nullptr);
        // The three layers stand for the three answers: layer 0 is masked but carries motion
        // regardless, layer 1 depends on its mask, and layer 2 has none.
        AnimationLayerMixerPlayable* mixer = CreateAnimationLayerMixerPlayable(*m_Graph, 3);
        mixer->SetLayerMask(0, AnimationPlayableEvaluationInput::FullBodyMask(), mask);
        mixer->SetLayerMask(1, AnimationPlayableEvaluationInput::FullBodyMask(), mask);
        // Which layers carry root motion is settled when memory is allocated against the avatar,
        // so the masks have to be set before this call.
        mixer->AllocateMemory(m_Constant);
        EXPECT_TRUE(mixer->GetLayerRootMotion(0)) << c.what;
        EXPECT_EQ(mixer->GetLayerRootMotion(1), c.carries) << c.what;
        EXPECT_TRUE(mixer->GetLayerRootMotion(2)) << c.what << ": unmasked";
        mixer->DeallocateMemory();
        m_Graph->DestroyPlayable(mixer->GetHandle());
        m_Graph->DestroyPendingPlayables();
        DestroySkeletonMask(mask, scratch);
        // The fixture's constant is reused by the next case, so its pointer is cleared before the
        // avatar it names is destroyed.
        m_Constant.m_Avatar = nullptr;
        DestroyAvatarConstant(avatar, m_Allocator);
    }
}
// A clip whose curves pass what the 16-bit clip arrays index: the set keeps every place (At answers it)
// but leaves the values past INT16_MAX unbound in the clip's arrays, with one warning; the binding
// constant, which evaluates through those arrays, refuses the clip naming it.
TEST_F(AnimationPlayablesTest, CurveIndicesPastTheClipArraysAreRefusedNotWrapped)
{
    ClipMuscleConstant compiled; // marks the clip compiled; float bindings read nothing from it
    auto* clip = static_cast<AnimationClip*>(ProduceObjectFromType(
        nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
    ASSERT_NE(clip, nullptr);
    clip->SetMuscleClip(&compiled, 1);
    // Larger than the 32768 places a non-negative 16-bit index can name, so the last 7232 curves
    // do not fit.
    constexpr uint32_t kCurves = 40000;
    auto& bindings = clip->GetClipBindingConstant().genericBindings;
    for (uint32_t k = 0; k < kCurves; ++k)
    {
        GenericBinding binding;
        binding.path = 1;
        binding.attribute = k + 1; // the float values' order is the attributes' order
        binding.typeID = 23;
        bindings.push_back(binding);
    }
    memory::HeapAllocator allocator(kMemAnimation);
    {
        LogCapture capture;
        ::AnimationSetBindings* set = CreateAnimationSetBindings(&clip, 1, allocator);
        ASSERT_NE(set, nullptr);
        EXPECT_TRUE(set->m_ClipIndexOverflow);
        // The warning is given once for the clip, not once for each of the curves that do not fit.
        EXPECT_EQ(capture.Count("more curves than its binding arrays can index"), 1u);
        ASSERT_EQ(set->m_FloatCount, kCurves);
        const auto* floats =
            static_cast<const int16_t*>(set->m_ClipSet->m_Clips[0].m_Arrays[kClipArrayFloats]);
        ASSERT_NE(floats, nullptr);
        // The picks surround the limit: 32767 is the last index that fits and 32768 the first that
        // does not; a plain conversion would turn the latter into -32768.
        const uint32_t checked[] = {0, 100, 32767, 32768, kCurves - 1};
        for (uint32_t k : checked)
        {
            // Values are looked up by attribute, since their order in the set need not be the
            // order in which the bindings were added.
            uint32_t value = 0;
            while (value < set->m_ValueCount && set->m_Values[value].attribute != k + 1)
                ++value;
            ASSERT_LT(value, set->m_ValueCount) << k;
            // The set's own record is wide enough for each place, so it answers 39999 for the last
            // curve although the 16-bit array holds -1 there.
            EXPECT_EQ(set->At(value, 0).index, int32_t(k)) << k;
            EXPECT_EQ(floats[set->m_Values[value].valueIndex], k <= 32767 ? int16_t(k) : int16_t(-1)) << k;
        }
        DestroyAnimationSetBindings(set, allocator);
    }
    {
        // A new capture starts with an empty log, so the count below belongs to this Build alone.
        LogCapture capture;
        AnimationSetBindingConstant constant;
        EXPECT_FALSE(constant.Build(&clip, 1));
        EXPECT_EQ(capture.Count("clip 0 has more values than a binding can index"), 1u);
    }
    // The clip was lent a compiled constant from this function's stack; it is taken back before
    // that variable goes out of scope and before TearDown destroys the clip.
    clip->SetMuscleClip(nullptr, 0);
}
} // namespace
