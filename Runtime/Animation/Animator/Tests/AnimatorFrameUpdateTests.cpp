// The animators' frame update: the prepare and write steps over the own output write the child
// transform a clip animates, a second output's controller is blended in by its weight, a disabled
// animator is skipped unless forced, and a rebind asked for while the output is written is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Runtime/Animation/Animator/AnimatorFrameUpdate.h"
#include "Runtime/Animation/Animator/AnimatorQueries.h"
#include "Runtime/Animation/Animator/Tests/AnimatorTestSupport.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/HumanStickAvatar.h"
#include "Runtime/Animation/Vovoraz/MuscleClipGeneration.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Jobs/BackgroundWorker.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "Tests/AllocationCounter.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace frametests
{
// What the probe script received, in order.
std::vector<std::string> g_Received;

struct FrameProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(FrameProbe, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Animator/Tests/FrameProbe.members.inc"
};

inline void FrameProbe::OnAnimatorMove()
{
    g_Received.push_back("OnAnimatorMove");
}
inline void FrameProbe::Hit(float value)
{
    g_Received.push_back("Hit " + std::to_string(int(value)));
}

// Records only the IK callbacks, with the layer and whether the animator marked its IK pass then.
struct IKProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(IKProbe, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Animator/Tests/IKProbe.members.inc"
};

inline void IKProbe::OnAnimatorIK(std::int32_t layer)
{
    g_Received.push_back("OnAnimatorIK " + std::to_string(layer));
}

// Destroys the object it is given at once from its first move callback.
struct DestroyingMoveProbe;
// Destroys the object it is given at once from its first IK callback.
::Object* g_DestroyInIK = nullptr;
struct DestroyingIKProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(DestroyingIKProbe, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Animator/Tests/DestroyingIKProbe.members.inc"
};

inline void DestroyingIKProbe::OnAnimatorIK(std::int32_t layer)
{
    g_Received.push_back("OnAnimatorIK " + std::to_string(layer));
    if (::Object* target = g_DestroyInIK)
    {
        g_DestroyInIK = nullptr;
        DestroyObjectImmediately(target, true);
    }
}

struct DestroyingMoveProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(DestroyingMoveProbe, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Runtime/Animation/Animator/Tests/DestroyingMoveProbe.members.inc"
};

inline void DestroyingMoveProbe::OnAnimatorMove()
{
    g_Received.push_back("OnAnimatorMove");
    if (::Object* target = g_DestroyInIK)
    {
        g_DestroyInIK = nullptr;
        DestroyObjectImmediately(target, true);
    }
}
} // namespace frametests

using namespace frametests;

namespace frametests
{
#define SCRIPTING_MEMBERS_DEFINE IKProbe
#include "Runtime/Animation/Animator/Tests/IKProbe.members.inc"
#define SCRIPTING_MEMBERS_DEFINE DestroyingMoveProbe
#include "Runtime/Animation/Animator/Tests/DestroyingMoveProbe.members.inc"
#define SCRIPTING_MEMBERS_DEFINE DestroyingIKProbe
#include "Runtime/Animation/Animator/Tests/DestroyingIKProbe.members.inc"
#define SCRIPTING_MEMBERS_DEFINE FrameProbe
#include "Runtime/Animation/Animator/Tests/FrameProbe.members.inc"
} // namespace frametests

SCRIPTING_CLASS(IKProbe, "AnimatorFrameFixture", "IKProbe", enginetests::kExportTestAssembly)
{
    using namespace frametests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Animator/Tests/IKProbe.members.inc"
}
SCRIPTING_CLASS(DestroyingMoveProbe, "AnimatorFrameFixture", "DestroyingMoveProbe",
                enginetests::kExportTestAssembly)
{
    using namespace frametests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Animator/Tests/DestroyingMoveProbe.members.inc"
}
SCRIPTING_CLASS(DestroyingIKProbe, "AnimatorFrameFixture", "DestroyingIKProbe",
                enginetests::kExportTestAssembly)
{
    using namespace frametests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Animator/Tests/DestroyingIKProbe.members.inc"
}

SCRIPTING_CLASS(FrameProbe, "AnimatorFrameFixture", "FrameProbe", enginetests::kExportTestAssembly)
{
    using namespace frametests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Runtime/Animation/Animator/Tests/FrameProbe.members.inc"
}

using namespace animatortests;

