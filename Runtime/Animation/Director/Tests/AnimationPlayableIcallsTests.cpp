// The animation playables' internal calls: registered under their managed names, creating nodes and
// outputs in a checked graph, answering from a node of their kind and with their neutral value from a
// node of another kind, and raising the handle messages for null and stale handles.
#include <gtest/gtest.h>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimationTransformPlayables.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
using enginetests::CatchManaged;
using enginetests::EngineTest;
using enginetests::ExceptionClassName;

// The registry hands back an untyped address, so the caller spells out the whole signature as F.
// The cast checks nothing: a wrong parameter list compiles and misbehaves at the call. The tests
// therefore compare the pointers they reuse with null before calling through them.
template <class F>
F Icall(const char* name)
{
    return reinterpret_cast<F>(const_cast<void*>(FindIcallFunction(name)));
}

class AnimationPlayableIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        // The engine environment has to be up before the graph is created in it; TearDown undoes
        // the two in the opposite order.
        EngineTest::SetUp();
        m_Graph = PlayableGraph::Create("icalls");
    }
    void TearDown() override
    {
        // The director state, with the graph made in SetUp, goes while the engine environment
        // still stands. Swapping the two lines would tear the engine down under a live graph.
        DestroyDirectorManager();
        EngineTest::TearDown();
    }
    AnimationClip* NewClip()
    {
        auto* clip = static_cast<AnimationClip*>(NewObjectOfType(AnimationClip::GetClassRuntimeType()));
        // The clip is queued for destruction by instance ID, so a test may use the pointer freely
        // but must not destroy the clip itself. A failed creation returns null and queues nothing.
        if (clip != nullptr)
            DestroyAtTearDown(clip->GetInstanceID());
        return clip;
    }
    // Kept as a handle and not as a resolved pointer, because the internal calls take the address
    // of a handle and do their own checks on it.
    HPlayableGraph m_Graph;
};

using CreateWithGraph = bool (*)(const HPlayableGraph*, HPlayable*);
using CreateMixer = bool (*)(const HPlayableGraph*, int32_t, bool, HPlayable*);
using CreateClip = bool (*)(const HPlayableGraph*, ScriptingObjectPtr, HPlayable*);
using CreateOffset = bool (*)(const HPlayableGraph*, const Vector3f*, const Quaternionf*, HPlayable*);
using BoolOfHandle = bool (*)(const HPlayable*);

