// Root motion: an animator that applies it moves its own transform by the motion its clip's root curves
// make (the step's change, not the curve's value), keeps the results of the step, leaves the transform
// to an "OnAnimatorMove" handler when the game object has one, and without it the root curves set the
// root as any other channel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Runtime/Animation/Animator/AnimatorFrameUpdate.h"
#include "Runtime/Animation/Animator/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimationTransformPlayables.h"
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/HumanStickAvatar.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace rootmotiontests
{
int g_Moves = 0;

struct MoveHandler : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(MoveHandler, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Animator/Tests/MoveHandler.members.inc"
};

inline void MoveHandler::OnAnimatorMove()
{
    ++g_Moves;
}
} // namespace rootmotiontests

using namespace rootmotiontests;

namespace rootmotiontests
{
#define SCRIPTING_MEMBERS_DEFINE MoveHandler
#include "Runtime/Animation/Animator/Tests/MoveHandler.members.inc"
} // namespace rootmotiontests

SCRIPTING_CLASS(MoveHandler, "AnimatorRootMotionFixture", "MoveHandler", enginetests::kExportTestAssembly)
{
    using namespace rootmotiontests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Animator/Tests/MoveHandler.members.inc"
}

using namespace animatortests;

namespace
{
class AnimatorRootMotionTest : public AnimatorTest
{
protected:
    // The root from (0, 0, 0) at 0 s to (0, 0, 2) at 1 s (flat tangents: half way at 0.5 s), with
    // motion curves made from it.
    AnimationClip* Walk()
    {
        auto* clip = Make<AnimationClip>();
        AnimationCurveVector3 curve;
        curve.m_Curve.push_back(CurveKeyVector3Init(0.0f, Vector3f(0, 0, 0)));
        curve.m_Curve.push_back(CurveKeyVector3Init(1.0f, Vector3f(0, 0, 2)));
        EXPECT_TRUE(clip->AddPositionCurve(curve, ""));
        clip->SetGenerateMotionCurves(true);
        EnsureMuscleClip(*clip);
        EXPECT_TRUE(clip->HasMuscleClip());
        return clip;
    }
    Animator* Walker(bool applyRootMotion)
    {
        Animator* animator = NewAnimator("Walker", NewController(Walk()));
        m_Transform = static_cast<Transform*>(GameObjectGetTransform(animator->GetGameObject()));
        m_Transform->SetLocalPosition(Vector3f(5, 0, 0));
        animator->SetApplyRootMotion(applyRootMotion);
        animator->Rebind(false);
        return animator;
    }
    // One frame of the animator's own graph: its state machines advance by delta, then its prepare
    // and write stages run with that delta.
    void Frame(Animator& animator, float delta)
    {
        PlayableGraph* graph = animator.GetOwnGraph();
        ASSERT_NE(graph, nullptr);
        graph->Evaluate(delta, 0, 0);
    }
    Transform* m_Transform = nullptr;
};

TEST_F(AnimatorRootMotionTest, AppliedRootMotionMovesTheTransformByTheStep)
{
    Animator* animator = Walker(true);
    ASSERT_TRUE(animator->IsInitialized());
    ASSERT_TRUE(animator->GetBindingConstant().m_RootMotion);
    Frame(*animator, 0.5f);
    // From where it stood, by the curve's change over the step.
    Vector3f at = m_Transform->GetPosition();
    EXPECT_NEAR(at.x, 5.0f, 1e-4f);
    EXPECT_NEAR(at.z, 1.0f, 1e-3f);
    EXPECT_NEAR(animator->GetRootMotion().m_DeltaPosition.z, 1.0f, 1e-3f);
    Frame(*animator, 0.25f);
    const float expected = 2.0f * (3 * 0.5625f - 2 * 0.421875f);
    at = m_Transform->GetPosition();
    EXPECT_NEAR(at.z, expected, 1e-3f);
    EXPECT_NEAR(animator->GetRootMotion().m_DeltaPosition.z, expected - 1.0f, 1e-3f);
    EXPECT_NEAR(animator->GetRootMotion().m_RootPosition.z, expected, 1e-3f);
    // A step of no time moves nothing.
    Frame(*animator, 0.0f);
    EXPECT_NEAR(m_Transform->GetPosition().z, expected, 1e-3f);
    EXPECT_EQ(animator->GetRootMotion().m_DeltaPosition, Vector3f::zero());
}

TEST_F(AnimatorRootMotionTest, AnOnAnimatorMoveHandlerReplacesTheBuiltInMotion)
{
    Animator* animator = Walker(true);
    ASSERT_NE(AddScript(animator->GetGameObject(), scripting::ManagedClassOf<MoveHandler>::Get()), nullptr);
    g_Moves = 0;
    Frame(*animator, 0.5f);
    EXPECT_EQ(g_Moves, 1);
    EXPECT_NEAR(m_Transform->GetPosition().z, 0.0f, 1e-5f) << "the handler moved nothing";
    EXPECT_NEAR(m_Transform->GetPosition().x, 5.0f, 1e-5f);
    // The step's motion is there for the handler to read.
    EXPECT_NEAR(animator->GetRootMotion().m_DeltaPosition.z, 1.0f, 1e-3f);
}

TEST_F(AnimatorRootMotionTest, WithoutRootMotionTheRootCurvesSetTheRoot)
{
    Animator* animator = Walker(false);
    ASSERT_FALSE(animator->GetBindingConstant().m_RootMotion);
    Frame(*animator, 0.5f);
    const Vector3f at = m_Transform->GetLocalPosition();
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.z, 1.0f, 1e-4f);
    EXPECT_EQ(animator->GetRootMotion().m_DeltaPosition, Vector3f::zero());
    // Turned on while bound, the next steps move it by the motion instead.
    animator->SetApplyRootMotion(true);
    ASSERT_TRUE(animator->GetBindingConstant().m_RootMotion);
    Frame(*animator, 0.25f);
    EXPECT_NEAR(m_Transform->GetPosition().z, 1.0f + 2.0f * (3 * 0.5625f - 2 * 0.421875f) - 1.0f, 1e-3f);
}