namespace
{
class AnimatorFrameTest : public AnimatorTest
{
protected:
    // A clip moving "Top" from (0, 0, 0) at 0 s to `to` at 1 s (flat tangents: half way at 0.5 s).
    AnimationClip* MoveTop(const Vector3f& to)
    {
        auto* clip = Make<AnimationClip>();
        AnimationCurveVector3 curve;
        curve.m_Curve.push_back(CurveKeyVector3Init(0.0f, Vector3f(0, 0, 0)));
        curve.m_Curve.push_back(CurveKeyVector3Init(1.0f, to));
        EXPECT_TRUE(clip->AddPositionCurve(curve, "Top"));
        EnsureMuscleClip(*clip);
        EXPECT_TRUE(clip->HasMuscleClip());
        return clip;
    }
    // A game object "Cube" with the child "Top" and an animator playing the controller.
    Animator* CubeWithTop(RuntimeAnimatorController* controller)
    {
        Animator* animator = NewAnimator("Cube", controller);
        GameObject* top = NewGameObject("Top");
        m_Objects.push_back(top->GetInstanceID());
        auto* topTransform = static_cast<Transform*>(GameObjectGetTransform(*top));
        TransformSetParent(*topTransform,
                           static_cast<Transform*>(GameObjectGetTransform(animator->GetGameObject())),
                           TransformSetParentMode::kLocalPositionStays);
        m_Top = topTransform;
        animator->Rebind(false);
        return animator;
    }
    // One frame: the state machines advance by delta, then prepare and write over the own output.
    void Frame(Animator& animator, float delta)
    {
        for (AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
            playable->UpdateStateMachines(delta);
        PlayableOutput* output = animator.GetOwnOutput();
        UpdateAnimators(&output, 1, true, true, false);
    }
    Transform* m_Top = nullptr;
    AnimatorStateInfo m_Info;
};

TEST_F(AnimatorFrameTest, TheWriteStepSetsTheAnimatedChild)
{
    Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(2, 0, 4))));
    ASSERT_TRUE(animator->IsInitialized());
    ASSERT_EQ(animator->GetWrittenValues().size(), 1u);
    Frame(*animator, 0.5f);
    const Vector3f at = m_Top->GetLocalPosition();
    EXPECT_NEAR(at.x, 1.0f, 1e-4f);
    EXPECT_NEAR(at.z, 2.0f, 1e-4f);
    Frame(*animator, 0.25f);
    EXPECT_NEAR(m_Top->GetLocalPosition().x, 2.0f * (3 * 0.5625f - 2 * 0.421875f), 1e-4f);
}

TEST_F(AnimatorFrameTest, ADisabledAnimatorIsSkippedUnlessForced)
{
    Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(2, 0, 0))));
    animator->SetEnabled(false);
    // Disabled, the own graph stops but the bindings stay.
    ASSERT_TRUE(animator->IsInitialized());
    for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
        playable->UpdateStateMachines(0.5f);
    PlayableOutput* output = animator->GetOwnOutput();
    ASSERT_NE(output, nullptr);
    UpdateAnimators(&output, 1, true, true, false);
    EXPECT_EQ(m_Top->GetLocalPosition().x, 0.0f);
    UpdateAnimators(&output, 1, false, true, true);
    EXPECT_NEAR(m_Top->GetLocalPosition().x, 1.0f, 1e-4f);
}

TEST_F(AnimatorFrameTest, TwoOutputsAreBlendedByTheSecondWeight)
{
    Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(2, 0, 0))));
    PlayableGraph* other = PlayableGraph::Create("timeline").Resolve();
    ASSERT_NE(other, nullptr);
    AnimatorControllerPlayable* foreign =
        CreateAnimatorControllerPlayable(*other, NewController(MoveTop(Vector3f(0, 0, 4))));
    AnimationPlayableOutput* second = CreateAnimationOutput(*other, "timeline");
    second->SetSourcePlayable(foreign);
    second->SetTarget(animator);
    second->SetWeight(0.25f);
    ASSERT_EQ(animator->GetBoundOutputs().size(), 2u);
    ASSERT_TRUE(animator->EnsureInitialized());
    for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
        playable->UpdateStateMachines(0.5f);
    PlayableOutput* outputs[2] = {animator->GetOwnOutput(), second};
    UpdateAnimators(outputs, 2, true, true, false);
    // Own (1, 0, 0) at weight 1, then the second (0, 0, 2) over it at 0.25.
    const Vector3f at = m_Top->GetLocalPosition();
    EXPECT_NEAR(at.x, 0.75f, 1e-4f);
    EXPECT_NEAR(at.z, 0.5f, 1e-4f);
}

// An animator's second output listed after another animator's output still blends over its own
// output, in the order its outputs are listed.
TEST_F(AnimatorFrameTest, AnOutputListedAfterAnotherAnimatorsStillBlendsInItsOrder)
{
    Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(2, 0, 0))));
    Transform* top = m_Top;
    Animator* between = CubeWithTop(NewController(MoveTop(Vector3f(0, 6, 0))));
    Transform* betweenTop = m_Top;
    PlayableGraph* other = PlayableGraph::Create("timeline").Resolve();
    ASSERT_NE(other, nullptr);
    AnimatorControllerPlayable* foreign =
        CreateAnimatorControllerPlayable(*other, NewController(MoveTop(Vector3f(0, 0, 4))));
    AnimationPlayableOutput* second = CreateAnimationOutput(*other, "timeline");
    second->SetSourcePlayable(foreign);
    second->SetTarget(animator);
    second->SetWeight(0.25f);
    ASSERT_TRUE(animator->EnsureInitialized());
    for (Animator* each : {animator, between})
        for (AnimatorControllerPlayable* playable : each->GetControllerPlayables())
            playable->UpdateStateMachines(0.5f);
    PlayableOutput* outputs[3] = {animator->GetOwnOutput(), between->GetOwnOutput(), second};
    UpdateAnimators(outputs, 3, true, true, false);
    // Own (1, 0, 0) at weight 1, then the second (0, 0, 2) over it at 0.25; the other animator alone.
    const Vector3f at = top->GetLocalPosition();
    EXPECT_NEAR(at.x, 0.75f, 1e-4f);
    EXPECT_NEAR(at.z, 0.5f, 1e-4f);
    const Vector3f other_ = betweenTop->GetLocalPosition();
    EXPECT_NEAR(other_.y, 3.0f, 1e-4f);
    EXPECT_NEAR(other_.z, 0.0f, 1e-4f);
}

