#include "Runtime/Animation/Animator/AnimatorFrameUpdate.h"

#include <algorithm>
#include <functional>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorQueries.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationClipTiming.h"
#include "Runtime/Animation/Bindings/AnimatedTransformWrite.h"
#include "Runtime/Animation/Bindings/AvatarTransformBindings.h"
#include "Runtime/Animation/Director/AnimationSetBindingConstant.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/StateMachineBehaviourSender.h"
#include "Runtime/Animation/Vovoraz/AnimationNodeOutput.h"
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/HumanoidSteps.h"
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/RootMotionData.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
struct WeightedSource
{
    float m_Weight = 1.0f;
    HPlayable m_Playable = NullPlayableHandle<Playable>();
};

// A job's weighted sources: a range of the frame's source list (which stays put once the jobs are
// collected), in output order.
struct JobSources
{
    const WeightedSource* m_Data = nullptr;
    size_t m_Count = 0;

    const WeightedSource* begin() const { return m_Data; }
    const WeightedSource* end() const { return m_Data + m_Count; }
    size_t size() const { return m_Count; }
    const WeightedSource& operator[](size_t index) const { return m_Data[index]; }
};

struct AnimatorJob
{
    Animator* m_Animator = nullptr;
    int32_t m_AnimatorID = 0;
    bool m_Gone = false; // a callback destroyed the animator: nothing of it is touched again
    // The animator's own transform in its hierarchy (the hierarchy groups the writes), and the systems
    // a physics-step write marks besides the usual ones.
    TransformAccess m_Access;
    uint64_t m_InterestMask = 0;
    JobSources m_Sources;
    // Filled by the prepare job on a worker, emptied on the main thread: the job-temporary label.
    dynamic_array<AnimationClipEventRecord> m_Events{kMemTempJobAlloc};
    // The animator's kept frame outputs and the bindings they were made for.
    vovoraz::AnimationNodeOutput* m_Output = nullptr;
    vovoraz::AnimationNodeOutput* m_Scratch = nullptr;
    uint32_t m_BindingVersion = 0;
    AnimationFrameTime m_Time;
    // The root-motion pass: whether some and whether every weighted source makes root motion, and the
    // avatar root where the step started.
    bool m_SomeRootMotion = false;
    bool m_EveryRootMotion = false;
    // What the prepare job does for this animator: the root-motion pass, the event collection.
    bool m_MakesMotion = false;
    bool m_CollectsEvents = false;
    vovoraz::xform m_StartX;
    bool m_Human = false;
    bool m_WritePending = false;
    const Transform* m_MotionRoot = nullptr; // compared only, never read from the group jobs
    bool m_TransformsChanged = false;
    bool m_SkeletonPending = false;
};

// The jobs sharing one transform hierarchy, written by one job-system job in list order.
struct AnimatorHierarchyGroup
{
    AnimatorJob* const* m_Jobs = nullptr;
    size_t m_Count = 0;
};

// A source met while the jobs are collected, with the index of the job it joins.
struct CollectedSource
{
    size_t m_Job = 0;
    WeightedSource m_Source;
};

// The working lists of one prepare or write step. The outermost step of the main thread uses lists
// kept from frame to frame (so a steady frame allocates nothing); a step started from a script
// callback of another one builds lists of its own.
struct AnimatorFrameLists
{
    explicit AnimatorFrameLists(MemLabelId label = kMemAnimation)
        : jobs(label), collected(label), sources(label), sourceCounts(label), humanIndices(label),
          moving(label), evaluated(label), humans(label), order(label), groups(label)
    {
    }
    dynamic_array<AnimatorJob> jobs;
    dynamic_array<CollectedSource> collected;
    dynamic_array<WeightedSource> sources;
    dynamic_array<size_t> sourceCounts;
    dynamic_array<size_t> humanIndices;
    dynamic_array<AnimatorJob*> moving;
    dynamic_array<AnimatorJob*> evaluated;
    dynamic_array<AnimatorJob*> humans;
    dynamic_array<AnimatorJob*> order;
    dynamic_array<AnimatorHierarchyGroup> groups;
    bool inUse = false;

    // Every list emptied, its storage kept.
    void Empty()
    {
        jobs.resize(0);
        collected.resize(0);
        sources.resize(0);
        sourceCounts.resize(0);
        humanIndices.resize(0);
        moving.resize(0);
        evaluated.resize(0);
        humans.resize(0);
        order.resize(0);
        groups.resize(0);
    }
};
RuntimeStatic<AnimatorFrameLists> s_FrameLists(kMemAnimation, "Animation", "AnimatorFrameLists");

// The lists of one step: the kept ones when no other step holds them, else lists of its own. The
// kept ones are left empty (their storage kept) when the step ends.
class FrameListsLease
{
public:
    FrameListsLease()
    {
        AnimatorFrameLists* shared = s_FrameLists.Get();
        if (shared != nullptr && !shared->inUse)
        {
            m_Shared = shared;
            m_Shared->inUse = true;
            m_Shared->Empty();
        }
    }
    ~FrameListsLease()
    {
        if (m_Shared == nullptr)
            return;
        m_Shared->Empty();
        m_Shared->inUse = false;
    }
    FrameListsLease(const FrameListsLease&) = delete;
    FrameListsLease& operator=(const FrameListsLease&) = delete;

    AnimatorFrameLists& Get() { return m_Shared != nullptr ? *m_Shared : m_Own; }

private:
    AnimatorFrameLists* m_Shared = nullptr;
    AnimatorFrameLists m_Own{kMemTempAlloc};
};

// Refuses immediate destruction while set; restores the previous state word.
class ForbidImmediateDestroyScope
{
public:
    ForbidImmediateDestroyScope()
        : m_Previous(SetGlobalStateFlags(GlobalStateFlags(
              uint32_t(GetGlobalStateFlags()) | uint32_t(GlobalStateFlags::kForbidImmediateDestroy))))
    {
    }
    ~ForbidImmediateDestroyScope() { SetGlobalStateFlags(m_Previous); }

private:
    GlobalStateFlags m_Previous;
};

AnimationPlayable* AsAnimation(Playable* playable)
{
    return playable != nullptr && playable->GetOutputKind() == PlayableOutputKind::kAnimation
               ? static_cast<AnimationPlayable*>(playable)
               : nullptr;
}

AnimationPlayable* Effective(Playable* source, int32_t port)
{
    if (AnimationPlayable* animation = AsAnimation(source))
        return animation;
    return source != nullptr ? GetEffectiveInput(*source, port < 0 ? 0 : port) : nullptr;
}

float StepDelta(PlayableOutput* const* outputs, size_t count)
{
    if (count == 0 || outputs[0] == nullptr || outputs[0]->GetGraph() == nullptr)
        return 0.0f;
    return float(outputs[0]->GetGraph()->GetLastDeltaTime());
}

// Runs function over [0, count) on the job system (one job an index, waited for), inline without one.
void RunBatch(JobForEachFunc function, void* userData, size_t count)
{
    if (count == 0)
        return;
    if (GetJobQueue() != nullptr)
    {
        JobFence fence;
        ScheduleJobForEach(fence, function, userData, unsigned(count), nullptr);
        SyncFence(fence);
        return;
    }
    for (unsigned i = 0; i < count; ++i)
        function(userData, i);
}