// Another graph drives the animator through a motion-to-delta node over the walk: every source gives
// per-step deltas, so the root takes the motion through the bindings while root motion is applied (an
// "OnAnimatorMove" handler does not stop it), and without root motion the root curves set the root.
class DeltaGraphRootMotionTest : public AnimatorRootMotionTest
{
protected:
    AnimationPlayableOutput* DeltaOutput(Animator& animator)
    {
        m_Other = PlayableGraph::Create("timeline").Resolve();
        EXPECT_NE(m_Other, nullptr);
        if (m_Other == nullptr)
            return nullptr;
        AnimationClipPlayable* clip = CreateAnimationClipPlayable(*m_Other, Walk());
        AnimationMotionXToDeltaPlayable* delta = CreateAnimationMotionXToDeltaPlayable(*m_Other);
        EXPECT_TRUE(delta->SetInputCount(1));
        EXPECT_TRUE(m_Other->Connect(clip, 0, delta, 0));
        AnimationPlayableOutput* output = CreateAnimationOutput(*m_Other, "timeline");
        output->SetSourcePlayable(delta);
        output->SetTarget(&animator);
        EXPECT_TRUE(delta->ContainsMotionXToDelta());
        return output;
    }
    PlayableGraph* m_Other = nullptr;
};

TEST_F(DeltaGraphRootMotionTest, EveryDeltaSourceMovesTheRootThroughTheBindings)
{
    const float after75 = 2.0f * (3 * 0.5625f - 2 * 0.421875f);
    struct Case
    {
        bool apply;
        bool handler;
    } const cases[] = {{true, false}, {true, true}, {false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "apply " << c.apply << " handler " << c.handler);
        Animator* animator = Walker(c.apply);
        if (c.handler)
        {
            ASSERT_NE(AddScript(animator->GetGameObject(), scripting::ManagedClassOf<MoveHandler>::Get()),
                      nullptr);
        }
        ASSERT_NE(DeltaOutput(*animator), nullptr);
        g_Moves = 0;
        m_Other->Evaluate(0.5f, 0, 0);
        EXPECT_EQ(g_Moves, c.handler ? 1 : 0);
        Vector3f at = m_Transform->GetPosition();
        if (!c.apply)
        {
            // The curve's value, from the origin: no motion.
            EXPECT_NEAR(at.x, 0.0f, 1e-4f);
            EXPECT_NEAR(at.z, 1.0f, 1e-3f);
            EXPECT_EQ(animator->GetRootMotion().m_DeltaPosition, Vector3f::zero());
            m_Other->Evaluate(0.25f, 0, 0);
            EXPECT_NEAR(m_Transform->GetPosition().z, after75, 1e-3f);
            PlayableGraph::Destroy(m_Other->GetHandle());
            continue;
        }
        // From where it stood, by the step's change.
        EXPECT_NEAR(at.x, 5.0f, 1e-4f);
        EXPECT_NEAR(at.z, 1.0f, 1e-3f);
        EXPECT_NEAR(animator->GetRootMotion().m_DeltaPosition.z, 1.0f, 1e-3f);
        m_Other->Evaluate(0.25f, 0, 0);
        at = m_Transform->GetPosition();
        EXPECT_NEAR(at.x, 5.0f, 1e-4f);
        EXPECT_NEAR(at.z, after75, 1e-3f);
        EXPECT_NEAR(animator->GetRootMotion().m_DeltaPosition.z, after75 - 1.0f, 1e-3f);
        PlayableGraph::Destroy(m_Other->GetHandle());
    }
}