// The own output alone at full weight is evaluated straight into the result; at a part weight the
// result is its pose over the defaults, blended through the scratch output made only then.
TEST_F(AnimatorFrameTest, ALoneOutputAtAPartWeightIsBlendedOverTheDefaults)
{
    Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(2, 0, 4))));
    PlayableOutput* output = animator->GetOwnOutput();
    ASSERT_NE(output, nullptr);
    struct Step
    {
        float weight;
        float delta;
        float x; // Top's x after the frame: the pose at the time reached, times the weight
    };
    // At 0.25 s the pose is 2 * (3t^2 - 2t^3); the defaults are where Top stood at the binding, 0.
    const float at25 = 2.0f * (3 * 0.0625f - 2 * 0.015625f);
    for (const Step& step : {Step{1.0f, 0.25f, at25}, Step{0.5f, 0.25f, 0.5f * 1.0f},
                             Step{0.25f, 0.0f, 0.25f}, Step{1.0f, 0.0f, 1.0f}})
    {
        output->SetWeight(step.weight);
        Frame(*animator, step.delta);
        EXPECT_NEAR(m_Top->GetLocalPosition().x, step.x, 1e-4f) << "weight " << step.weight;
        EXPECT_NEAR(m_Top->GetLocalPosition().z, 2.0f * step.x, 1e-4f) << "weight " << step.weight;
    }
}
// The events the sources passed are collected in the prepare jobs of animators that compute root
// motion (on whichever thread runs them), on the main thread for the others; they fire on the main
// thread in job order, the same at every worker count.
TEST_F(AnimatorFrameTest, EventsCollectedInThePrepareStepFireAlikeAtAnyWorkerCount)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    constexpr int kAnimators = 5;
    for (bool rootMotion : {false, true})
    {
        std::vector<PlayableOutput*> outputs;
        std::vector<Animator*> animators;
        for (int i = 0; i < kAnimators; ++i)
        {
            AnimationClip* clip = MoveTop(Vector3f(2, 0, 0));
            AnimationEvent hit;
            hit.time = 0.1f + 0.1f * float(i);
            hit.functionName = "Hit";
            hit.floatParameter = float(i);
            clip->GetEvents().push_back(hit);
            Animator* animator = CubeWithTop(NewController(clip));
            animator->SetApplyRootMotion(rootMotion);
            ASSERT_NE(AddScript(animator->GetGameObject(), scripting::ManagedClassOf<FrameProbe>::Get()),
                      nullptr);
            animators.push_back(animator);
            outputs.push_back(animator->GetOwnOutput());
        }
        ASSERT_EQ(GetJobQueue(), nullptr) << "the runs below make their own job system";
        // Each run starts every animator's controller again and plays two frames: 0.25 s, then 0.3 s.
        auto run = [&](int workers)
        {
            g_Received.clear();
            if (workers > 0)
                JobSystemCreateWithWorkers(workers);
            for (Animator* animator : animators)
                animator->Rebind(true);
            for (float delta : {0.25f, 0.3f})
            {
                for (Animator* animator : animators)
                    for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
                        playable->UpdateStateMachines(delta);
                UpdateAnimators(outputs.data(), outputs.size(), true, true, false);
            }
            if (workers > 0)
                JobSystemDestroy();
            std::vector<std::string> received = g_Received;
            g_Received.clear();
            return received;
        };
        const std::vector<std::string> inline_ = run(0);
        // Both layers pass each event: animators 0 and 1 in the first frame, 2 to 4 in the second;
        // every job's events fire before the first "OnAnimatorMove".
        const std::vector<std::string> moves(kAnimators, "OnAnimatorMove");
        std::vector<std::string> expected{"Hit 0", "Hit 0", "Hit 1", "Hit 1"};
        expected.insert(expected.end(), moves.begin(), moves.end());
        for (const char* hit : {"Hit 2", "Hit 2", "Hit 3", "Hit 3", "Hit 4", "Hit 4"})
            expected.push_back(hit);
        expected.insert(expected.end(), moves.begin(), moves.end());
        EXPECT_EQ(inline_, expected) << "root motion " << rootMotion;
        for (int workers : {1, 2, 4, 8})
            EXPECT_EQ(run(workers), inline_) << workers << " workers, root motion " << rootMotion;
    }
    g_Received.shrink_to_fit();
}
TEST_F(AnimatorFrameTest, RebindDuringTheWriteIsRefused)
{
    Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(2, 0, 0))));
    const uint32_t version = animator->GetBindingConstant().m_BindingVersion;
    animator->SetFlag(kAnimatorWritingOutput, true);
    animator->Rebind(false);
    EXPECT_EQ(animator->GetBindingConstant().m_BindingVersion, version);
    animator->SetFlag(kAnimatorWritingOutput, false);
    animator->Rebind(false);
    EXPECT_GT(animator->GetBindingConstant().m_BindingVersion, version);
    // The write step leaves the flag clear.
    Frame(*animator, 0.5f);
    EXPECT_EQ(animator->GetFlags() & kAnimatorWritingOutput, 0u);
}
TEST_F(AnimatorFrameTest, AnInvisibleAnimatorUpdatingStatesOnlyIsNotWritten)
{
    Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(2, 0, 0))));
    auto* renderer = static_cast<Renderer*>(
        AddComponent(animator->GetGameObject(), MeshRenderer::GetClassRuntimeType(), nullptr, nullptr));
    ASSERT_NE(renderer, nullptr);
    animator->SetCullingMode(AnimatorCullingMode::kCullUpdateTransforms);
    ASSERT_FALSE(animator->IsVisible());
    Frame(*animator, 0.5f);
    EXPECT_EQ(m_Top->GetLocalPosition().x, 0.0f) << "states advance, transforms stay";
    EXPECT_TRUE(AnimatorGetStateInfo(*animator, 0, 0, m_Info));
    EXPECT_GT(m_Info.m_NormalizedTime, 0.0f);
    // Visible again: the next write sets the pose of the time reached.
    renderer->BecameVisible();
    Frame(*animator, 0.25f);
    EXPECT_NEAR(m_Top->GetLocalPosition().x, 2.0f * (3 * 0.5625f - 2 * 0.421875f), 1e-4f);
}
TEST_F(AnimatorFrameTest, BecomingVisibleEvaluatesAtOnceInTheCallback)
{
    Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(2, 0, 0))));
    auto* renderer = static_cast<Renderer*>(
        AddComponent(animator->GetGameObject(), MeshRenderer::GetClassRuntimeType(), nullptr, nullptr));
    ASSERT_NE(renderer, nullptr);
    animator->SetCullingMode(AnimatorCullingMode::kCullCompletely);
    ASSERT_FALSE(animator->IsVisible());
    for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
        playable->UpdateStateMachines(0.5f);
    ASSERT_GT(GetTimeManager().GetDeltaTime(), 0.0f);
    // The callback itself writes the pose; the paused sources play again.
    renderer->BecameVisible();
    EXPECT_NEAR(m_Top->GetLocalPosition().x, 1.0f, 1e-4f);
    EXPECT_EQ(animator->GetOwnControllerPlayable()->GetPlayState(), PlayState::kPlaying);

    // Invisible again: paused until the next renderer shows.
    renderer->BecameInvisible();
    EXPECT_EQ(animator->GetOwnControllerPlayable()->GetPlayState(), PlayState::kPaused);
}
TEST_F(AnimatorFrameTest, TheWriteGivesEqualTransformsAtAnyWorkerCount)
{
    // Animators of different clips, their states advanced once; each run writes the same time.
    constexpr int kAnimators = 6;
    std::vector<Animator*> animators;
    std::vector<Transform*> tops;
    std::vector<PlayableOutput*> outputs;
    for (int i = 0; i < kAnimators; ++i)
    {
        Animator* animator =
            CubeWithTop(NewController(MoveTop(Vector3f(1.0f + float(i), -0.5f * float(i), 0.25f))));
        for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
            playable->UpdateStateMachines(0.37f);
        animators.push_back(animator);
        tops.push_back(m_Top);
        outputs.push_back(animator->GetOwnOutput());
    }
    ASSERT_EQ(GetJobQueue(), nullptr) << "the runs below make their own job system";
    auto run = [&](int workers)
    {
        for (Transform* top : tops)
            top->SetLocalPosition(Vector3f(0, 0, 0));
        if (workers > 0)
            JobSystemCreateWithWorkers(workers);
        UpdateAnimators(outputs.data(), outputs.size(), false, true, false);
        if (workers > 0)
            JobSystemDestroy();
        std::vector<Vector3f> at;
        for (Transform* top : tops)
            at.push_back(top->GetLocalPosition());
        return at;
    };
    const std::vector<Vector3f> inline_ = run(0);
    EXPECT_NE(inline_[3].x, 0.0f);
    for (int workers : {1, 2, 4, 8})
    {
        const std::vector<Vector3f> at = run(workers);
        for (int i = 0; i < kAnimators; ++i)
        {
            EXPECT_EQ(at[size_t(i)].x, inline_[size_t(i)].x) << workers << " workers, animator " << i;
            EXPECT_EQ(at[size_t(i)].y, inline_[size_t(i)].y) << workers << " workers, animator " << i;
            EXPECT_EQ(at[size_t(i)].z, inline_[size_t(i)].z) << workers << " workers, animator " << i;
        }
    }
}
// The job system's threads (its workers and the background worker's) start on their own, and it
// keeps the records of finished jobs and groups for reuse, up to 64 in each thread's cache before
// they return to the shared lists, so until it has made more records than its workers' caches can
// hold, a batch may still find none free. Here every one of its threads is held in a job of its own
// (so each has started) while many groups are scheduled, which makes that many records at once: the
// frames after allocate nothing in the job system.
std::atomic<bool> g_ReleaseHeldJobs{false};
std::atomic<int> g_HeldJobs{0};
void HoldJob(void*)
{
    g_HeldJobs.fetch_add(1);
    while (!g_ReleaseHeldJobs.load())
        std::this_thread::yield();
}
void FillJobRecordPools(int workers)
{
    constexpr int kGroups = 400;
    g_ReleaseHeldJobs = false;
    g_HeldJobs = 0;
    std::vector<JobFence> fences(kGroups);
    for (JobFence& fence : fences)
        ScheduleJobWithFence(fence, &HoldJob, nullptr);
    std::vector<JobFence> background(kBackgroundWorkerThreads);
    for (JobFence& fence : background)
        ScheduleBackgroundJob(GetBackgroundJobQueue(), fence, &HoldJob, nullptr, JobFence());
    JobFence many;
    ScheduleJobForEach(many, [](void*, unsigned) {}, nullptr, 800, nullptr);
    const int threads = workers + kBackgroundWorkerThreads;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_HeldJobs.load() < threads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GE(g_HeldJobs.load(), threads) << "every thread of the job system runs a job";
    g_ReleaseHeldJobs = true;
    SyncFences(fences.data(), fences.size());
    SyncFences(background.data(), background.size());
    SyncFence(many);
}