// The systems a physics-step animator marks on every write: all that listen to transform changes,
// of every change type, the physics-driven one (bit 6) with them, so that a kinematic body the
// animator moves follows as a kinematic target rather than by teleport.
uint64_t PhysicsInterestMask()
{
    const TransformChangeMask all = TransformChangeMask((1u << kTransformChangeTypeCount) - 1u);
    return GetTransformChangeDispatch().GetSystemsInterestedIn(all);
}

// The jobs of the frame, one an animator (its outputs' sources merged), in output order. In the write
// step a job of a human avatar is also listed among the humanoid jobs, its IK goal and pass flags set.
void CollectAnimatorJobs(PlayableOutput* const* outputs, size_t count, AnimatorFrameLists& lists,
                         dynamic_array<size_t>* humanoid, bool prepare, bool force)
{
    // Job addresses stay put while the list fills (the humanoid list and the groups keep them).
    dynamic_array<AnimatorJob>& jobs = lists.jobs;
    jobs.reserve(count);
    lists.collected.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        PlayableOutput* output = outputs[i];
        if (output == nullptr || output->GetOutputKind() != PlayableOutputKind::kAnimation)
            continue;
        auto* animationOutput = static_cast<AnimationPlayableOutput*>(output);
        Animator* animator = animationOutput->GetTarget();
        Playable* source = output->GetSourcePlayable();
        if (animator == nullptr || source == nullptr)
            continue;
        if (!animator->GetEnabled() && !force)
            continue;
        if (!animator->EnsureInitialized())
            continue;
        const vovoraz::AvatarMemory* memory = animator->GetAvatarData().m_Memory;
        if (prepare && !animator->IsVisible() &&
            animator->GetCullingMode() == AnimatorCullingMode::kCullCompletely &&
            (memory == nullptr || !memory->m_FirstEval))
            continue;
        if (!prepare && !animator->IsVisible())
            continue;
        AnimationPlayable* effective = Effective(source, output->GetSourceOutputPort());
        if (effective == nullptr)
            continue;
        WeightedSource weighted{output->GetWeight(), effective->GetHandle()};
        size_t existing = jobs.size();
        if (animator->GetBoundOutputs().size() >= 2)
            for (size_t j = 0; j < jobs.size(); ++j)
                if (jobs[j].m_Animator == animator)
                    existing = j;
        if (existing != jobs.size())
        {
            lists.collected.push_back(CollectedSource{existing, weighted});
            continue;
        }
        RefreshTransformAccess(animator->GetBindingCache());
        AnimatorJob* job = jobs.emplace_back();
        if (job == nullptr)
            continue;
        job->m_Animator = animator;
        job->m_AnimatorID = animator->GetInstanceID();
        if (Transform* transform = animator->GetAvatarRoot())
            job->m_Access = TransformGetTransformAccess(*transform);
        if (animator->GetUpdateMode() == AnimatorUpdateMode::kAnimatePhysics)
            job->m_InterestMask = PhysicsInterestMask();
        lists.collected.push_back(CollectedSource{jobs.size() - 1, weighted});
        job->m_Human = animator->GetBindingConstant().m_IsHuman;
        if (!prepare && job->m_Human && humanoid != nullptr)
        {
            humanoid->push_back(jobs.size() - 1);
            if (vovoraz::AvatarWorkspace* workspace = animator->GetAvatarData().m_Workspace)
                workspace->m_IKOnFeet = workspace->m_IKPass = true;
        }
    }
    // Each job's sources side by side, in the order they were met.
    if (!lists.sourceCounts.resize(jobs.size() + 1) ||
        !lists.sources.resize_uninitialized(lists.collected.size()))
    {
        // Without room for the sources no job runs.
        jobs.resize(0);
        return;
    }
    for (size_t& start : lists.sourceCounts)
        start = 0;
    for (const CollectedSource& entry : lists.collected)
        ++lists.sourceCounts[entry.m_Job + 1];
    for (size_t j = 1; j < lists.sourceCounts.size(); ++j)
        lists.sourceCounts[j] += lists.sourceCounts[j - 1];
    for (size_t j = 0; j < jobs.size(); ++j)
        jobs[j].m_Sources.m_Data = lists.sources.data() + lists.sourceCounts[j];
    for (const CollectedSource& entry : lists.collected)
    {
        JobSources& range = jobs[entry.m_Job].m_Sources;
        lists.sources[lists.sourceCounts[entry.m_Job] + range.m_Count++] = entry.m_Source;
    }
}

float JobDelta(const Animator& animator, float graphDelta)
{
    if (animator.GetUpdateMode() == AnimatorUpdateMode::kUnscaledTime && IsPlaying())
        if (const TimeManager* time = GetTimeManagerPtr())
            return time->GetUnscaledDeltaTime();
    return graphDelta;
}

// The step's time into the avatar input (with how velocities blend), then the bound values the
// animator reads before it evaluates.
void SetStepDeltaTime(Animator& animator, float dt)
{
    if (vovoraz::AvatarInput* input = animator.GetAvatarData().m_Input)
    {
        input->m_DeltaTime = dt;
        input->m_LinearVelocityBlending = animator.GetLinearVelocityBlending();
    }
    ReadBoundValues(animator.GetBindingCache(), AnimatorPropertyKind::kValue);
}

void FireAnimationEvents(AnimatorJob& job)
{
    Animator& animator = *job.m_Animator;
    if ((animator.GetFlags() & kAnimatorFiringEvents) != 0)
        return;
    animator.SetFlag(kAnimatorFiringEvents, true);
    for (const AnimationClipEventRecord& record : job.m_Events)
    {
        if (!animator.IsInitialized())
            break;
        if (record.m_Clip == nullptr || !record.m_Fire)
            continue;
        AnimatorClipInfo clip{record.m_Clip->GetInstanceID(), record.m_Weight};
        AnimationEventRange range;
        range.previousTime = record.m_PreviousTime;
        range.currentTime = record.m_Time;
        range.speed = record.m_Speed;
        range.context.stateInfo = &record.m_StateInfo;
        range.context.clipInfo = &clip;
        const_cast<AnimationClip*>(record.m_Clip)->FireAnimationEvents(range, &animator);
    }
    job.m_Events.clear();
    animator.SetFlag(kAnimatorFiringEvents, false);
}

// Whether the avatar's output carries a motion output: the root-motion pass computes into the frame
// outputs' motion, made when the bindings compute motion.
bool HasMotionOutput(const Animator& animator)
{
    const AnimatorFrameOutputs& outputs = animator.GetFrameOutputs();
    return animator.GetAvatarData().m_Output != nullptr && outputs.m_Result != nullptr &&
           outputs.m_Result->m_MotionOutput != nullptr;
}

// True when the built-in motion was applied: by a component of the game object ("a physics body that
// moves itself") or to the transform. The bindings then leave the root alone.
bool ApplyBuiltinRootMotion(Animator& animator);