TEST_F(AnimationPlayableIcalls, CreationCallsMakeNodesOfTheirKind)
{
    const auto mixer =
        Icall<CreateMixer>("RazezAraruz.Animations.AnimationMixerPlayable::CreateHandleInternal_Injected");
    const auto layers = Icall<CreateWithGraph>(
        "RazezAraruz.Animations.AnimationLayerMixerPlayable::CreateHandleInternal_Injected");
    const auto delta = Icall<CreateWithGraph>(
        "RazezAraruz.Animations.AnimationMotionXToDeltaPlayable::CreateHandleInternal_Injected");
    const auto offset =
        Icall<CreateOffset>("RazezAraruz.Animations.AnimationOffsetPlayable::CreateHandleInternal_Injected");
    ASSERT_TRUE(mixer != nullptr && layers != nullptr && delta != nullptr && offset != nullptr);

    // One handle variable serves the successive creation calls: each successful call overwrites
    // it, so a node needed later has to be resolved to a pointer first, as mixerNode is.
    HPlayable handle = NullPlayableHandle<Playable>();
    ASSERT_TRUE(mixer(&m_Graph, 3, true, &handle));
    AnimationMixerPlayable* mixerNode = dynamic_cast<AnimationMixerPlayable*>(handle.Resolve());
    ASSERT_NE(mixerNode, nullptr);
    EXPECT_EQ(mixerNode->GetInputCount(), 3);
    EXPECT_FALSE(mixer(&m_Graph, -1, false, &handle)) << "a negative input count";

    ASSERT_TRUE(layers(&m_Graph, &handle));
    EXPECT_NE(dynamic_cast<AnimationLayerMixerPlayable*>(handle.Resolve()), nullptr);
    ASSERT_TRUE(delta(&m_Graph, &handle));
    EXPECT_TRUE(dynamic_cast<AnimationPlayable*>(handle.Resolve())->ContainsMotionXToDelta());

    const Vector3f position(1, 2, 3);
    // Four zeros are not a rotation. The value is handed to the creation call as it is, to show
    // further down that reading it back gives w = 1 and not 0.
    const Quaternionf zero{0, 0, 0, 0};
    ASSERT_TRUE(offset(&m_Graph, &position, &zero, &handle));
    Quaternionf rotation;
    Vector3f back;
    // The getter returns its struct through the last pointer parameter, so the result lands in the
    // local variable and the call itself returns nothing.
    Icall<void (*)(const HPlayable*, Quaternionf*)>(
        "RazezAraruz.Animations.AnimationOffsetPlayable::GetRotationInternal_Injected")(&handle, &rotation);
    Icall<void (*)(const HPlayable*, Vector3f*)>(
        "RazezAraruz.Animations.AnimationOffsetPlayable::GetPositionInternal_Injected")(&handle, &back);
    EXPECT_EQ(rotation.w, 1.0f) << "a rotation of zeros reads as the identity";
    EXPECT_EQ(rotation.x, 0.0f);
    EXPECT_EQ(back.y, 2.0f);
    // A node of another kind answers the identity and the zero vector.
    HPlayable mixerHandle = mixerNode->GetHandle();
    Icall<void (*)(const HPlayable*, Vector3f*)>(
        "RazezAraruz.Animations.AnimationOffsetPlayable::GetPositionInternal_Injected")(&mixerHandle, &back);
    // The variable still holds y = 2 from the offset node's answer, so reading 0 proves that the
    // call wrote the neutral vector and did not merely leave its out parameter alone.
    EXPECT_EQ(back.y, 0.0f);

    // Graph checks: a null graph and a stale one raise.
    const HPlayableGraph none = NullPlayableHandle<PlayableGraph>();
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { layers(&none, &handle); })),
              "System.NullReferenceException");
    HPlayableGraph stale = m_Graph;
    // Only the copy's version is changed: it still refers to the same graph but no longer matches
    // it, while m_Graph stays usable. The stale handle raises a different exception class from the
    // null one.
    stale.version += 2;
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { layers(&stale, &handle); })), "System.ArgumentException");
}