// Once the first frames have sized what the update keeps, frames of several animators (one blending
// a second output) allocate nothing, inline and on a job system, and every child still moves.
TEST_F(AnimatorFrameTest, TheAnimatorUpdateAllocatesNothingPerFrameInTheSteadyState)
{
    constexpr int kAnimators = 5;
    std::vector<Animator*> animators;
    std::vector<Transform*> tops;
    std::vector<PlayableOutput*> outputs;
    for (int i = 0; i < kAnimators; ++i)
    {
        animators.push_back(CubeWithTop(NewController(MoveTop(Vector3f(1.0f + float(i), 0.0f, 2.0f)))));
        tops.push_back(m_Top);
        outputs.push_back(animators.back()->GetOwnOutput());
    }
    PlayableGraph* other = PlayableGraph::Create("timeline").Resolve();
    ASSERT_NE(other, nullptr);
    AnimatorControllerPlayable* foreign =
        CreateAnimatorControllerPlayable(*other, NewController(MoveTop(Vector3f(0, 3, 0))));
    AnimationPlayableOutput* second = CreateAnimationOutput(*other, "timeline");
    second->SetSourcePlayable(foreign);
    second->SetTarget(animators[1]);
    second->SetWeight(0.5f);
    outputs.push_back(second);
    ASSERT_TRUE(animators[1]->EnsureInitialized());
    auto frame = [&]
    {
        for (Animator* animator : animators)
            for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
                playable->UpdateStateMachines(0.05f);
        UpdateAnimators(outputs.data(), outputs.size(), true, true, false);
    };
    ASSERT_EQ(GetJobQueue(), nullptr) << "the runs below make their own job system";
    for (int workers : {0, 2})
    {
        if (workers > 0)
        {
            JobSystemCreateWithWorkers(workers);
            FillJobRecordPools(workers);
        }
        for (int i = 0; i < 3; ++i)
            frame();
        std::vector<Vector3f> before;
        for (Transform* top : tops)
            before.push_back(top->GetLocalPosition());
        int allocations = -1;
        {
            enginetests::AllocationCounter counter;
            EXPECT_TRUE(counter.IsCounting());
            for (int i = 0; i < 4; ++i)
                frame();
            allocations = counter.Stop();
        }
        if (workers > 0)
            JobSystemDestroy();
        EXPECT_EQ(allocations, 0) << workers << " workers";
        for (size_t i = 0; i < tops.size(); ++i)
            EXPECT_GT(tops[i]->GetLocalPosition().x, before[i].x) << workers << " workers, animator " << i;
        EXPECT_GT(tops[1]->GetLocalPosition().y, before[1].y) << workers << " workers: the blended output";
    }
}