// The avatar root (the animator's transform) placed where the step's root motion left the avatar root
// (world position and rotation, converted into its parent's space by the setters, which tell every
// system watching the transform).
void WriteRootMotionThroughBindings(Animator& animator)
{
    const AnimatorAvatarData& avatar = animator.GetAvatarData();
    Transform* root = animator.GetAvatarRoot();
    if (avatar.m_Memory == nullptr || root == nullptr)
        return;
    const vovoraz::xform& x = avatar.m_Memory->m_AvatarX;
    root->SetPosition(Vector3f(x.t.x, x.t.y, x.t.z));
    root->SetRotation(NormalizeSafe(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w)));
}

// Whether the job's animator still exists: a handler sent without the destruction guard may have
// destroyed it (a gone job is never touched again).
bool JobAnimatorAlive(AnimatorJob& job)
{
    if (!job.m_Gone && ObjectFromInstanceID(job.m_AnimatorID) != job.m_Animator)
    {
        job.m_Gone = true;
        job.m_WritePending = false;
    }
    return !job.m_Gone;
}

// The game object's "OnAnimatorMove" handlers, then the behaviours' move messages; a handler takes the
// root motion over. Unhandled, an animator that applies root motion moves its transform itself. True
// when a handler ran (and so might have destroyed any object).
bool ApplyRootMotion(AnimatorJob& job)
{
    Animator& animator = *job.m_Animator;
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    animator.SetFlag(kAnimatorApplyingRootMotion, true);
    bool handled = false;
    if (GameObjectWillHandleMessage(*gameObject, kOnAnimatorMove))
    {
        MessageData data;
        GameObjectSendMessage(*gameObject, kOnAnimatorMove, data);
        handled = true;
        if (!JobAnimatorAlive(job))
            return true;
    }
    if (animator.IsInitialized())
    {
        ForbidImmediateDestroyScope forbid;
        handled = SendStateMachineMessages(animator, uint32_t(StateMachineMessage::kStateMove)) || handled;
    }
    if (animator.IsInitialized())
    {
        // Every weighted source turns its motion into per-step deltas (a motion-to-delta node heads
        // each): the bindings' root takes the motion itself, whoever handled the move. A human
        // avatar's root always follows its motion; a generic one only when its bindings compute root
        // motion into a motion output.
        const AnimatorAvatarData& avatar = animator.GetAvatarData();
        const AnimatorBindingConstant& constant = animator.GetBindingConstant();
        const bool deltas = avatar.m_Input != nullptr && avatar.m_Input->m_RootMotion;
        const bool motionOutput = HasMotionOutput(animator);
        bool written = false;
        bool applied = false;
        if (deltas && ((motionOutput && constant.m_RootMotion) || constant.m_IsHuman))
        {
            WriteRootMotionThroughBindings(animator);
            written = true;
        }
        else if (!handled && animator.GetApplyRootMotion())
            applied = ApplyBuiltinRootMotion(animator);
        // Unhandled motion the bindings accept for the animator's setting goes through them, unless
        // the built-in motion has been applied already.
        if (!written && !handled && !applied &&
            AnimatorBindingsAcceptRootMotion(animator, animator.GetApplyRootMotion()))
            WriteRootMotionThroughBindings(animator);
    }
    animator.SetFlag(kAnimatorApplyingRootMotion, false);
    return handled;
}

vovoraz::xform WorldXform(Transform& transform)
{
    const Vector3f p = transform.GetPosition();
    const Quaternionf q = transform.GetRotation();
    const Vector3f s = transform.GetLossyScale();
    vovoraz::xform x;
    x.t = vovoraz::float3{p.x, p.y, p.z};
    x.q = vovoraz::float4{q.x, q.y, q.z, q.w};
    x.s = vovoraz::float3{s.x, s.y, s.z};
    return x;
}

// Main thread, before the pass: the results reset, the avatar root read from the animator's transform,
// the outputs taken and which sources make root motion.
bool PrepareRootMotion(AnimatorJob& job)
{
    Animator& animator = *job.m_Animator;
    animator.GetRootMotion() = AnimatorRootMotion{};
    const AnimatorAvatarData& avatar = animator.GetAvatarData();
    const AnimatorBindingConstant& constant = animator.GetBindingConstant();
    if (!animator.IsInitialized() || avatar.m_Memory == nullptr || avatar.m_Input == nullptr)
        return false;
    if (!constant.Motion() || constant.m_Values == nullptr)
    {
        // Bindings without root motion never apply a motion, so no source is asked.
        job.m_SomeRootMotion = job.m_EveryRootMotion = false;
        avatar.m_Input->m_RootMotion = false;
        return false;
    }
    Transform* root = animator.GetAvatarRoot();
    if (root == nullptr)
        return false;
    bool any = false;
    job.m_SomeRootMotion = false;
    job.m_EveryRootMotion = true;
    for (const WeightedSource& source : job.m_Sources)
    {
        auto* playable = static_cast<AnimationPlayable*>(source.m_Playable.Resolve());
        if (playable == nullptr || source.m_Weight <= 0.0f)
            continue;
        any = true;
        const bool motion = playable->ContainsMotionXToDelta();
        job.m_SomeRootMotion = job.m_SomeRootMotion || motion;
        job.m_EveryRootMotion = job.m_EveryRootMotion && motion;
    }
    job.m_EveryRootMotion = any && job.m_EveryRootMotion;
    avatar.m_Input->m_RootMotion = job.m_EveryRootMotion;
    // The avatar root the step starts from (only motion reads it).
    avatar.m_Memory->m_AvatarX = WorldXform(*root);
    job.m_StartX = avatar.m_Memory->m_AvatarX;
    for (const WeightedSource& source : job.m_Sources)
        if (auto* playable = static_cast<AnimationPlayable*>(source.m_Playable.Resolve()))
            if (playable->GetSubtreeNeedsRebind() || !playable->IsMemoryAllocated())
                PrepareAnimationSubtree(*playable, constant);
    const AnimatorFrameOutputs* outputs = animator.EnsureFrameOutputs(true);
    if (outputs == nullptr)
        return false;
    job.m_Output = outputs->m_Result;
    job.m_Scratch = outputs->m_Scratch;
    return job.m_Output->m_MotionOutput != nullptr && job.m_Scratch->m_MotionOutput != nullptr;
}