TEST_F(AnimationPlayableIcalls, ClipCallsAnswerFromAClipNodeOnly)
{
    const auto create =
        Icall<CreateClip>("RazezAraruz.Animations.AnimationClipPlayable::CreateHandleInternal_Injected");
    const auto getClip = Icall<ScriptingObjectPtr (*)(const HPlayable*)>(
        "RazezAraruz.Animations.AnimationClipPlayable::GetAnimationClipInternal");
    const auto footIK =
        Icall<BoolOfHandle>("RazezAraruz.Animations.AnimationClipPlayable::GetApplyFootIKInternal");
    const auto playableIK =
        Icall<BoolOfHandle>("RazezAraruz.Animations.AnimationClipPlayable::GetApplyPlayableIKInternal");
    const auto getOffset =
        Icall<BoolOfHandle>("RazezAraruz.Animations.AnimationClipPlayable::GetRemoveStartOffsetInternal");
    const auto setOffset = Icall<void (*)(const HPlayable*, bool)>(
        "RazezAraruz.Animations.AnimationClipPlayable::SetRemoveStartOffsetInternal");
    ASSERT_TRUE(create != nullptr && getClip != nullptr && footIK != nullptr && playableIK != nullptr &&
                getOffset != nullptr && setOffset != nullptr);

    AnimationClip* clip = NewClip();
    ASSERT_NE(clip, nullptr);
    // The managed object is fetched once and kept, so that the getter's answer can be compared by
    // identity with what was passed in.
    ScriptingObjectPtr managed = ManagedObjectForNative(clip);
    HPlayable handle = NullPlayableHandle<Playable>();
    ASSERT_TRUE(create(&m_Graph, managed, &handle));
    AnimationClipPlayable* node = dynamic_cast<AnimationClipPlayable*>(handle.Resolve());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetAnimationClip(), clip);
    // Creating the node also records the clip as its animated properties, stored as an instance ID
    // and not as a pointer.
    EXPECT_EQ(node->GetAnimatedProperties(), clip->GetInstanceID());
    // The creation locks both the inputs and the input weights of a clip node; the exact
    // comparison also shows that no other lock bit is set.
    EXPECT_EQ(node->GetLocks(), kPlayableInputsLocked | kPlayableWeightsLocked);
    EXPECT_EQ(getClip(&handle), managed);
    // The defaults of a new clip node: foot IK on, playable IK off, start offset kept. Managed
    // callers see these until they set something else.
    EXPECT_TRUE(footIK(&handle));
    EXPECT_FALSE(playableIK(&handle));
    EXPECT_FALSE(getOffset(&handle));
    setOffset(&handle, true);
    EXPECT_TRUE(getOffset(&handle));

    // A mixer's handle: the neutral answers.
    HPlayable mixer = CreateAnimationMixerPlayable(*m_Graph.Resolve(), 0)->GetHandle();
    EXPECT_EQ(getClip(&mixer), nullptr);
    // A clip node answers true here by default, so false can come only from the branch for a node
    // of another kind.
    EXPECT_FALSE(footIK(&mixer));
    // A null handle raises the handle check's exception.
    const HPlayable none = NullPlayableHandle<Playable>();
    // For a null playable handle the class is ArgumentNullException, whereas the null graph and
    // null output handles in this document's other checks raise NullReferenceException.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { footIK(&none); })), "System.ArgumentNullException");
}

TEST_F(AnimationPlayableIcalls, OutputCreationAndTarget)
{
    const auto create = Icall<bool (*)(const HPlayableGraph*, ScriptingStringPtr, HPlayableOutput*)>(
        "RazezAraruz.Animations.AnimationPlayableGraphExtensions::InternalCreateAnimationOutput");
    const auto getTarget = Icall<ScriptingObjectPtr (*)(const HPlayableOutput*)>(
        "RazezAraruz.Animations.AnimationPlayableOutput::InternalGetTarget");
    const auto setTarget = Icall<void (*)(const HPlayableOutput*, ScriptingObjectPtr)>(
        "RazezAraruz.Animations.AnimationPlayableOutput::InternalSetTarget");
    ASSERT_TRUE(create != nullptr && getTarget != nullptr && setTarget != nullptr);
    HPlayableOutput handle = NullPlayableHandle<PlayableOutput>();
    // A null managed string is accepted as the name; the output then carries the same name ID as
    // one named with an empty string.
    ASSERT_TRUE(create(&m_Graph, nullptr, &handle));
    AnimationPlayableOutput* output = dynamic_cast<AnimationPlayableOutput*>(handle.Resolve());
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetOutputKind(), PlayableOutputKind::kAnimation);
    EXPECT_EQ(output->GetNameId(), PlayableOutputNameId(""));
    // Until the animator component fills the seam, no managed object names an animator.
    setTarget(&handle, ManagedObjectForNative(NewClip()));
    // Setting a managed object that is no animator is not an error: the output keeps a null
    // target, and the getter answers null in turn.
    EXPECT_EQ(output->GetTarget(), nullptr);
    EXPECT_EQ(getTarget(&handle), nullptr);
    const HPlayableOutput none = NullPlayableHandle<PlayableOutput>();
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { getTarget(&none); })), "System.NullReferenceException");
}
} // namespace