// Animators sharing a transform hierarchy are written by one group job, one after the other; those in
// hierarchies of their own by jobs of their own. Every worker count gives the values of the inline run.
TEST_F(AnimatorFrameTest, AnimatorsSharingAHierarchyGiveEqualTransformsAtAnyWorkerCount)
{
    GameObject* shared = NewGameObject("Shared");
    m_Objects.push_back(shared->GetInstanceID());
    auto* sharedRoot = static_cast<Transform*>(GameObjectGetTransform(*shared));
    std::vector<Transform*> tops;
    std::vector<PlayableOutput*> outputs;
    for (int i = 0; i < 7; ++i)
    {
        Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(0.5f + float(i), float(i), -1.0f))));
        // Animators 0, 2, 4 and 6 share one hierarchy; the others stand alone.
        if (i % 2 == 0)
        {
            TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(animator->GetGameObject())),
                               sharedRoot, TransformSetParentMode::kLocalPositionStays);
            animator->Rebind(false);
        }
        for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
            playable->UpdateStateMachines(0.2f + 0.05f * float(i));
        tops.push_back(m_Top);
        outputs.push_back(animator->GetOwnOutput());
    }
    ASSERT_EQ(TransformGetTransformAccess(*tops[0]).hierarchy,
              TransformGetTransformAccess(*tops[6]).hierarchy);
    ASSERT_NE(TransformGetTransformAccess(*tops[0]).hierarchy,
              TransformGetTransformAccess(*tops[1]).hierarchy);
    ASSERT_EQ(GetJobQueue(), nullptr);
    auto run = [&](int workers)
    {
        for (Transform* top : tops)
            top->SetLocalPosition(Vector3f(9, 9, 9));
        if (workers > 0)
            JobSystemCreateWithWorkers(workers);
        UpdateAnimators(outputs.data(), outputs.size(), false, true, false);
        if (workers > 0)
            JobSystemDestroy();
        std::vector<Vector3f> at;
        for (Transform* top : tops)
            at.push_back(top->GetLocalPosition());
        return at;
    };
    const std::vector<Vector3f> inline_ = run(0);
    for (size_t i = 0; i < tops.size(); ++i)
    {
        // Flat tangents: the clip's value at t is to * (3t^2 - 2t^3).
        const float t = 0.2f + 0.05f * float(i);
        const float f = 3 * t * t - 2 * t * t * t;
        EXPECT_NEAR(inline_[i].x, (0.5f + float(i)) * f, 1e-4f) << "animator " << i;
        EXPECT_NEAR(inline_[i].z, -f, 1e-4f) << "animator " << i;
    }
    for (int workers : {1, 2, 4, 8})
    {
        const std::vector<Vector3f> at = run(workers);
        for (size_t i = 0; i < tops.size(); ++i)
            EXPECT_TRUE(at[i].x == inline_[i].x && at[i].y == inline_[i].y && at[i].z == inline_[i].z)
                << workers << " workers, animator " << i;
    }
}
// The group jobs write the slots straight; the change dispatch still hears of every transform they
// moved, and of nothing when the values are the same again.
TEST_F(AnimatorFrameTest, TheWrittenTransformsReachTheChangeDispatch)
{
    Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(2, 0, 4))));
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t system = dispatch.RegisterSystem("AnimatorWriteProbe", TransformChangeMask::kLocalValues);
    ASSERT_GE(system, 0);
    const TransformAccess top = TransformGetTransformAccess(*m_Top);
    dispatch.SetSystemInterested(top.hierarchy, top.index, system, true);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch.GetAndClearChangedTransforms(system, changed);
    changed.clear();
    PlayableOutput* output = animator->GetOwnOutput();
    for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
        playable->UpdateStateMachines(0.5f);
    UpdateAnimators(&output, 1, false, true, false);
    dispatch.GetAndClearChangedTransforms(system, changed);
    EXPECT_NE(std::find(changed.begin(), changed.end(), top), changed.end());
    changed.clear();
    // The same time again writes the same values: no change.
    UpdateAnimators(&output, 1, false, true, false);
    dispatch.GetAndClearChangedTransforms(system, changed);
    EXPECT_EQ(std::find(changed.begin(), changed.end(), top), changed.end());
    dispatch.UnregisterSystem(&system);
}
// A physics-step animator's writes also reach the systems of the physics-driven change type (bit 6,
// which kinematic bodies take as "move by target"); a normal animator's writes do not.
TEST_F(AnimatorFrameTest, PhysicsStepWritesReachThePhysicsDrivenChangeSystems)
{
    struct Case
    {
        AnimatorUpdateMode mode;
        bool heard;
    } const cases[] = {{AnimatorUpdateMode::kAnimatePhysics, true}, {AnimatorUpdateMode::kNormal, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(2, 0, 4))));
        animator->SetUpdateMode(c.mode);
        TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
        int32_t system = dispatch.RegisterSystem("PhysicsDrivenProbe", TransformChangeMask(1u << 6));
        ASSERT_GE(system, 0);
        const TransformAccess top = TransformGetTransformAccess(*m_Top);
        dispatch.SetSystemInterested(top.hierarchy, top.index, system, true);
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        dispatch.GetAndClearChangedTransforms(system, changed);
        changed.clear();
        PlayableOutput* output = animator->GetOwnOutput();
        for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
            playable->UpdateStateMachines(0.5f);
        UpdateAnimators(&output, 1, false, true, false);
        dispatch.GetAndClearChangedTransforms(system, changed);
        EXPECT_EQ(std::find(changed.begin(), changed.end(), top) != changed.end(), c.heard);
        EXPECT_NE(m_Top->GetLocalPosition(), Vector3f::zero()) << "the clip moved the top either way";
        dispatch.UnregisterSystem(&system);
    }
}
// The write step of a human avatar's animator sends "OnAnimatorIK" once per layer whose IK pass is
// set, layer by layer; a generic animator never gets it.
TEST_F(AnimatorFrameTest, OnAnimatorIKIsSentPerLayerWithAnIKPass)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    Avatar avatar;
    avatar.AdoptAvatarConstant(CreateStickAvatar(avatar.GetAllocator()));
    ASSERT_TRUE(AvatarHasHuman(&avatar));
    struct Case
    {
        bool secondLayerIK;
        std::vector<std::string> expected;
    } const cases[] = {{true, {"OnAnimatorIK 0", "OnAnimatorIK 1"}}, {false, {"OnAnimatorIK 0"}}};
    for (const Case& c : cases)
    {
        ControllerData data;
        LayerConstant* second = data.constant->m_LayerArray[1].Get();
        second->m_IKPass = c.secondLayerIK;
        auto* controller = Make<AnimatorController>();
        controller->SetControllerConstant(data.constant, 1);
        controller->GetAnimationClips().push_back(PPtr<AnimationClip>(MoveTop(Vector3f(1, 0, 0))));
        Animator* human = CubeWithTop(controller);
        human->SetAvatar(&avatar);
        human->Rebind(false);
        ASSERT_TRUE(human->IsInitialized());
        ASSERT_TRUE(human->GetBindingConstant().m_IsHuman);
        ASSERT_NE(AddScript(human->GetGameObject(), scripting::ManagedClassOf<IKProbe>::Get()), nullptr);
        g_Received.clear();
        Frame(*human, 0.1f);
        EXPECT_EQ(g_Received, c.expected) << c.secondLayerIK;
        EXPECT_EQ(human->GetFlags() & kAnimatorInIKPass, 0u);
        human->SetAvatar(nullptr);
    }
    Animator* generic = CubeWithTop(NewController(MoveTop(Vector3f(1, 0, 0))));
    ASSERT_NE(AddScript(generic->GetGameObject(), scripting::ManagedClassOf<IKProbe>::Get()), nullptr);
    g_Received.clear();
    Frame(*generic, 0.1f);
    EXPECT_TRUE(g_Received.empty());
    g_Received.shrink_to_fit();
}
// "OnAnimatorIK" may destroy an animator at once (it runs without the destruction guard): the rest of
// the write step leaves that animator alone and still writes the others.
TEST_F(AnimatorFrameTest, AnAnimatorDestroyedInOnAnimatorIKIsNotTouchedAgain)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    Avatar avatar;
    avatar.AdoptAvatarConstant(CreateStickAvatar(avatar.GetAllocator()));
    std::vector<PlayableOutput*> outputs;
    std::vector<Animator*> humans;
    std::vector<Transform*> tops;
    for (int i = 0; i < 2; ++i)
    {
        Animator* human = CubeWithTop(NewController(MoveTop(Vector3f(1, 0, 0))));
        human->SetAvatar(&avatar);
        human->Rebind(false);
        ASSERT_TRUE(human->GetBindingConstant().m_IsHuman);
        for (AnimatorControllerPlayable* playable : human->GetControllerPlayables())
            playable->UpdateStateMachines(0.5f);
        humans.push_back(human);
        tops.push_back(m_Top);
        outputs.push_back(human->GetOwnOutput());
    }
    ASSERT_NE(AddScript(humans[0]->GetGameObject(), scripting::ManagedClassOf<DestroyingIKProbe>::Get()),
              nullptr);
    const int32_t destroyed = humans[0]->GetInstanceID();
    g_DestroyInIK = humans[0];
    g_Received.clear();
    UpdateAnimators(outputs.data(), outputs.size(), false, true, false);
    EXPECT_EQ(InstanceIDMapFind(destroyed), nullptr);
    EXPECT_EQ(g_Received, (std::vector<std::string>{"OnAnimatorIK 0"})) << "once, then gone";
    EXPECT_NEAR(tops[1]->GetLocalPosition().x, 0.5f, 1e-4f) << "the other animator is still written";
    humans[1]->SetAvatar(nullptr);
    g_DestroyInIK = nullptr;
    g_Received.clear();
    g_Received.shrink_to_fit();
}
// "OnAnimatorMove" runs without the destruction guard too: an animator its handler destroys (here the
// next one in the batch) is skipped for the rest of the frame, and the others still run.
TEST_F(AnimatorFrameTest, AnAnimatorDestroyedInOnAnimatorMoveIsNotTouchedAgain)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    std::vector<PlayableOutput*> outputs;
    std::vector<Animator*> animators;
    std::vector<Transform*> tops;
    for (int i = 0; i < 3; ++i)
    {
        Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(1, 0, 0))));
        for (AnimatorControllerPlayable* playable : animator->GetControllerPlayables())
            playable->UpdateStateMachines(0.5f);
        animators.push_back(animator);
        tops.push_back(m_Top);
        outputs.push_back(animator->GetOwnOutput());
    }
    ASSERT_NE(AddScript(animators[0]->GetGameObject(), scripting::ManagedClassOf<DestroyingMoveProbe>::Get()),
              nullptr);
    const int32_t destroyed = animators[1]->GetInstanceID();
    g_DestroyInIK = animators[1];
    g_Received.clear();
    UpdateAnimators(outputs.data(), outputs.size(), true, true, false);
    EXPECT_EQ(InstanceIDMapFind(destroyed), nullptr);
    EXPECT_EQ(g_Received, (std::vector<std::string>{"OnAnimatorMove"}));
    EXPECT_NEAR(tops[0]->GetLocalPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(tops[2]->GetLocalPosition().x, 0.5f, 1e-4f);
    g_DestroyInIK = nullptr;
    g_Received.clear();
    g_Received.shrink_to_fit();
}
TEST_F(AnimatorFrameTest, RebindWithDefaultsPutsTheBoundTransformsBack)
{
    AnimatorController* controller = NewController(MoveTop(Vector3f(2, 0, 0)));
    Animator* animator = NewAnimator("Cube", controller);
    GameObject* top = NewGameObject("Top");
    m_Objects.push_back(top->GetInstanceID());
    m_Top = static_cast<Transform*>(GameObjectGetTransform(*top));
    TransformSetParent(*m_Top, static_cast<Transform*>(GameObjectGetTransform(animator->GetGameObject())),
                       TransformSetParentMode::kLocalPositionStays);
    m_Top->SetLocalPosition(Vector3f(5, 6, 7));
    animator->Rebind(false);
    Frame(*animator, 0.5f);
    ASSERT_NEAR(m_Top->GetLocalPosition().x, 1.0f, 1e-4f);
    // Without the defaults the pose stays.
    animator->Rebind(false);
    EXPECT_NEAR(m_Top->GetLocalPosition().x, 1.0f, 1e-4f);
    // With them the bound values go back to those read when they were bound...
    m_Top->SetLocalPosition(Vector3f(5, 6, 7));
    animator->Rebind(false);
    Frame(*animator, 0.25f);
    ASSERT_NE(m_Top->GetLocalPosition().x, 5.0f);
    animator->Rebind(true);
    const Vector3f at = m_Top->GetLocalPosition();
    EXPECT_EQ(at.x, 5.0f);
    EXPECT_EQ(at.y, 6.0f);
    EXPECT_EQ(at.z, 7.0f);
    // ...and the controller starts again from its first state at time 0.
    AnimatorStateInfo info;
    ASSERT_TRUE(AnimatorGetStateInfo(*animator, 0, 0, info));
    EXPECT_EQ(info.m_FullPath, kIdle);
    EXPECT_EQ(info.m_NormalizedTime, 0.0f);
}
TEST_F(AnimatorFrameTest, ThePrepareFiresEventsThenOnAnimatorMove)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    AnimationClip* clip = MoveTop(Vector3f(2, 0, 0));
    AnimationEvent hit;
    hit.time = 0.25f;
    hit.functionName = "Hit";
    hit.floatParameter = 3.0f;
    clip->GetEvents().push_back(hit);
    Animator* animator = CubeWithTop(NewController(clip));
    ASSERT_NE(AddScript(animator->GetGameObject(), scripting::ManagedClassOf<FrameProbe>::Get()), nullptr);
    g_Received.clear();
    Frame(*animator, 0.1f);
    EXPECT_EQ(g_Received, (std::vector<std::string>{"OnAnimatorMove"})) << "no event before 0.25 s";
    g_Received.clear();
    Frame(*animator, 0.3f);
    // Both layers play the clip at weight 1: each passes the event.
    EXPECT_EQ(g_Received, (std::vector<std::string>{"Hit 3", "Hit 3", "OnAnimatorMove"}));
    EXPECT_EQ(animator->GetFlags() & (kAnimatorApplyingRootMotion | kAnimatorFiringEvents), 0u);
    g_Received.clear();
    g_Received.shrink_to_fit();
}
// The move message the prepare step sends is the one the modules' message list declares, so the
// message system lists the name once and never logs conflicting options for it.
TEST_F(AnimatorFrameTest, TheMoveMessageIsListedOnceWithTheModulesOptions)
{
    size_t listed = 0;
    for (const MessageIdentifier* identifier : GetMessageIdentifierList())
        if (identifier->messageName != nullptr && std::string(identifier->messageName) == "OnAnimatorMove")
        {
            ++listed;
            EXPECT_EQ(identifier, &kOnAnimatorMove);
        }
    EXPECT_EQ(listed, 1u);
}
} // namespace
// A human avatar's retargeted skeleton pose is written back to the transforms naming its nodes
// ("Hips", "Hips/Spine"): their local position and rotation become the pose's, whatever they were;
// a generic animator over the same hierarchy leaves them as they stand.
TEST_F(AnimatorFrameTest, TheHumanSkeletonIsWrittenBackToItsTransforms)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    Avatar avatar;
    avatar.AdoptAvatarConstant(CreateStickAvatar(avatar.GetAllocator()));
    ASSERT_TRUE(AvatarHasHuman(&avatar));
    const vovoraz::Skeleton& skeleton = *avatar.GetAvatarConstant()->m_AvatarSkeleton;
    const int32_t hipsNode = vovoraz::SkeletonFindNode(skeleton, ComputeCrc32("Hips", 4));
    const int32_t spineNode = vovoraz::SkeletonFindNode(skeleton, ComputeCrc32("Hips/Spine", 10));
    ASSERT_GT(hipsNode, 0);
    ASSERT_GT(spineNode, 0);
    for (const bool human : {true, false})
    {
        SCOPED_TRACE(human ? "human" : "generic");
        Animator* animator = CubeWithTop(NewController(MoveTop(Vector3f(1, 0, 0))));
        Transform* root = static_cast<Transform*>(GameObjectGetTransform(animator->GetGameObject()));
        GameObject* hips = NewGameObject("Hips");
        GameObject* spine = NewGameObject("Spine");
        m_Objects.push_back(hips->GetInstanceID());
        m_Objects.push_back(spine->GetInstanceID());
        auto* hipsTransform = static_cast<Transform*>(GameObjectGetTransform(*hips));
        auto* spineTransform = static_cast<Transform*>(GameObjectGetTransform(*spine));
        TransformSetParent(*hipsTransform, root, TransformSetParentMode::kLocalPositionStays);
        TransformSetParent(*spineTransform, hipsTransform, TransformSetParentMode::kLocalPositionStays);
        const Vector3f odd(9, 9, 9);
        const Quaternionf turned(0, std::sqrt(0.5f), 0, std::sqrt(0.5f));
        hipsTransform->SetLocalPosition(odd);
        spineTransform->SetLocalRotation(turned);
        if (human)
            animator->SetAvatar(&avatar);
        animator->Rebind(false);
        ASSERT_TRUE(animator->IsInitialized());
        ASSERT_EQ(animator->GetBindingConstant().m_IsHuman, human);
        Frame(*animator, 0.5f);
        EXPECT_NEAR(m_Top->GetLocalPosition().x, 0.5f, 1e-4f) << "the clip's own channel still";
        if (!human)
        {
            EXPECT_EQ(hipsTransform->GetLocalPosition(), odd);
            const Quaternionf kept = spineTransform->GetLocalRotation();
            EXPECT_NEAR(kept.x * turned.x + kept.y * turned.y + kept.z * turned.z + kept.w * turned.w, 1.0f,
                        1e-5f);
            continue;
        }
        ASSERT_NE(animator->GetHumanTransforms(), nullptr);
        const vovoraz::SkeletonPose& pose = *animator->GetAvatarData().m_Output->m_SkeletonPoseOutput;
        const vovoraz::xform& h = pose.m_Poses[uint32_t(hipsNode)];
        const vovoraz::xform& s = pose.m_Poses[uint32_t(spineNode)];
        const Vector3f at = hipsTransform->GetLocalPosition();
        EXPECT_NEAR(at.x, h.t.x, 1e-5f);
        EXPECT_NEAR(at.y, h.t.y, 1e-5f);
        EXPECT_NEAR(at.z, h.t.z, 1e-5f);
        EXPECT_GT(std::fabs(at.x - odd.x) + std::fabs(at.y - odd.y) + std::fabs(at.z - odd.z), 1.0f);
        const Quaternionf q = spineTransform->GetLocalRotation();
        const float dot = q.x * s.q.x + q.y * s.q.y + q.z * s.q.z + q.w * s.q.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << "the spine takes the pose's rotation";
        const float fromTurned = q.x * turned.x + q.y * turned.y + q.z * turned.z + q.w * turned.w;
        EXPECT_LT(std::fabs(fromTurned), 0.999f) << "and leaves the one it had";
        // The spine's node hangs from the hips along x at the hips' length (the stick avatar's rule).
        const Vector3f spineAt = spineTransform->GetLocalPosition();
        EXPECT_NEAR(spineAt.x, s.t.x, 1e-5f);
        EXPECT_GT(Magnitude(spineAt), 0.0f);
        animator->SetAvatar(nullptr);
    }
}