// One animator's root motion (a job): every weighted source's root-motion evaluation, blended by weight,
// turned into velocities over the step and the avatar root advanced by it.
void RootMotionJob(void* userData, unsigned index)
{
    AnimatorJob& job = static_cast<AnimatorJob*>(userData)[index];
    Animator& animator = *job.m_Animator;
    const AnimatorAvatarData& avatar = animator.GetAvatarData();
    const AnimatorBindingConstant& constant = animator.GetBindingConstant();
    vovoraz::AvatarInput& avatarInput = *avatar.m_Input;
    const vovoraz::HumanPoseMask mask = AnimationPlayableEvaluationInput::FullBodyMask();
    vovoraz::MotionOutput& motion = *job.m_Output->m_MotionOutput;
    vovoraz::RootMotionResultReset(motion);
    AnimationFrameTime time;
    time.m_DeltaTime = avatarInput.m_DeltaTime;
    time.m_VelocityPerSecond = avatarInput.m_LinearVelocityBlending;
    AnimationPlayableEvaluationInput input;
    input.m_Time = &time;
    input.m_WriteValues = false;
    avatarInput.m_RootMotion = job.m_SomeRootMotion;
    float weightSum = 0.0f;
    for (const WeightedSource& source : job.m_Sources)
    {
        auto* playable = static_cast<AnimationPlayable*>(source.m_Playable.Resolve());
        if (playable == nullptr || source.m_Weight <= 0.0f)
            continue;
        vovoraz::AnimationNodeOutput& scratch = *job.m_Scratch;
        if (constant.m_DefaultValues != nullptr)
            vovoraz::ValueArrayCopy(*constant.m_DefaultValues, *scratch.m_Values);
        vovoraz::ClearAnimationNodeMotion(scratch);
        playable->EvaluateRootMotion(constant, input, scratch);
        vovoraz::RootMotionResultAccumulate(motion, *scratch.m_MotionOutput, source.m_Weight, true, false,
                                            mask);
        weightSum += source.m_Weight;
    }
    vovoraz::RootMotionResultAccumulateEnd(motion, true, false, mask, &weightSum);
    avatarInput.m_RootMotion = job.m_EveryRootMotion;

    // Per-step deltas become velocities over the step (none for a step of no time).
    const float dt = avatarInput.m_DeltaTime;
    motion.m_DeltaTime = dt;
    if (!avatarInput.m_LinearVelocityBlending)
    {
        const float scale = dt != 0.0f ? 1.0f / dt : 0.0f;
        motion.m_Velocity = vovoraz::float3{motion.m_Velocity.x * scale, motion.m_Velocity.y * scale,
                                            motion.m_Velocity.z * scale};
        motion.m_AngularVelocity =
            vovoraz::float3{motion.m_AngularVelocity.x * scale, motion.m_AngularVelocity.y * scale,
                            motion.m_AngularVelocity.z * scale};
    }
    vovoraz::AvatarOutput rootOutput = *avatar.m_Output;
    rootOutput.m_MotionOutput = &motion;
    if (avatar.m_Constant != nullptr)
    {
        if (constant.m_IsHuman && avatar.m_Workspace != nullptr)
            vovoraz::ComputeHumanRootMotion(*avatar.m_Constant, avatarInput, *avatar.m_Memory,
                                            *avatar.m_Workspace, rootOutput);
        vovoraz::ApplyRootMotionDelta(*avatar.m_Constant, avatarInput, rootOutput, *avatar.m_Memory);
    }
}

// Main thread, after the pass: the results from where the avatar root started and where it ends.
void StoreRootMotion(AnimatorJob& job)
{
    Animator& animator = *job.m_Animator;
    const vovoraz::xform& end = animator.GetAvatarData().m_Memory->m_AvatarX;
    AnimatorRootMotion& result = animator.GetRootMotion();
    result.m_RootPosition = Vector3f(end.t.x, end.t.y, end.t.z);
    result.m_RootRotation = Quaternionf(end.q.x, end.q.y, end.q.z, end.q.w);
    result.m_DeltaPosition =
        Vector3f(end.t.x - job.m_StartX.t.x, end.t.y - job.m_StartX.t.y, end.t.z - job.m_StartX.t.z);
    const vovoraz::float4 delta = vovoraz::QuatMul(vovoraz::QuatConj(job.m_StartX.q), end.q);
    result.m_DeltaRotation = Quaternionf(delta.x, delta.y, delta.z, delta.w);
    result.m_GravityWeight = job.m_Output->m_MotionOutput->m_GravityWeight;
}

// The animation events the job's sources passed this frame, into its list.
void CollectJobEvents(AnimatorJob& job)
{
    if (job.m_CollectsEvents)
        for (const WeightedSource& source : job.m_Sources)
            if (auto* playable = static_cast<AnimationPlayable*>(source.m_Playable.Resolve()))
                playable->CollectAnimationEvents(1.0f, job.m_Events);
}

// One animator's prepare job: its root-motion pass, then the animation events its sources passed.
void PrepareJob(void* userData, unsigned index)
{
    AnimatorJob& job = *static_cast<AnimatorJob* const*>(userData)[index];
    RootMotionJob(&job, 0);
    CollectJobEvents(job);
}

// The prepare jobs, one an animator that makes root motion: what they read is taken on the main thread
// first (transforms, memory), the root-motion results stored on it after. An animator without root
// motion has only its events to collect, a walk shorter than a job's cost: on the main thread.
void PreparePass(dynamic_array<AnimatorJob>& jobs, dynamic_array<AnimatorJob*>& moving)
{
    for (AnimatorJob& job : jobs)
    {
        job.m_MakesMotion = PrepareRootMotion(job);
        job.m_CollectsEvents =
            job.m_Animator->IsInitialized() && (job.m_Animator->GetFlags() & kAnimatorFiringEvents) == 0;
        if (job.m_MakesMotion)
            moving.push_back(&job);
    }
    RunBatch(&PrepareJob, moving.data(), moving.size());
    for (AnimatorJob& job : jobs)
        if (!job.m_MakesMotion)
            CollectJobEvents(job);
    for (AnimatorJob* job : moving)
        StoreRootMotion(*job);
    // The outputs belong to the animators; the write step takes them again.
    for (AnimatorJob& job : jobs)
        job.m_Output = job.m_Scratch = nullptr;
}

