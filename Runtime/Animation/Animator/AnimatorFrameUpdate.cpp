#include "Runtime/Animation/Animator/AnimatorFrameUpdate.h"

#include <algorithm>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorQueries.h"
#include "Runtime/Animation/Animator/RootMotionData.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationClipTiming.h"
#include "Runtime/Animation/Director/AnimationSetBindingConstant.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/StateMachineBehaviourSender.h"
#include "Runtime/Animation/Vovoraz/AnimationNodeOutput.h"
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/HumanoidSteps.h"
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Transform/Transform.h"

namespace
{
struct WeightedSource
{
    float m_Weight = 1.0f;
    HPlayable m_Playable = NullPlayableHandle<Playable>();
};

struct AnimatorJob
{
    Animator* m_Animator = nullptr;
    dynamic_array<WeightedSource> m_Sources{kMemTempAlloc};
    dynamic_array<AnimationClipEventRecord> m_Events{kMemTempAlloc};
    vovoraz::AnimationNodeOutput* m_Output = nullptr;
    vovoraz::AnimationNodeOutput* m_Scratch = nullptr;
    AnimationFrameTime m_Time;
    // The root-motion pass: whether some and whether every weighted source makes root motion, and the
    // avatar root where the step started.
    bool m_SomeRootMotion = false;
    bool m_EveryRootMotion = false;
    vovoraz::xform m_StartX;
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

void CollectAnimatorJobs(PlayableOutput* const* outputs, size_t count, dynamic_array<AnimatorJob>& jobs,
                         bool prepare, bool force)
{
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
        AnimatorJob* existing = nullptr;
        if (animator->GetBoundOutputs().size() >= 2)
            for (AnimatorJob& job : jobs)
                if (job.m_Animator == animator)
                    existing = &job;
        if (existing != nullptr)
        {
            existing->m_Sources.push_back(weighted);
            continue;
        }
        RefreshTransformAccess(animator->GetBindingCache());
        AnimatorJob* job = jobs.emplace_back();
        if (job == nullptr)
            continue;
        job->m_Animator = animator;
        job->m_Sources.push_back(weighted);
    }
}

float JobDelta(const Animator& animator, float graphDelta)
{
    if (animator.GetUpdateMode() == AnimatorUpdateMode::kUnscaledTime && IsPlaying())
        if (const TimeManager* time = GetTimeManagerPtr())
            return time->GetUnscaledDeltaTime();
    return graphDelta;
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

void ApplyBuiltinRootMotion(Animator& animator);

// The game object's "OnAnimatorMove" handlers, then the behaviours' move messages; a handler takes the
// root motion over. Unhandled, an animator that applies root motion moves its transform itself.
void ApplyRootMotion(Animator& animator)
{
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    animator.SetFlag(kAnimatorApplyingRootMotion, true);
    bool handled = false;
    if (GameObjectWillHandleMessage(*gameObject, kOnAnimatorMove))
    {
        MessageData data;
        GameObjectSendMessage(*gameObject, kOnAnimatorMove, data);
        handled = true;
    }
    if (animator.IsInitialized())
    {
        ForbidImmediateDestroyScope forbid;
        handled = SendStateMachineMessages(animator, uint32_t(StateMachineMessage::kStateMove)) || handled;
    }
    if (!handled && animator.IsInitialized() && animator.GetApplyRootMotion())
        ApplyBuiltinRootMotion(animator);
    animator.SetFlag(kAnimatorApplyingRootMotion, false);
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
// the outputs made and which sources make root motion.
bool PrepareRootMotion(AnimatorJob& job)
{
    Animator& animator = *job.m_Animator;
    animator.GetRootMotion() = AnimatorRootMotion{};
    const AnimatorAvatarData& avatar = animator.GetAvatarData();
    const AnimatorBindingConstant& constant = animator.GetBindingConstant();
    Transform* root = animator.GetAvatarRoot();
    if (!animator.IsInitialized() || avatar.m_Memory == nullptr || avatar.m_Input == nullptr || root == nullptr)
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
    if (!constant.Motion() || constant.m_Values == nullptr)
        return false;
    // The avatar root the step starts from (only motion reads it).
    avatar.m_Memory->m_AvatarX = WorldXform(*root);
    job.m_StartX = avatar.m_Memory->m_AvatarX;
    for (const WeightedSource& source : job.m_Sources)
        if (auto* playable = static_cast<AnimationPlayable*>(source.m_Playable.Resolve()))
            if (playable->GetSubtreeNeedsRebind() || !playable->IsMemoryAllocated())
                PrepareAnimationSubtree(*playable, constant);
    vovoraz::memory::RuntimeBaseAllocator& allocator = animator.GetEvaluationAllocator();
    job.m_Output = vovoraz::CreateAnimationNodeOutput(*constant.m_Values, true, constant.m_IsHuman,
                                                      constant.m_SkipSecondHumanPose, allocator);
    job.m_Scratch = vovoraz::CreateAnimationNodeOutput(*constant.m_Values, true, constant.m_IsHuman,
                                                       constant.m_SkipSecondHumanPose, allocator);
    return job.m_Output != nullptr && job.m_Scratch != nullptr && job.m_Output->m_MotionOutput != nullptr &&
           job.m_Scratch->m_MotionOutput != nullptr;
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
        vovoraz::RootMotionResultAccumulate(motion, *scratch.m_MotionOutput, source.m_Weight, true, false, mask);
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
            vovoraz::ComputeHumanRootMotion(*avatar.m_Constant, avatarInput, *avatar.m_Memory, *avatar.m_Workspace,
                                            rootOutput);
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

void RootMotionPass(dynamic_array<AnimatorJob>& jobs)
{
    dynamic_array<AnimatorJob*> moving(kMemTempAlloc);
    for (AnimatorJob& job : jobs)
        if (PrepareRootMotion(job))
            moving.push_back(&job);
    if (!moving.empty())
    {
        // One job an animator, over the list of those that make motion.
        struct Batch
        {
            AnimatorJob* const* jobs;
        } batch{moving.data()};
        auto run = [](void* userData, unsigned index)
        {
            AnimatorJob* job = static_cast<Batch*>(userData)->jobs[index];
            RootMotionJob(job, 0);
        };
        if (GetJobQueue() != nullptr)
        {
            JobFence fence;
            ScheduleJobForEach(fence, run, &batch, unsigned(moving.size()), nullptr);
            SyncFence(fence);
        }
        else
            for (unsigned i = 0; i < moving.size(); ++i)
                run(&batch, i);
        for (AnimatorJob* job : moving)
            StoreRootMotion(*job);
    }
    for (AnimatorJob& job : jobs)
    {
        vovoraz::DestroyAnimationNodeOutput(job.m_Output, job.m_Animator->GetEvaluationAllocator());
        vovoraz::DestroyAnimationNodeOutput(job.m_Scratch, job.m_Animator->GetEvaluationAllocator());
        job.m_Output = job.m_Scratch = nullptr;
    }
}

// The motion the animator applies itself: offered to the game object's components first ("a physics
// body that moves itself" answers that it did), else the transform takes the avatar root's world
// position and rotation. Nothing moves for a step without motion.
void ApplyBuiltinRootMotion(Animator& animator)
{
    const AnimatorAvatarData& avatar = animator.GetAvatarData();
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (!avatar.m_IsSet || avatar.m_Memory == nullptr || gameObject == nullptr || !animator.IsInitialized())
        return;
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
            return;
    }
    const Quaternionf& r = motion.m_DeltaRotation;
    const bool moved = motion.m_DeltaPosition != Vector3f::zero() || r.x != 0.0f || r.y != 0.0f || r.z != 0.0f;
    if (!moved)
        return;
    Transform* transform = animator.GetAvatarRoot();
    if (transform == nullptr)
        return;
    transform->SetPosition(data.targetPosition);
    transform->SetRotation(data.targetRotation);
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
    dynamic_array<AnimatorJob> jobs(kMemTempAlloc);
    CollectAnimatorJobs(outputs, count, jobs, true, force);
    const float graphDelta = StepDelta(outputs, count);
    for (AnimatorJob& job : jobs)
    {
        Animator& animator = *job.m_Animator;
        const float delta = JobDelta(animator, graphDelta);
        if (vovoraz::AvatarInput* input = animator.GetAvatarData().m_Input)
        {
            input->m_DeltaTime = delta;
            input->m_LinearVelocityBlending = animator.GetLinearVelocityBlending();
        }
        ReadBoundValues(animator.GetBindingCache(), AnimatorPropertyKind::kValue);
        // The last frame's readers of the pose finish before it changes.
        SyncFence(animator.GetJobFence());
        if (vovoraz::AvatarMemory* memory = animator.GetAvatarData().m_Memory)
            memory->m_SkeletonPoseOutputReady = false;
    }
    RootMotionPass(jobs);
    for (AnimatorJob& job : jobs)
        if (job.m_Animator->IsInitialized() && (job.m_Animator->GetFlags() & kAnimatorFiringEvents) == 0)
            for (const WeightedSource& source : job.m_Sources)
                if (auto* playable = static_cast<AnimationPlayable*>(source.m_Playable.Resolve()))
                    playable->CollectAnimationEvents(1.0f, job.m_Events);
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
    for (AnimatorJob& job : jobs)
    {
        Animator& animator = *job.m_Animator;
        for (AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
            playable->AfterStateMachines();
        if (animator.IsInitialized())
            ApplyRootMotion(animator);
        if (animator.IsInitialized() && !animator.IsVisible())
            if (vovoraz::AvatarMemory* memory = animator.GetAvatarData().m_Memory)
                vovoraz::UpdateAvatarMemoryFirstEval(*memory, JobDelta(animator, graphDelta));
    }
}

// One animator's pose: every weighted source into the job's output, blended by weight after the first.
void EvaluateJob(void* userData, unsigned index)
{
    AnimatorJob& job = static_cast<AnimatorJob*>(userData)[index];
    Animator& animator = *job.m_Animator;
    const AnimatorBindingConstant& constant = animator.GetBindingConstant();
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
        playable->EvaluateRootMotion(constant, input, target);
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

// The bound transforms take the evaluated positions, rotations and scales; flag 16 refuses rebinds.
void WriteAnimatorOutput(AnimatorJob& job)
{
    Animator& animator = *job.m_Animator;
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject) || !animator.IsInitialized())
        return;
    animator.SetFlag(kAnimatorWritingOutput, true);
    animator.WriteTransformChannels(*job.m_Output->m_Values, true);
    // The float curves' properties, then (still initialized) the object references and integers.
    animator.WritePropertyChannels(*job.m_Output->m_Values, animator.IsInitialized());
    WriteBoundValues(animator.GetBindingCache());
    if (vovoraz::AvatarMemory* memory = animator.GetAvatarData().m_Memory)
        vovoraz::UpdateAvatarMemoryFirstEval(*memory, job.m_Time.m_DeltaTime);
    animator.SetFlag(kAnimatorWritingOutput, false);
}

void Write(PlayableOutput* const* outputs, size_t count, bool force)
{
    dynamic_array<AnimatorJob> jobs(kMemTempAlloc);
    CollectAnimatorJobs(outputs, count, jobs, false, force);
    const float graphDelta = StepDelta(outputs, count);
    // Outputs and memory are made on the main thread; the evaluations only fill them.
    for (AnimatorJob& job : jobs)
    {
        Animator& animator = *job.m_Animator;
        const AnimatorBindingConstant& constant = animator.GetBindingConstant();
        job.m_Time.m_DeltaTime = JobDelta(animator, graphDelta);
        for (const WeightedSource& source : job.m_Sources)
            if (auto* playable = static_cast<AnimationPlayable*>(source.m_Playable.Resolve()))
                if (playable->GetSubtreeNeedsRebind() || !playable->IsMemoryAllocated())
                    PrepareAnimationSubtree(*playable, constant);
        if (constant.m_Values == nullptr)
            continue;
        job.m_Output = vovoraz::CreateAnimationNodeOutput(*constant.m_Values, false, false, false,
                                                          animator.GetEvaluationAllocator());
        job.m_Scratch = vovoraz::CreateAnimationNodeOutput(*constant.m_Values, false, false, false,
                                                           animator.GetEvaluationAllocator());
        if (job.m_Output != nullptr && constant.m_DefaultValues != nullptr)
            vovoraz::ValueArrayCopy(*constant.m_DefaultValues, *job.m_Output->m_Values);
    }
    // Jobs without outputs are dropped before the parallel pass.
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                              [](const AnimatorJob& job)
                              { return job.m_Output == nullptr || job.m_Scratch == nullptr; }),
               jobs.end());
    if (!jobs.empty())
    {
        if (GetJobQueue() != nullptr)
        {
            JobFence fence;
            ScheduleJobForEach(fence, &EvaluateJob, jobs.data(), unsigned(jobs.size()), nullptr);
            SyncFence(fence);
        }
        else
            for (unsigned i = 0; i < jobs.size(); ++i)
                EvaluateJob(jobs.data(), i);
    }
    {
        ForbidImmediateDestroyScope forbid;
        for (AnimatorJob& job : jobs)
            WriteAnimatorOutput(job);
    }
    for (AnimatorJob& job : jobs)
    {
        vovoraz::DestroyAnimationNodeOutput(job.m_Output, job.m_Animator->GetEvaluationAllocator());
        vovoraz::DestroyAnimationNodeOutput(job.m_Scratch, job.m_Animator->GetEvaluationAllocator());
    }
}
} // namespace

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