// The bindings take root motion only for an applied setting, with a motion output to move their root
// by; an animator that is not initialized takes none.
TEST_F(AnimatorRootMotionTest, TheBindingsAcceptRootMotionOnlyWhenItIsApplied)
{
    struct Case
    {
        bool apply;
        bool asked;
        bool accepted;
    } const cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "apply " << c.apply << " asked " << c.asked);
        Animator* animator = Walker(c.apply);
        ASSERT_TRUE(animator->IsInitialized());
        Frame(*animator, 0.1f);
        const AnimatorFrameOutputs& outputs = animator->GetFrameOutputs();
        EXPECT_EQ(outputs.m_Result != nullptr && outputs.m_Result->m_MotionOutput != nullptr, c.apply)
            << "a motion output while root motion is computed";
        EXPECT_EQ(AnimatorBindingsAcceptRootMotion(*animator, c.asked), c.accepted);
    }
    // No controller, no bindings to move a root by.
    Animator* bare = NewAnimator("Bare", nullptr);
    bare->SetApplyRootMotion(true);
    EXPECT_FALSE(AnimatorBindingsAcceptRootMotion(*bare, true));
}

// A human avatar's root takes the root motion through the bindings whenever every source gives
// per-step deltas, even with root motion not applied; a generic one then keeps the curve's value.
TEST_F(DeltaGraphRootMotionTest, AHumanRootTakesTheMotionWithoutApplyingIt)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    Avatar avatar;
    avatar.AdoptAvatarConstant(CreateStickAvatar(avatar.GetAllocator()));
    ASSERT_TRUE(AvatarHasHuman(&avatar));
    for (bool human : {true, false})
    {
        SCOPED_TRACE(human ? "human" : "generic");
        Animator* animator = NewAnimator(human ? "Human" : "Generic", NewController(Walk()));
        m_Transform = static_cast<Transform*>(GameObjectGetTransform(animator->GetGameObject()));
        m_Transform->SetLocalPosition(Vector3f(5, 0, 0));
        animator->SetApplyRootMotion(false);
        if (human)
            animator->SetAvatar(&avatar);
        animator->Rebind(false);
        ASSERT_TRUE(animator->IsInitialized());
        ASSERT_EQ(animator->GetBindingConstant().m_IsHuman, human);
        ASSERT_FALSE(animator->GetBindingConstant().m_RootMotion);
        AnimationPlayableOutput* output = DeltaOutput(*animator);
        ASSERT_NE(output, nullptr);
        // The prepare step alone (the write step's root curve would set the root after it): the
        // human root follows the avatar root advanced by the step's motion, the generic one stays.
        m_Other->PrepareFrame(EvaluationKind::kExplicit, 0.5, 0, 0, false);
        m_Other->NotifyChangedOutputs();
        PlayableOutput* outputs[] = {output};
        UpdateAnimators(outputs, 1, true, false, false);
        const Vector3f at = m_Transform->GetPosition();
        const vovoraz::xform& avatarX = animator->GetAvatarData().m_Memory->m_AvatarX;
        EXPECT_NEAR(at.x, 5.0f, 1e-3f) << "from where it stood";
        if (human)
        {
            EXPECT_NEAR(at.z, avatarX.t.z, 1e-4f);
            EXPECT_GT(std::fabs(at.z), 0.1f) << "moved by the step's motion";
        }
        else
            EXPECT_EQ(at.z, 0.0f);
        if (human)
            animator->SetAvatar(nullptr);
        PlayableGraph::Destroy(m_Other->GetHandle());
    }
}
} // namespace