// The motion the animator applies itself: offered to the game object's components first ("a physics
// body that moves itself" answers that it did), else the transform takes the avatar root's world
// position and rotation. Nothing moves for a step without motion.
bool ApplyBuiltinRootMotion(Animator& animator)
{
    const AnimatorAvatarData& avatar = animator.GetAvatarData();
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (!avatar.m_IsSet || avatar.m_Memory == nullptr || gameObject == nullptr || !animator.IsInitialized())
        return false;
    const AnimatorRootMotion& motion = animator.GetRootMotion();
    const vovoraz::xform& x = avatar.m_Memory->m_AvatarX;
    RootMotionData data;
    data.deltaPosition = motion.m_DeltaPosition;
    data.targetPosition = Vector3f(x.t.x, x.t.y, x.t.z);
    data.targetRotation = NormalizeSafe(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
    data.gravityWeight = motion.m_GravityWeight;
    if (GameObjectWillHandleMessage(*gameObject, kOnAnimatorMoveBuiltin))
    {
        MessageData message;
        message.data = reinterpret_cast<intptr_t>(&data);
        GameObjectSendMessage(*gameObject, kOnAnimatorMoveBuiltin, message);
        if (data.didApply)
            return true;
    }
    const Quaternionf& r = motion.m_DeltaRotation;
    const bool moved =
        motion.m_DeltaPosition != Vector3f::zero() || r.x != 0.0f || r.y != 0.0f || r.z != 0.0f;
    if (!moved)
        return false;
    Transform* transform = animator.GetAvatarRoot();
    if (transform == nullptr)
        return false;
    transform->SetPosition(data.targetPosition);
    transform->SetRotation(data.targetRotation);
    return true;
}

void Prepare(PlayableOutput* const* outputs, size_t count, bool force)
{
    for (size_t i = 0; i < count; ++i)
    {
        auto* output = outputs[i] != nullptr && outputs[i]->GetOutputKind() == PlayableOutputKind::kAnimation
                           ? static_cast<AnimationPlayableOutput*>(outputs[i])
                           : nullptr;
        if (output != nullptr && output->GetTarget() != nullptr && output->GetSourcePlayable() == nullptr)
            output->GetTarget()->EnsureInitialized();
    }
    FrameListsLease lease;
    AnimatorFrameLists& lists = lease.Get();
    dynamic_array<AnimatorJob>& jobs = lists.jobs;
    CollectAnimatorJobs(outputs, count, lists, nullptr, true, force);
    const float graphDelta = StepDelta(outputs, count);
    for (AnimatorJob& job : jobs)
    {
        Animator& animator = *job.m_Animator;
        SetStepDeltaTime(animator, JobDelta(animator, graphDelta));
        // The last frame's readers of the pose finish before it changes.
        SyncFence(animator.GetJobFence());
        if (vovoraz::AvatarMemory* memory = animator.GetAvatarData().m_Memory)
            memory->m_SkeletonPoseOutputReady = false;
    }
    PreparePass(jobs, lists.moving);
    {
        ForbidImmediateDestroyScope forbid;
        for (AnimatorJob& job : jobs)
        {
            if (!job.m_Animator->IsInitialized())
                continue;
            FireAnimationEvents(job);
            if (job.m_Animator->IsInitialized())
                SendStateMachineMessages(*job.m_Animator, uint32_t(StateMachineMessage::kStateEnter) |
                                                              uint32_t(StateMachineMessage::kStateExit) |
                                                              uint32_t(StateMachineMessage::kStateUpdate));
        }
    }
    bool handlersRan = false;
    for (AnimatorJob& job : jobs)
    {
        // An earlier job's "OnAnimatorMove" may have destroyed this animator, or this one's its own.
        if (handlersRan && !JobAnimatorAlive(job))
            continue;
        Animator& animator = *job.m_Animator;
        for (AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
            playable->AfterStateMachines();
        if (animator.IsInitialized())
            handlersRan = ApplyRootMotion(job) || handlersRan;
        if (job.m_Gone)
            continue;
        if (animator.IsInitialized() && !animator.IsVisible())
            if (vovoraz::AvatarMemory* memory = animator.GetAvatarData().m_Memory)
                vovoraz::UpdateAvatarMemoryFirstEval(*memory, JobDelta(animator, graphDelta));
    }
}

// One animator's pose: every weighted source into the job's output, blended by weight after the first.
// A single source at full weight is evaluated straight into the output.
void EvaluateJob(void* userData, unsigned index)
{
    AnimatorJob& job = *static_cast<AnimatorJob* const*>(userData)[index];
    Animator& animator = *job.m_Animator;
    const AnimatorBindingConstant& constant = animator.GetBindingConstant();
    // The output starts from the default values (the animator's own output: no other job touches it).
    if (constant.m_DefaultValues != nullptr)
        vovoraz::ValueArrayCopy(*constant.m_DefaultValues, *job.m_Output->m_Values);
    AnimationPlayableEvaluationInput input;
    input.m_Time = &job.m_Time;
    bool first = true;
    for (const WeightedSource& source : job.m_Sources)
    {
        auto* playable = static_cast<AnimationPlayable*>(source.m_Playable.Resolve());
        if (playable == nullptr || source.m_Weight <= 0.0f)
            continue;
        const bool straight = job.m_Sources.size() == 1 && source.m_Weight == 1.0f;
        vovoraz::AnimationNodeOutput& target = straight || first ? *job.m_Output : *job.m_Scratch;
        if (&target == job.m_Scratch && constant.m_DefaultValues != nullptr)
            vovoraz::ValueArrayCopy(*constant.m_DefaultValues, *target.m_Values);
        playable->Evaluate(constant, input, target);
        if (straight)
            return;
        if (first)
        {
            // The first source sets the result at its weight over the defaults.
            if (source.m_Weight < 1.0f && constant.m_DefaultValues != nullptr)
            {
                vovoraz::ValueArrayCopy(*constant.m_DefaultValues, *job.m_Scratch->m_Values);
                vovoraz::ValueArrayBlend(constant.m_DefaultValues, *job.m_Output->m_Values,
                                         *job.m_Output->m_Mask, false, *job.m_Scratch->m_Values,
                                         *job.m_Scratch->m_Mask, source.m_Weight);
                vovoraz::ValueArrayCopy(*job.m_Scratch->m_Values, *job.m_Output->m_Values);
            }
            first = false;
            continue;
        }
        vovoraz::ValueArrayBlend(constant.m_DefaultValues, *job.m_Scratch->m_Values, *job.m_Scratch->m_Mask,
                                 false, *job.m_Output->m_Values, *job.m_Output->m_Mask, source.m_Weight);
    }
}

// Whether the job's outputs are still the animator's (a callback between the evaluation and the write
// may have rebound it), so that its values may be written.
bool JobStillBound(const AnimatorJob& job)
{
    if (job.m_Gone)
        return false;
    const Animator& animator = *job.m_Animator;
    return animator.IsInitialized() && job.m_Output != nullptr &&
           animator.GetBindingConstant().m_BindingVersion == job.m_BindingVersion;
}

// The bound transforms of one job from its evaluated values, straight into their hierarchy slots (a
// group job: no other job writes this hierarchy meanwhile). The avatar root's position and rotation are
// left to the root motion while the bindings compute generic root motion.
void WriteJobTransforms(AnimatorJob& job)
{
    Animator& animator = *job.m_Animator;
    const vovoraz::ValueArray& values = *job.m_Output->m_Values;
    const AnimatorBindingCache& cache = animator.GetBindingCache();
    const Transform* motionRoot = animator.GetBindingConstant().m_RootMotion ? job.m_MotionRoot : nullptr;
    for (const AnimatorWrittenValue& written : animator.GetWrittenValues())
    {
        if (written.m_TransformIndex >= cache.m_Transforms.size())
            continue;
        const AnimatorBoundTransform& bound = cache.m_Transforms[written.m_TransformIndex];
        TransformHierarchy* hierarchy = bound.m_Access.hierarchy;
        if (bound.m_Transform == nullptr || hierarchy == nullptr)
            continue;
        if (bound.m_Transform == motionRoot && written.m_Type != kWrittenScale)
            continue;
        bool changed = false;
        if (written.m_Type == kWrittenPosition && written.m_Index < values.m_PositionCount)
        {
            const vovoraz::float3& v = values.m_PositionValues.Get()[written.m_Index];
            changed = WriteAnimatedTransformChannels(
                *hierarchy, bound.m_Access.index, kAnimatedPositionChannel, Vector3f(v.x, v.y, v.z),
                Quaternionf::identity(), Vector3f::one(), job.m_InterestMask);
        }
        else if (written.m_Type == kWrittenRotation && written.m_Index < values.m_QuaternionCount)
        {
            const vovoraz::float4& q = values.m_QuaternionValues.Get()[written.m_Index];
            changed = WriteAnimatedTransformChannels(
                *hierarchy, bound.m_Access.index, kAnimatedRotationChannel, Vector3f::zero(),
                Quaternionf(q.x, q.y, q.z, q.w), Vector3f::one(), job.m_InterestMask);
        }
        else if (written.m_Type == kWrittenScale && written.m_Index < values.m_ScaleCount)
        {
            const vovoraz::float3& v = values.m_ScaleValues.Get()[written.m_Index];
            changed = WriteAnimatedTransformChannels(*hierarchy, bound.m_Access.index, kAnimatedScaleChannel,
                                                     Vector3f::zero(), Quaternionf::identity(),
                                                     Vector3f(v.x, v.y, v.z), job.m_InterestMask);
        }
        job.m_TransformsChanged = job.m_TransformsChanged || changed;
    }
}

// A human avatar's retargeted skeleton pose back into the transforms naming its nodes (local position
// and rotation; the root node is the animator's own transform, which root motion places, and scale is
// the clips' to set).
void WriteJobHumanSkeleton(AnimatorJob& job)
{
    Animator& animator = *job.m_Animator;
    const AvatarTransformBindings* bindings = animator.GetHumanTransforms();
    const vovoraz::AvatarOutput* output = animator.GetAvatarData().m_Output;
    if (bindings == nullptr || output == nullptr || output->m_SkeletonPoseOutput == nullptr)
        return;
    const dynamic_array<TransformAccess>& accesses = animator.GetHumanTransformAccess();
    const bool changed = WriteSkeletonPoseToTransformAccesses(
        *bindings, accesses.data(), accesses.size(), *output->m_SkeletonPoseOutput, 1, job.m_InterestMask);
    job.m_TransformsChanged = job.m_TransformsChanged || changed;
}

// The transforms an animator without a hierarchy keeps visible (children of its root) take their
// skeleton node's pose relative to the root: the local poses from the node up to the root composed.
void WriteExposedTransforms(AnimatorJob& job, const vovoraz::Skeleton& skeleton,
                            const vovoraz::SkeletonPose& pose)
{
    const AvatarTransformBindings* exposed = job.m_Animator->GetExposedTransforms();
    const dynamic_array<TransformAccess>& accesses = job.m_Animator->GetExposedTransformAccess();
    if (exposed == nullptr)
        return;
    for (int32_t i = 0; i < exposed->exposedCount && size_t(i) < accesses.size(); ++i)
    {
        const ExposedTransform& entry = exposed->exposedTransforms[i];
        const int32_t node = entry.skeletonNode >= 0 ? entry.skeletonNode : entry.rootBoneNode;
        if (entry.transform == nullptr || node <= 0 || uint32_t(node) >= skeleton.m_NodeCount ||
            uint32_t(node) >= pose.m_Count)
            continue;
        vovoraz::xform x = pose.m_Poses[uint32_t(node)];
        uint32_t steps = 0;
        for (int32_t p = skeleton.m_Nodes[uint32_t(node)].m_ParentIndex;
             p > 0 && steps < skeleton.m_NodeCount; p = skeleton.m_Nodes[uint32_t(p)].m_ParentIndex, ++steps)
            x = vovoraz::XformMul(pose.m_Poses[uint32_t(p)], x);
        const TransformAccess& access = accesses[size_t(i)];
        if (access.hierarchy == nullptr)
            continue;
        const bool changed = WriteAnimatedTransformChannels(
            *access.hierarchy, access.index,
            kAnimatedPositionChannel | kAnimatedRotationChannel | kAnimatedScaleChannel,
            Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w),
            Vector3f(x.s.x, x.s.y, x.s.z), job.m_InterestMask);
        job.m_TransformsChanged = job.m_TransformsChanged || changed;
    }
}

// An animator without a transform hierarchy keeps its skeleton pose for skinning: the avatar's default
// pose rooted at the avatar root (a human's root stays where the retarget put it), then the global pose.
void WriteJobSkeleton(AnimatorJob& job)
{
    Animator& animator = *job.m_Animator;
    const AnimatorAvatarData& avatar = animator.GetAvatarData();
    vovoraz::SkeletonPose* pose =
        avatar.m_Output != nullptr ? avatar.m_Output->m_SkeletonPoseOutput : nullptr;
    vovoraz::AffinePose* local = animator.GetSkinningLocalPose();
    vovoraz::AffinePose* global = animator.GetSkinningGlobalPose();
    if (pose == nullptr || local == nullptr || global == nullptr || avatar.m_Constant == nullptr ||
        avatar.m_Memory == nullptr || pose->m_Count == 0)
        return;
    const vovoraz::AvatarConstant& constant = *avatar.m_Constant;
    if (!job.m_Human)
    {
        if (!constant.m_AvatarSkeletonPose.IsNull())
            vovoraz::SkeletonPoseCopy(*constant.m_AvatarSkeletonPose, *pose);
        // The clips' curves on skeleton nodes over the default pose.
        if (job.m_Output != nullptr && job.m_Output->m_Values != nullptr)
        {
            const vovoraz::ValueArray& values = *job.m_Output->m_Values;
            for (const AnimatorSkeletonValue& bound : animator.GetSkeletonValues())
            {
                if (bound.m_Node >= pose->m_Count)
                    continue;
                vovoraz::xform& x = pose->m_Poses[bound.m_Node];
                if (bound.m_Type == kWrittenPosition && bound.m_Index < values.m_PositionCount)
                    x.t = values.m_PositionValues.Get()[bound.m_Index];
                else if (bound.m_Type == kWrittenRotation && bound.m_Index < values.m_QuaternionCount)
                    x.q = vovoraz::QuatNormalize(values.m_QuaternionValues.Get()[bound.m_Index]);
                else if (bound.m_Type == kWrittenScale && bound.m_Index < values.m_ScaleCount)
                    x.s = values.m_ScaleValues.Get()[bound.m_Index];
            }
        }
        pose->m_Poses[0] = avatar.m_Memory->m_AvatarX;
    }
    vovoraz::SkeletonPoseToAffine(*pose, *local);
    vovoraz::AffinePoseComputeGlobal(*constant.m_AvatarSkeleton, *local, *global);
    WriteExposedTransforms(job, *constant.m_AvatarSkeleton, *pose);
    avatar.m_Memory->m_SkeletonPoseOutputReady = true;
}

// One hierarchy group (a job): its jobs in order, each written once while its write is pending.
void WriteGroupJob(void* userData, unsigned index)
{
    const AnimatorHierarchyGroup& group = static_cast<const AnimatorHierarchyGroup*>(userData)[index];
    for (size_t i = 0; i < group.m_Count; ++i)
    {
        AnimatorJob& job = *group.m_Jobs[i];
        if (!job.m_WritePending)
            continue;
        job.m_WritePending = false;
        if (job.m_Animator->GetHasTransformHierarchy())
        {
            if (job.m_Human)
                WriteJobHumanSkeleton(job);
            WriteJobTransforms(job);
        }
        else if (job.m_SkeletonPending)
            WriteJobSkeleton(job);
    }
}

// Groups of consecutive jobs on one transform hierarchy, over the jobs ordered by hierarchy (list order
// kept within a hierarchy). The order array keeps the job addresses the groups point into; it comes in
// list order, which is the order of the jobs' addresses in their array, so that sorting by hierarchy
// then address keeps list order without the buffer a stable sort takes.
void BuildHierarchyGroups(dynamic_array<AnimatorJob*>& order, dynamic_array<AnimatorHierarchyGroup>& groups)
{
    std::sort(order.begin(), order.end(),
              [](const AnimatorJob* a, const AnimatorJob* b)
              {
                  if (a->m_Access.hierarchy != b->m_Access.hierarchy)
                      return std::less<const TransformHierarchy*>()(a->m_Access.hierarchy,
                                                                    b->m_Access.hierarchy);
                  return std::less<const AnimatorJob*>()(a, b);
              });
    groups.resize(0);
    for (size_t i = 0; i < order.size();)
    {
        size_t end = i + 1;
        while (end < order.size() && order[end]->m_Access.hierarchy == order[i]->m_Access.hierarchy)
            ++end;
        AnimatorHierarchyGroup* group = groups.emplace_back();
        if (group != nullptr)
        {
            group->m_Jobs = order.data() + i;
            group->m_Count = end - i;
        }
        i = end;
    }
}

// After script callbacks: the jobs whose animator a script destroyed are marked gone.
void MarkGoneAnimators(const dynamic_array<AnimatorJob*>& jobs)
{
    for (AnimatorJob* job : jobs)
        JobAnimatorAlive(*job);
}

// Writes the groups on the job system (one job a group), then tells the change dispatch about every
// hierarchy a group changed. Jobs whose bindings changed since their evaluation are left out.
void WriteHierarchyGroups(dynamic_array<AnimatorHierarchyGroup>& groups)
{
    for (const AnimatorHierarchyGroup& group : groups)
        for (size_t i = 0; i < group.m_Count; ++i)
        {
            AnimatorJob& job = *group.m_Jobs[i];
            if (job.m_Gone)
                continue;
            if (job.m_WritePending && !JobStillBound(job))
                job.m_WritePending = false;
            Transform* root = job.m_WritePending ? job.m_Animator->GetAvatarRoot() : nullptr;
            job.m_MotionRoot = root;
            // Without a hierarchy the skeleton pose is rooted at the animator's transform, read here
            // (transforms are read on the main thread); the skinning jobs reading the last pose finish.
            vovoraz::AvatarMemory* memory = job.m_Animator->GetAvatarData().m_Memory;
            if (root != nullptr && job.m_Human && job.m_Animator->GetHasTransformHierarchy())
                job.m_Animator->RefreshHumanTransformAccess();
            if (root != nullptr && memory != nullptr && !job.m_Animator->GetHasTransformHierarchy() &&
                job.m_Animator->EnsureSkinningPoses())
            {
                SyncFence(job.m_Animator->GetJobFence());
                memory->m_AvatarX = WorldXform(*root);
                job.m_Animator->RefreshExposedTransformAccess();
                job.m_SkeletonPending = true;
            }
        }
    // Readers of a hierarchy (change gathers, skinning) finish before it changes. The bound transforms
    // lie below their animator, in its hierarchy, which the group shares.
    for (const AnimatorHierarchyGroup& group : groups)
        for (size_t i = 0; i < group.m_Count; ++i)
            if (group.m_Jobs[i]->m_WritePending)
            {
                TransformAccessSync(group.m_Jobs[i]->m_Access);
                break;
            }
    RunBatch(&WriteGroupJob, groups.data(), groups.size());
    for (const AnimatorHierarchyGroup& group : groups)
        for (size_t i = 0; i < group.m_Count; ++i)
        {
            AnimatorJob& job = *group.m_Jobs[i];
            if (!job.m_TransformsChanged)
                continue;
            job.m_TransformsChanged = false;
            TransformQueueChange(job.m_Access);
        }
}

// The animated properties through the bindings (the transforms were written by the group jobs); flag 16
// refuses rebinds meanwhile.
void WriteAnimatorOutput(AnimatorJob& job)
{
    if (job.m_Gone)
        return;
    Animator& animator = *job.m_Animator;
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject) || !JobStillBound(job))
        return;
    animator.SetFlag(kAnimatorWritingOutput, true);
    // The float curves' properties, then (still initialized) the object references and integers.
    animator.WritePropertyChannels(*job.m_Output->m_Values, animator.IsInitialized());
    WriteBoundValues(animator.GetBindingCache());
    if (vovoraz::AvatarMemory* memory = animator.GetAvatarData().m_Memory)
        vovoraz::UpdateAvatarMemoryFirstEval(*memory, job.m_Time.m_DeltaTime);
    animator.SetFlag(kAnimatorWritingOutput, false);
}

// "OnAnimatorIK" with the layer index to the game object, then the behaviours' IK messages (flag 4 for
// the duration). False when the handler destroyed the animator (nothing of it is touched then).
bool SendAnimatorIK(AnimatorJob& job, int32_t layer)
{
    Animator& animator = *job.m_Animator;
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (gameObject == nullptr)
        return true;
    animator.SetFlag(kAnimatorInIKPass, true);
    if (GameObjectWillHandleMessage(*gameObject, kOnAnimatorIK))
    {
        MessageData data(layer, GetMessageParameterType(MessageParameterType::kInt));
        GameObjectSendMessage(*gameObject, kOnAnimatorIK, data);
        if (!JobAnimatorAlive(job))
            return false;
    }
    if (animator.IsInitialized())
    {
        ForbidImmediateDestroyScope forbid;
        SendStateMachineMessages(animator, uint32_t(StateMachineMessage::kStateIK));
    }
    animator.SetFlag(kAnimatorInIKPass, false);
    return true;
}

// Whether the animator's IK callbacks run for the layer: a controller playable with that layer asking
// for the IK pass, or layer 0 when the evaluation asked for playable IK.
bool LayerWantsIK(Animator& animator, int32_t layer)
{
    for (AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
        if (playable != nullptr && playable->IsValid() && playable->GetLayerIKPass(layer))
            return true;
    const vovoraz::AvatarInput* input = animator.GetAvatarData().m_Input;
    return layer == 0 && input != nullptr && input->m_HumanIK;
}

// The humanoid steps of one human job: the blended human pose retargeted to the human skeleton.
void RetargetJob(void* userData, unsigned index)
{
    AnimatorJob& job = *static_cast<AnimatorJob* const*>(userData)[index];
    Animator& animator = *job.m_Animator;
    const AnimatorAvatarData& avatar = animator.GetAvatarData();
    if (avatar.m_Constant == nullptr || avatar.m_Output == nullptr || avatar.m_Workspace == nullptr)
        return;
    if (job.m_Output->m_HumanPose != nullptr && avatar.m_Output->m_HumanPoseOutput != nullptr)
        vovoraz::HumanPoseCopy(*avatar.m_Output->m_HumanPoseOutput, *job.m_Output->m_HumanPose, false);
    bool retarget = avatar.m_Input->m_Retargeting;
    if (!retarget)
    {
        // Controllers of one layer at most leave the pose as it was blended.
        retarget = true;
        for (const AnimatorBoundOutput& entry : animator.GetBoundOutputs())
        {
            auto* controller = dynamic_cast<AnimatorControllerPlayable*>(entry.m_Source.Resolve());
            if (controller == nullptr || controller->GetLayerCount() > 1)
            {
                retarget = false;
                break;
            }
        }
    }
    vovoraz::RetargetHumanPose(*avatar.m_Constant, *avatar.m_Input, *avatar.m_Output, *avatar.m_Memory,
                               *avatar.m_Workspace, retarget);
}

// The IK pass of one human job (when enabled) and the solved skeleton placed at the avatar root.
void HumanIKJob(void* userData, unsigned index)
{
    AnimatorJob& job = *static_cast<AnimatorJob* const*>(userData)[index];
    const AnimatorAvatarData& avatar = job.m_Animator->GetAvatarData();
    if (avatar.m_Constant == nullptr || avatar.m_Output == nullptr || avatar.m_Workspace == nullptr)
        return;
    if (avatar.m_Workspace->m_IKPass)
        vovoraz::EvaluateHumanIK(*avatar.m_Constant, *avatar.m_Input, *avatar.m_Output, *avatar.m_Memory,
                                 *avatar.m_Workspace, true);
    vovoraz::WriteHumanIKToSkeleton(*avatar.m_Constant, *avatar.m_Input, *avatar.m_Output,
                                    avatar.m_Memory->m_AvatarX, *avatar.m_Workspace);
}

// The second humanoid batch: the avatar root read on the main thread (transform reads are), then the IK
// jobs.
void RunHumanIK(dynamic_array<AnimatorJob*>& humans)
{
    for (AnimatorJob* job : humans)
        if (Transform* root = job->m_Animator->GetAvatarRoot())
            if (vovoraz::AvatarMemory* memory = job->m_Animator->GetAvatarData().m_Memory)
                memory->m_AvatarX = WorldXform(*root);
    RunBatch(&HumanIKJob, humans.data(), humans.size());
}

void Write(PlayableOutput* const* outputs, size_t count, bool force)
{
    FrameListsLease lease;
    AnimatorFrameLists& lists = lease.Get();
    dynamic_array<AnimatorJob>& jobs = lists.jobs;
    CollectAnimatorJobs(outputs, count, lists, &lists.humanIndices, false, force);
    const float graphDelta = StepDelta(outputs, count);
    // Memory is made on the main thread; the evaluations only fill the animators' kept outputs.
    dynamic_array<AnimatorJob*>& evaluated = lists.evaluated;
    evaluated.reserve(jobs.size());
    for (AnimatorJob& job : jobs)
    {
        Animator& animator = *job.m_Animator;
        const AnimatorBindingConstant& constant = animator.GetBindingConstant();
        job.m_Time.m_DeltaTime = JobDelta(animator, graphDelta);
        for (const WeightedSource& source : job.m_Sources)
            if (auto* playable = static_cast<AnimationPlayable*>(source.m_Playable.Resolve()))
                if (playable->GetSubtreeNeedsRebind() || !playable->IsMemoryAllocated())
                    PrepareAnimationSubtree(*playable, constant);
        // A single source at full weight is evaluated straight into the result: no scratch.
        const bool straight = job.m_Sources.size() == 1 && job.m_Sources[0].m_Weight == 1.0f;
        const AnimatorFrameOutputs* kept = animator.EnsureFrameOutputs(!straight);
        if (kept == nullptr)
            continue;
        job.m_Output = kept->m_Result;
        job.m_Scratch = kept->m_Scratch;
        job.m_BindingVersion = constant.m_BindingVersion;
        evaluated.push_back(&job);
    }
    RunBatch(&EvaluateJob, evaluated.data(), evaluated.size());

    // Every evaluated job writes; the IK passes run over the layers the largest controller has.
    int32_t passes = 0;
    dynamic_array<AnimatorJob*>& humans = lists.humans;
    bool callbacksRan = false;
    for (AnimatorJob* job : evaluated)
    {
        job->m_WritePending = true;
        Animator& animator = *job->m_Animator;
        vovoraz::AvatarInput* input = animator.GetAvatarData().m_Input;
        if (job->m_Human && input != nullptr)
        {
            input->m_GoalIK = job->m_Output->m_FootIK;
            input->m_HumanIK = job->m_Output->m_PlayableIK;
            humans.push_back(job);
        }
        const int32_t layers = animator.GetMaxLayerCount();
        passes = std::max(passes, layers != 0 ? layers : (input != nullptr && input->m_HumanIK ? 1 : 0));
    }
    if (!humans.empty())
    {
        RunBatch(&RetargetJob, humans.data(), humans.size());
        RunHumanIK(humans);
        for (int32_t layer = 0; layer < passes; ++layer)
        {
            for (AnimatorJob* job : humans)
            {
                // An earlier callback may have destroyed this animator.
                if (!JobAnimatorAlive(*job))
                    continue;
                Animator& animator = *job->m_Animator;
                const bool wants = LayerWantsIK(animator, layer);
                callbacksRan = callbacksRan || wants;
                if (wants && !SendAnimatorIK(*job, layer))
                    continue;
                if (animator.IsInitialized())
                    if (vovoraz::AvatarWorkspace* workspace = animator.GetAvatarData().m_Workspace)
                    {
                        workspace->m_IKOnFeet = false;
                        workspace->m_IKPass = wants;
                    }
            }
            // The callbacks may have destroyed any animator.
            MarkGoneAnimators(humans);
            humans.erase(std::remove_if(humans.begin(), humans.end(),
                                        [](const AnimatorJob* job) { return job->m_Gone; }),
                         humans.end());
            RunHumanIK(humans);
        }
    }

    if (callbacksRan)
        MarkGoneAnimators(evaluated);
    dynamic_array<AnimatorJob*>& order = lists.order;
    order.assign(evaluated.begin(), evaluated.end());
    BuildHierarchyGroups(order, lists.groups);
    WriteHierarchyGroups(lists.groups);
    {
        ForbidImmediateDestroyScope forbid;
        for (AnimatorJob* job : evaluated)
            WriteAnimatorOutput(*job);
    }
}
} // namespace

bool AnimatorBindingsAcceptRootMotion(Animator& animator, bool applyRootMotion)
{
    // Only an applied setting moves the root through the bindings; without it the root curves set the
    // root as any other channel. The bindings need a root to move and a motion output to move it by.
    if (!applyRootMotion || !animator.IsInitialized() || animator.GetAvatarRoot() == nullptr)
        return false;
    if (animator.GetAvatarData().m_Memory == nullptr || !HasMotionOutput(animator))
        return false;
    const AnimatorBindingConstant& constant = animator.GetBindingConstant();
    return constant.m_Values != nullptr && (constant.m_RootMotion || constant.m_IsHuman);
}

void UpdateAnimators(PlayableOutput* const* outputs, size_t count, bool prepare, bool write, bool force)
{
    if (prepare)
        Prepare(outputs, count, force);
    if (write)
        Write(outputs, count, force);
}

void AnimatorPrepareStage(PlayableOutput* const* outputs, size_t count)
{
    UpdateAnimators(outputs, count, true, false, false);
}

void AnimatorWriteStage(PlayableOutput* const* outputs, size_t count)
{
    UpdateAnimators(outputs, count, false, true, false);
}

void UpdateAnimatorImmediately(Animator& animator, bool prepare)
{
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    for (const AnimatorBoundOutput& entry : animator.GetBoundOutputs())
        if (PlayableOutput* output = entry.m_Output.Resolve())
            outputs.push_back(output);
    UpdateAnimators(outputs.data(), outputs.size(), prepare, true, true);
}
