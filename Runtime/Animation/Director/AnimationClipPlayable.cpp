/*
 * Plays one animation clip as a graph node: it turns node time into clip time, samples the curves
 * and writes transform values, root motion, a human pose and event ranges. DoAllocateMemory finds
 * the clip in the bindings and builds the working records, and a null m_ClipConstant afterwards
 * means the node evaluates as empty. In a frame EvaluateRootMotion takes the sample and leaves it
 * in m_ClipOutput and m_SampledTime; Evaluate writes the remaining values from it, and runs the
 * root pass itself if m_RootMotionDone says nobody has. Records given up for a rebind wait in
 * m_Kept, so a following clip of matching size needs no new memory.
 */
#include "Runtime/Animation/Director/AnimationClipPlayable.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimationClipQueries.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ClipHumanPose.h"
#include "Runtime/Animation/Vovoraz/ClipRootMotion.h"
#include "Runtime/Animation/Vovoraz/ClipValueArrays.h"
#include "Runtime/Animation/Vovoraz/ControllerRecords.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

using namespace vovoraz;

namespace
{
// Nodes that scripts may not rewire or reweight.
constexpr uint8_t kClipNodeLocks = kPlayableInputsLocked | kPlayableWeightsLocked;

HumanPoseMask FullMask()
{
    HumanPoseMask mask;
    HumanPoseMaskFull(mask);
    return mask;
}

// Callers dereference m_Avatar and its root-motion skeleton on the strength of this test, so the
// null check has to stay in front.
bool HasRootMotionBone(const AnimatorBindingConstant& constant)
{
    return constant.m_Avatar != nullptr && AvatarConstantHasRootMotionBone(*constant.m_Avatar);
}

// Re-roots the avatar's root-motion bone in values under root, with the chain's poses the node keeps
// (made fresh for the call).
void RebaseRootMotion(const AnimatorBindingConstant& constant, const xform& root, ValueArray& values,
                      SkeletonPose& local, SkeletonPose& global)
{
    std::fill_n(local.m_Poses.Get(), local.m_Count, xform{});
    std::fill_n(global.m_Poses.Get(), global.m_Count, xform{});
    RebaseRootMotionBone(*constant.m_Avatar, constant.m_NodeBindings, constant.m_NodeBindingCount, root, values,
                         local, global);
}
} // namespace

// Maps a normalized time to a phase u, a clip time and a loop count. With start 1, stop 3 and a
// looping time of 2.25, the floor is 2, u is 0.25, clipTime is 1.5 and loopCount is 2; with
// negative speed u becomes 0.75 and clipTime 2.5. An infinite or NaN time takes the clamped branch
// even for a looping clip.
float ClipLoopTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop,
                   float speed, float& clipTime, int32_t& loopCount)
{
    const float n = normalizedTime + cycleOffset;
    float u;
    if (loop && std::isfinite(n))
    {
        // Rounding goes down, not towards zero, so times before the start still give a phase that
        // runs forward: -0.25 has floor -1 and phase 0.75.
        const float whole = std::floor(n);
        u = n - whole;
        // Loop counts past the int range are held at its ends.
        loopCount = whole >= 2147483520.0f ? INT32_MAX : whole <= -2147483520.0f ? INT32_MIN : int32_t(whole);
        if (speed < 0.0f)
            u = 1.0f - u;
    }
    else
    {
        // Without looping the phase stops at the ends and speed does not turn it round. NaN is
        // tested first because its comparisons are all false and it would otherwise pass through
        // to clipTime.
        u = std::isnan(n) ? 0.0f : n < 0.0f ? 0.0f : n > 1.0f ? 1.0f : n;
        loopCount = 0;
    }
    clipTime = startTime + (stopTime - startTime) * u;
    return u;
}

AnimationClipPlayable::AnimationClipPlayable() : AnimationPlayable(AnimationPlayableKind::kClip)
{
    SetLocks(kClipNodeLocks);
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    // The class is named because a destructor does not dispatch to derived overrides; the call
    // frees both the records in use and those set aside.
    AnimationClipPlayable::DeallocateMemory();
}

// Frees what m_Kept holds. The two scratch blocks are handed back as raw memory with no destructor
// run, so MotionOutput and xform must not come to own anything.
void AnimationClipPlayable::ReleaseKeptRecords()
{
    ClipSampleCacheDestroy(m_Kept.memory, m_Allocator);
    ClipOutputDestroy(m_Kept.output, m_Allocator);
    ClipSampleCacheDestroy(m_Kept.previousMemory, m_Allocator);
    ClipOutputDestroy(m_Kept.previousOutput, m_Allocator);
    if (m_Kept.motionScratch != nullptr)
        m_Allocator.Deallocate(m_Kept.motionScratch);
    if (m_Kept.rootMotionScratch != nullptr)
        m_Allocator.Deallocate(m_Kept.rootMotionScratch);
    // Clearing the pointers keeps a second release, such as the one from the destructor, from
    // freeing the same records again.
    m_Kept = KeptRecords();
}

// Moves ownership out of the kept slot, which is null afterwards in either case. A record that
// fits the clip and count is reset and reused; one that does not is destroyed and replaced. The
// result can be null when creation fails, and the caller checks for that.
ClipMemory* AnimationClipPlayable::TakeClipMemory(ClipMemory*& kept, const Clip& clip, uint32_t count)
{
    ClipMemory* memory = kept;
    kept = nullptr;
    if (memory != nullptr && ClipMemoryFits(*memory, clip, count))
    {
        ResetClipMemory(*memory);
        return memory;
    }
    ClipSampleCacheDestroy(memory, m_Allocator);
    return CreateClipMemoryForCount(clip, count, m_Allocator);
}

// Same hand-over as TakeClipMemory, but the fit depends on the clip alone. The reset removes the
// values sampled from the clip that used the record before.
ClipOutput* AnimationClipPlayable::TakeClipOutput(ClipOutput*& kept, const Clip& clip)
{
    ClipOutput* output = kept;
    kept = nullptr;
    if (output != nullptr && ClipOutputFits(*output, clip))
    {
        ResetClipOutput(*output);
        return output;
    }
    ClipOutputDestroy(output, m_Allocator);
    return ClipOutputCreate(clip, m_Allocator);
}

ScriptingClassPtr AnimationClipPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationClipPlayable;
}

void AnimationClipPlayable::SetTime(double time)
{
    // Read before the base class overwrites the time, so root motion and events span the step from
    // the old time to the new one.
    m_PreviousTime = static_cast<float>(GetTime());
    AnimationPlayable::SetTime(time);
}

void AnimationClipPlayable::AdvanceTime(double delta)
{
    // When the time has been set explicitly, SetTime has already stored where the step began.
    // Storing the present time here would lose that start and shrink the step to the jump's far
    // end.
    if ((GetFlags() & kPlayableTimeSet) == 0)
        m_PreviousTime = static_cast<float>(GetTime());
    AnimationPlayable::AdvanceTime(delta);
}

// Stores the pointer and asks for new bindings; sampling works from m_ClipConstant, which
// DoAllocateMemory looks up. Setting the clip the node already has costs no rebind.
void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    MarkBindingsDirty(*this);
}

void AnimationClipPlayable::SetStateTime(float normalizedTime, bool parameterDriven)
{
    if (!parameterDriven)
    {
        // A negative previous time marks the node as running on its own clock;
        // CollectAnimationEvents tests for a value of at least zero before it uses the state
        // times.
        m_StatePreviousNormalizedTime = -1.0f;
        return;
    }
    if (m_StatePreviousNormalizedTime != normalizedTime)
    {
        m_StatePreviousNormalizedTime = m_StateNormalizedTime;
        m_StateNormalizedTime = normalizedTime;
    }
}

// Prefers the bound constant and falls back on the clip's own data, so a length can be asked for
// before binding. The result may be zero, and the callers here guard their divisions against it.
float AnimationClipPlayable::ClipLength() const
{
    const ClipMuscleConstant* constant = m_ClipConstant;
    if (constant == nullptr && AnimationClipHasMuscleClip(m_Clip))
        constant = m_Clip->GetMuscleClip();
    return AnimationClipGetLength(constant);
}

size_t AnimationClipPlayable::ValueArrayBytes(const ValueArray& values)
{
    // Positions and scales share the float3 type and are counted together; the cast widens the
    // first count before the addition.
    return sizeof(ValueArray) + sizeof(float3) * (size_t(values.m_PositionCount) + values.m_ScaleCount) +
           sizeof(float4) * values.m_QuaternionCount + sizeof(float) * values.m_FloatCount +
           sizeof(int32_t) * values.m_IntCount + sizeof(bool) * values.m_BoolCount;
}

// Sums records the node is using now. Those waiting in m_Kept are not part of the figure.
size_t AnimationClipPlayable::GetEvaluationRecordBytes() const
{
    size_t bytes = 0;
    if (m_ClipOutput != nullptr)
        bytes += sizeof(ClipOutput) + sizeof(float) * m_ClipOutput->m_Count;
    if (m_MotionScratch != nullptr)
        bytes += sizeof(MotionOutput);
    if (m_PreviousClipOutput != nullptr)
        bytes += sizeof(ClipOutput) + sizeof(float) * m_PreviousClipOutput->m_Count;
    if (m_PreviousClipMemory != nullptr)
        bytes += sizeof(ClipMemory) + sizeof(ClipMemoryKey) * m_PreviousClipMemory->m_StreamedCount;
    for (const ValueArray* values : {m_DeltaStart, m_DeltaStop, m_DeltaReference})
        if (values != nullptr)
            bytes += ValueArrayBytes(*values);
    for (const SkeletonPose* pose : {m_RebaseLocal, m_RebaseGlobal})
        if (pose != nullptr)
            bytes += sizeof(SkeletonPose) + sizeof(xform) * pose->m_Count;
    return bytes;
}

namespace
{
// Values as CreateValueArray makes them: positions 0, rotations the identity, scales 1, the rest 0.
void ResetValueArray(ValueArray& values)
{
    std::fill_n(values.m_PositionValues.Get(), values.m_PositionCount, float3{});
    std::fill_n(values.m_QuaternionValues.Get(), values.m_QuaternionCount, float4{0.0f, 0.0f, 0.0f, 1.0f});
    std::fill_n(values.m_ScaleValues.Get(), values.m_ScaleCount, float3{1.0f, 1.0f, 1.0f, 0.0f});
    std::fill_n(values.m_FloatValues.Get(), values.m_FloatCount, 0.0f);
    std::fill_n(values.m_IntValues.Get(), values.m_IntCount, 0);
    std::fill_n(values.m_BoolValues.Get(), values.m_BoolCount, false);
}
} // namespace

// Creates just the arrays that are missing, so a call after a partial failure tries again for the
// rest. The arrays take their sizes from the value list of the first call and live until
// SetRecordsAside, so they must not outlast the binding they were made for.
bool AnimationClipPlayable::EnsureDeltaValues(const ValueArrayConstant& values)
{
    if (m_DeltaStart == nullptr)
        m_DeltaStart = CreateValueArray(values, m_Allocator);
    if (m_DeltaStop == nullptr)
        m_DeltaStop = CreateValueArray(values, m_Allocator);
    if (m_DeltaReference == nullptr)
        m_DeltaReference = CreateValueArray(values, m_Allocator);
    return m_DeltaStart != nullptr && m_DeltaStop != nullptr && m_DeltaReference != nullptr;
}

// Fills the clip's start, stop and reference values for the masked entries. Both callers have
// checked m_ClipConstant by then. On false nothing has been gathered, and they leave the sampled
// values without a loop or additive correction.
bool AnimationClipPlayable::GatherDeltaValues(const AnimatorBindingConstant& constant, const ValueArrayMask& mask)
{
    if (constant.m_Values == nullptr || !EnsureDeltaValues(*constant.m_Values))
        return false;
    // Each gathering starts from fresh values, as a new array would: entries outside the mask or without
    // a curve keep no value from an earlier frame.
    ResetValueArray(*m_DeltaStart);
    ResetValueArray(*m_DeltaStop);
    ResetValueArray(*m_DeltaReference);
    ClipStartStopValues(*m_ClipConstant, *m_ClipBinding, mask, *m_DeltaStart, *m_DeltaStop, *m_DeltaReference);
    return true;
}

void AnimationClipPlayable::DoAllocateMemory(const AnimatorBindingConstant& constant)
{
    // Cleared ahead of the early return, so the next Evaluate takes a new sample even when the
    // memory is already in place.
    m_RootMotionDone = false;
    if (m_MemoryAllocated || m_Clip == nullptr)
        return;
    const AnimatorClipEntry* entry = nullptr;
    for (uint32_t i = 0; i < constant.m_ClipCount && constant.m_Clips != nullptr; ++i)
    {
        // Takes the first entry that has both this clip and a constant. If there is none,
        // m_ClipConstant stays null and the node evaluates as empty.
        if (constant.m_Clips[i].m_Clip == m_Clip && constant.m_Clips[i].m_Constant != nullptr)
        {
            entry = &constant.m_Clips[i];
            break;
        }
    }
    const Clip* clip = entry != nullptr ? entry->m_Constant->m_Clip.Get() : nullptr;
    if (clip != nullptr)
    {
        m_ClipConstant = entry->m_Constant;
        const ClipRootCurves curves = ClipConstantHasRootCurves(*m_ClipConstant);
        m_HasMuscleCurves |= curves.m_Muscles;
        // Root motion comes from the root curves or from motion curves made of the root transform.
        m_HasRootCurves |= curves.m_Position || curves.m_Rotation || ClipHasMotionCurves(*m_ClipConstant);
        // A zero here makes the first collection with a positive weight count as entering the
        // clip.
        m_PreviousEventWeight = 0.0f;
        m_ClipBinding = &entry->m_Bindings;
        const uint32_t count =
            constant.m_BindingsRootMotion ? entry->m_CurveCount : ClipCurveCount(*m_ClipConstant);
        m_ClipMemory = TakeClipMemory(m_Kept.memory, *clip, count);
        m_ClipOutput = TakeClipOutput(m_Kept.output, *clip);
        bool ok = m_ClipMemory != nullptr && m_ClipOutput != nullptr;
        // Root motion is worked out from two samples, the previous time and the current one, so
        // the second set of records is needed just when the binding has motion.
        if (ok && constant.Motion())
        {
            void* block = m_Kept.motionScratch != nullptr ? m_Kept.motionScratch
                                                          : m_Allocator.Allocate(sizeof(MotionOutput), 16);
            // The slot is emptied once the block is taken, as a block with two owners would be
            // freed twice. Reuse needs no size check because the block holds one MotionOutput
            // whatever the clip, and placement new gives it fresh contents.
            m_Kept.motionScratch = nullptr;
            m_MotionScratch = block != nullptr ? new (block) MotionOutput() : nullptr;
            m_PreviousClipOutput = TakeClipOutput(m_Kept.previousOutput, *clip);
            // The previous sample's memory has the counts of the current one's.
            if (m_Kept.previousMemory != nullptr &&
                (m_Kept.previousMemory->m_StreamedCount != m_ClipMemory->m_StreamedCount ||
                 m_Kept.previousMemory->m_ConstantCount != m_ClipMemory->m_ConstantCount ||
                 (m_ClipMemory->m_StreamedCount != 0 && m_Kept.previousMemory->m_Keys == nullptr)))
            {
                ClipSampleCacheDestroy(m_Kept.previousMemory, m_Allocator);
                m_Kept.previousMemory = nullptr;
            }
            // Reuse the kept memory after a reset, or copy the current memory to get the same
            // counts. The copy is why m_ClipMemory has to be made first.
            if (m_Kept.previousMemory != nullptr)
            {
                m_PreviousClipMemory = m_Kept.previousMemory;
                m_Kept.previousMemory = nullptr;
                ResetClipMemory(*m_PreviousClipMemory);
            }
            else
                m_PreviousClipMemory = CopyClipMemory(*m_ClipMemory, m_Allocator);
            ok = m_MotionScratch != nullptr && m_PreviousClipOutput != nullptr && m_PreviousClipMemory != nullptr;
        }
        // A loop-pose clip reads its start and stop values every frame; an additive one comes to need
        // them on its first additive evaluation.
        if (ok && m_ClipConstant->m_LoopTime && m_ClipConstant->m_LoopBlend && constant.m_Values != nullptr)
            ok = EnsureDeltaValues(*constant.m_Values);
        if (ok && constant.m_RootMotion)
        {
            // Three transforms, read in Evaluate as the motion transform at the current, start and
            // stop time. The size is the same for any clip, so a kept block fits as it is.
            void* block = m_Kept.rootMotionScratch != nullptr
                              ? m_Kept.rootMotionScratch
                              : m_Allocator.Allocate(3 * sizeof(xform), alignof(xform));
            m_Kept.rootMotionScratch = nullptr;
            m_RootMotionScratch = block != nullptr ? new (block) xform[3]() : nullptr;
            ok = m_RootMotionScratch != nullptr;
            // A generic rig's root-motion bone is re-rooted every frame through two poses of its chain.
            if (ok && HasRootMotionBone(constant))
            {
                const Skeleton& chain = *constant.m_Avatar->m_RootMotionSkeleton;
                m_RebaseLocal = CreateSkeletonPose(chain, m_Allocator);
                m_RebaseGlobal = CreateSkeletonPose(chain, m_Allocator);
                ok = m_RebaseLocal != nullptr && m_RebaseGlobal != nullptr;
            }
        }
        // A half-built set is given back whole. That also nulls m_ClipConstant, which sends later
        // evaluation down the empty path instead of into missing records.
        if (!ok)
        {
            ErrorStringMsg("Animation: no memory to evaluate a clip; it evaluates as empty");
            AnimationClipPlayable::DeallocateMemory();
        }
    }
    AnimationPlayable::DoAllocateMemory(constant);
}

// Full release: setting aside first brings the records in use and the older kept ones into one
// place, which is then emptied.
void AnimationClipPlayable::DeallocateMemory()
{
    SetRecordsAside();
    ReleaseKeptRecords();
}

// Leaves the records in m_Kept, where the next DoAllocateMemory can take them if they fit.
void AnimationClipPlayable::DeallocateMemoryForRebind()
{
    SetRecordsAside();
}

void AnimationClipPlayable::SetRecordsAside()
{
    // Set aside what a later clip of the same counts can take again; what was set aside before and is
    // replaced here is freed.
    const auto keep = [this](auto*& kept, auto* record, auto destroy)
    {
        // With no record in use, the one kept earlier stays available instead of being replaced by
        // null.
        if (record == nullptr)
            return;
        destroy(kept, m_Allocator);
        kept = record;
    };
    keep(m_Kept.memory, m_ClipMemory, ClipSampleCacheDestroy);
    keep(m_Kept.output, m_ClipOutput, ClipOutputDestroy);
    keep(m_Kept.previousMemory, m_PreviousClipMemory, ClipSampleCacheDestroy);
    keep(m_Kept.previousOutput, m_PreviousClipOutput, ClipOutputDestroy);
    const auto freeBlock = [](void* block, vovoraz::memory::RuntimeBaseAllocator& allocator)
    {
        if (block != nullptr)
            allocator.Deallocate(block);
    };
    keep(m_Kept.motionScratch, static_cast<void*>(m_MotionScratch), freeBlock);
    keep(m_Kept.rootMotionScratch, static_cast<void*>(m_RootMotionScratch), freeBlock);
    // The poses and delta arrays are sized by the avatar's chain and the binding's values, not by
    // the clip, so they are freed here and made anew after a rebind.
    DestroySkeletonPose(m_RebaseLocal, m_Allocator);
    DestroySkeletonPose(m_RebaseGlobal, m_Allocator);
    m_RebaseLocal = nullptr;
    m_RebaseGlobal = nullptr;
    for (ValueArray** values : {&m_DeltaStart, &m_DeltaStop, &m_DeltaReference})
    {
        if (*values != nullptr)
            DestroyValueArray(*values, m_Allocator);
        *values = nullptr;
    }
    // Ownership has moved to m_Kept, so the working pointers must be dropped before anything can
    // free or write through them.
    m_PreviousClipMemory = nullptr;
    m_PreviousClipOutput = nullptr;
    m_ClipMemory = nullptr;
    m_ClipOutput = nullptr;
    m_MotionScratch = nullptr;
    m_RootMotionScratch = nullptr;
    m_ClipConstant = nullptr;
    m_ClipBinding = nullptr;
    AnimationPlayable::DeallocateMemory();
}

// Samples the clip into out and returns the phase, not the clip time. The clip's own cycle offset
// and the node's add up: 0.25 and 0.5 start a looping clip at phase 0.75. Needs a bound
// m_ClipConstant.
float AnimationClipPlayable::Sample(float normalizedTime, bool, ClipMemory& memory, ClipOutput& out)
{
    float clipTime = 0.0f;
    int32_t loops = 0;
    const float u = ClipLoopTime(normalizedTime, m_ClipConstant->m_StartTime, m_ClipConstant->m_StopTime,
                                 m_ClipConstant->m_CycleOffset + m_CycleOffset, m_ClipConstant->m_LoopTime,
                                 m_ClipSpeed, clipTime, loops);
    ClipSample(*m_ClipConstant->m_Clip.Get(), memory, clipTime, out.m_Values);
    return u;
}

// Picks the values for entries the clip has no curve for. The write-defaults source wins when this
// node neither writes defaults nor is additive, then the caller's override, then the binding's
// defaults. The result may be null, and callers then use the output's own values.
const ValueArray* AnimationClipPlayable::DefaultsFor(const AnimatorBindingConstant& constant,
                                                     const AnimationPlayableEvaluationInput& input) const
{
    if (input.m_WriteDefaultsSource != nullptr && !input.m_Additive && !m_WriteDefaultValues)
        return input.m_WriteDefaultsSource;
    if (input.m_DefaultValuesOverride != nullptr)
        return input.m_DefaultValuesOverride;
    return constant.m_DefaultValues;
}

// Root pass of a node with no bound clip: motion is cleared, and the root entries are masked in
// and copied from the write-defaults source when the node does not write defaults. When it does,
// the mask stays false and no values are copied.
void AnimationClipPlayable::WriteMissingClipRoot(const AnimatorBindingConstant& constant,
                                                 const AnimationPlayableEvaluationInput& input,
                                                 AnimationNodeOutput& output)
{
    ClearAnimationNodeMotion(output);
    if (!constant.m_HasRootMotionCurves && !input.m_WriteValues)
        return;
    ValueArrayMaskFill(*output.m_Mask, false);
    ValueArrayMaskSetAt(*output.m_Mask, constant.m_RootPositionIndex, constant.m_RootRotationIndex,
                        constant.m_RootScaleIndex, !m_WriteDefaultValues);
    if (m_WriteDefaultValues || input.m_WriteDefaultsSource == nullptr)
        return;
    ValueArrayCopyAt(*input.m_WriteDefaultsSource, *output.m_Values, constant.m_RootPositionIndex,
                     constant.m_RootRotationIndex, constant.m_RootScaleIndex);
    if (input.m_WriteValues)
    {
        if (input.m_ValuesMask != nullptr)
            ValueArrayMaskCopyFloats(*input.m_ValuesMask, *output.m_Mask);
        ValueArrayCopyFloatsMasked(*input.m_WriteDefaultsSource, *output.m_Values, *output.m_Mask);
    }
}

// Takes the frame's sample and writes the root entries, the floats if asked for, and the motion.
// Evaluate relies on m_ClipOutput and m_SampledTime as left here, so this has to run first.
void AnimationClipPlayable::EvaluateRootMotion(const AnimatorBindingConstant& constant,
                                               const AnimationPlayableEvaluationInput& input,
                                               AnimationNodeOutput& output)
{
    output.m_MotionPresent = output.m_MotionPresent || m_HasRootCurves;
    // Set before the early return too, or Evaluate would run the root pass a second time for a
    // node without a clip.
    m_RootMotionDone = true;
    if (m_ClipConstant == nullptr || m_ClipMemory == nullptr || m_ClipOutput == nullptr ||
        output.m_Values == nullptr || output.m_Mask == nullptr)
    {
        if (output.m_Values != nullptr && output.m_Mask != nullptr)
            WriteMissingClipRoot(constant, input, output);
        return;
    }
    const float length = ClipLength();
    // Times are in clip lengths from here on: 3 seconds into a 2 second clip is 1.5. A clip of
    // zero length stays at 0 and is not divided by.
    const float normalized = length != 0.0f ? static_cast<float>(GetTime()) / length : 0.0f;
    const float previous = length != 0.0f ? m_PreviousTime / length : 0.0f;
    const bool backwards = input.m_Time != nullptr && input.m_Time->m_Backwards;
    const bool motion = constant.Motion() && output.m_MotionOutput != nullptr;

    // The previous sample goes through a memory of its own, fresh each frame, so the current one reads on
    // from the cache.
    ClipOutput* previousOutput = nullptr;
    if (motion && m_PreviousClipOutput != nullptr && m_PreviousClipMemory != nullptr)
    {
        previousOutput = m_PreviousClipOutput;
        ResetClipMemory(*m_PreviousClipMemory);
        Sample(previous, backwards, *m_PreviousClipMemory, *previousOutput);
    }
    m_SampledTime = Sample(normalized, backwards, *m_ClipMemory, *m_ClipOutput);

    const ValueArray* defaults = DefaultsFor(constant, input);
    // With no defaults at hand, the output's present values stand in for entries without a curve.
    const ValueArray& defaultValues = defaults != nullptr ? *defaults : *output.m_Values;
    const bool writesRoot = constant.m_HasRootMotionCurves || input.m_WriteValues;
    if (writesRoot)
    {
        // Start from an empty mask so that it ends up naming just what this pass writes; the delta
        // step below gathers by the same mask.
        ValueArrayMaskFill(*output.m_Mask, false);
        ValueArrayFromClipOutputAt(constant.m_RootPositionIndex, constant.m_RootRotationIndex,
                                   constant.m_RootScaleIndex, defaultValues, m_ClipOutput->m_Values,
                                   *m_ClipBinding, *output.m_Values, *output.m_Mask, !m_WriteDefaultValues);
        // The floats are written before the motion because the gravity weight below may be read
        // from one of them.
        if (input.m_WriteValues)
            ValueArrayFloatsFromClipOutput(defaultValues, m_ClipOutput->m_Values, *m_ClipBinding,
                                           *output.m_Values, *output.m_Mask, !m_WriteDefaultValues,
                                           input.m_ValuesMask);
    }

    if (motion && previousOutput != nullptr)
    {
        ClipRootMotionInput rootInput;
        rootInput.m_Time = normalized;
        rootInput.m_PreviousTime = previous;
        rootInput.m_Speed = m_ClipSpeed;
        rootInput.m_Mirror = m_Mirror;
        rootInput.m_CycleOffset = m_CycleOffset;
        rootInput.m_RemoveStartOffset = m_RemoveStartOffset;
        MotionOutput& result = *output.m_MotionOutput;
        EvaluateClipRootMotion(*m_ClipConstant, rootInput, previousOutput->m_Values, m_ClipOutput->m_Values,
                               result, constant.m_IsHuman, m_RootMotionScratch);
        // Unless the caller asks for velocities per second, they are turned into the movement of
        // this step: 3 per second over 0.5 seconds becomes 1.5.
        if (input.m_Time == nullptr || !input.m_Time->m_VelocityPerSecond)
        {
            const float dt = result.m_DeltaTime;
            result.m_Velocity =
                float3{result.m_Velocity.x * dt, result.m_Velocity.y * dt, result.m_Velocity.z * dt};
            result.m_AngularVelocity =
                float3{result.m_AngularVelocity.x * dt, result.m_AngularVelocity.y * dt,
                       result.m_AngularVelocity.z * dt};
        }
        const int32_t gravity = constant.m_GravityWeightIndex;
        // A gravity curve counts when its index lies inside both arrays and its mask entry was set
        // above. Otherwise a human rig or one with a root-motion bone takes 1 or 0 from
        // m_LoopBlendPositionY, and any other rig takes 1.
        if (input.m_WriteValues && gravity >= 0 && uint32_t(gravity) < output.m_Values->m_FloatCount &&
            uint32_t(gravity) < output.m_Mask->m_FloatCount && output.m_Mask->m_FloatValues[gravity])
            result.m_GravityWeight = output.m_Values->m_FloatValues[gravity];
        else if (constant.m_IsHuman || HasRootMotionBone(constant))
            result.m_GravityWeight = m_ClipConstant->m_LoopBlendPositionY ? 1.0f : 0.0f;
        else
            result.m_GravityWeight = 1.0f;
        if (input.m_Additive)
            RootMotionResultClearFrame(result);
    }

    const bool loopPose = m_ClipConstant->m_LoopTime && m_ClipConstant->m_LoopBlend;
    // Additive comes before loop pose: a clip that is both has its reference subtracted and gets
    // no loop correction.
    if (writesRoot && (input.m_Additive || loopPose) && constant.m_Values != nullptr)
    {
        if (GatherDeltaValues(constant, *output.m_Mask))
        {
            const int32_t p = constant.m_RootPositionIndex, q = constant.m_RootRotationIndex,
                          s = constant.m_RootScaleIndex;
            if (input.m_Additive)
                ValueArraySubtractReferenceAt(*m_DeltaReference, *output.m_Mask, *output.m_Values, p, q, s);
            else
                ValueArrayAddDeltaAt(*m_DeltaStart, *m_DeltaStop, *output.m_Mask, *output.m_Values,
                                     m_SampledTime, p, q, s);
            if (input.m_WriteValues && input.m_Additive)
                ValueArraySubtractReferenceFloats(*m_DeltaReference, *output.m_Mask, *output.m_Values);
            else if (input.m_WriteValues)
                ValueArrayAddDeltaFloats(*m_DeltaStart, *m_DeltaStop, *output.m_Mask, *output.m_Values,
                                         m_SampledTime);
        }
    }
    // Evaluate is given an output of its own and may not receive this motion record, so a copy is
    // kept in the node.
    if (motion && m_MotionScratch != nullptr)
        RootMotionResultCopy(*m_MotionScratch, *output.m_MotionOutput, true, constant.m_IsHuman, FullMask());
}

void AnimationClipPlayable::Evaluate(const AnimatorBindingConstant& constant,
                                     const AnimationPlayableEvaluationInput& input,
                                     AnimationNodeOutput& output)
{
    // A caller may run the root pass ahead of Evaluate; if it has, the sample is reused and the
    // clip is not sampled twice in the frame.
    if (!m_RootMotionDone)
        EvaluateRootMotion(constant, input, output);
    // Cleared before the return below, so that even a call without values lets the next frame
    // sample again.
    m_RootMotionDone = false;
    if (output.m_Values == nullptr || output.m_Mask == nullptr)
        return;
    const bool humanoid = output.m_HumanPose != nullptr;
    if (m_ClipConstant == nullptr || m_ClipOutput == nullptr)
    {
        if (m_WriteDefaultValues)
            ValueArrayMaskFill(*output.m_Mask, false);
        else
        {
            ValueArrayMaskFill(*output.m_Mask, true);
            // The root entries are left out of the copy that follows, so it does not touch the
            // values the root pass dealt with.
            ValueArrayMaskSetAt(*output.m_Mask, constant.m_RootPositionIndex, constant.m_RootRotationIndex,
                                constant.m_RootScaleIndex, false);
            if (input.m_ValuesMask != nullptr)
                ValueArrayMaskCopyFloats(*input.m_ValuesMask, *output.m_Mask);
            if (input.m_WriteDefaultsSource != nullptr)
                ValueArrayCopyMasked(*input.m_WriteDefaultsSource, *output.m_Values, *output.m_Mask);
        }
        if (humanoid)
        {
            ClearAnimationNodeMotion(output);
            ClearAnimationNodeHuman(output);
        }
        return;
    }
    // The motion saved by the root pass comes back in two steps: here with the human part switched
    // off, and for a humanoid output the human part further down.
    if (constant.m_RootMotion && m_MotionScratch != nullptr && output.m_MotionOutput != nullptr)
        RootMotionResultCopy(*output.m_MotionOutput, *m_MotionScratch, true, false, FullMask());
    const ValueArray* defaults = DefaultsFor(constant, input);
    ValueArrayFromClipOutput(defaults != nullptr ? *defaults : *output.m_Values, m_ClipOutput->m_Values,
                             *m_ClipBinding, sizeof(int32_t), *output.m_Values, *output.m_Mask,
                             !m_WriteDefaultValues, input.m_ValuesMask);
    // A generic rig's root-motion bone moves with the root motion: it is re-rooted under the clip's
    // motion transform, and the loop pose's start and stop values under theirs.
    const bool rebase = !input.m_Additive && constant.m_RootMotion && m_RootMotionScratch != nullptr &&
                        m_RebaseLocal != nullptr && m_RebaseGlobal != nullptr && HasRootMotionBone(constant);
    // The output values and both delta arrays have to be re-rooted alike, since the loop
    // correction combines them. The reference array needs none of this: it serves additive
    // evaluation, where rebase is false.
    if (rebase)
        RebaseRootMotion(constant, m_RootMotionScratch[kReferenceCurrent], *output.m_Values, *m_RebaseLocal,
                         *m_RebaseGlobal);
    const bool loopPose = m_ClipConstant->m_LoopTime && m_ClipConstant->m_LoopBlend;
    if ((input.m_Additive || loopPose) && constant.m_Values != nullptr)
    {
        // Gathered afresh although the root pass may have done so already, because the mask now
        // covers the full set of values and not just the root and floats.
        if (GatherDeltaValues(constant, *output.m_Mask))
        {
            if (rebase)
            {
                RebaseRootMotion(constant, m_RootMotionScratch[kReferenceStart], *m_DeltaStart, *m_RebaseLocal,
                                 *m_RebaseGlobal);
                RebaseRootMotion(constant, m_RootMotionScratch[kReferenceStop], *m_DeltaStop, *m_RebaseLocal,
                                 *m_RebaseGlobal);
            }
            if (input.m_Additive)
                ValueArraySubtractReference(*m_DeltaReference, *output.m_Mask, *output.m_Values);
            else
                ValueArrayAddDelta(*m_DeltaStart, *m_DeltaStop, *output.m_Mask, *output.m_Values,
                                   m_SampledTime);
        }
    }
    if (humanoid)
    {
        // These flags are merged with what the output already holds, so a node without the setting
        // does not switch off another's.
        output.m_FootIK = output.m_FootIK || m_ApplyFootIK;
        output.m_PlayableIK = output.m_PlayableIK || m_ApplyPlayableIK;
        output.m_HumanPresent = output.m_HumanPresent || m_HasMuscleCurves;
        if (m_MotionScratch != nullptr && output.m_MotionOutput != nullptr)
            RootMotionResultCopy(*output.m_MotionOutput, *m_MotionScratch, false, true, FullMask());
        const float length = ClipLength();
        ClipRootMotionInput rootInput;
        rootInput.m_Time = length != 0.0f ? static_cast<float>(GetTime()) / length : 0.0f;
        rootInput.m_PreviousTime = length != 0.0f ? m_PreviousTime / length : 0.0f;
        rootInput.m_Speed = m_ClipSpeed;
        rootInput.m_Mirror = m_Mirror;
        rootInput.m_CycleOffset = m_CycleOffset;
        // Without saved motion the pose is built against a default MotionOutput.
        const MotionOutput root = m_MotionScratch != nullptr ? *m_MotionScratch : MotionOutput();
        ClipEvaluateHumanPose(*m_ClipConstant, rootInput, m_ClipOutput->m_Values, root, *output.m_HumanPose);
        // Done after the pose is evaluated, so the goal transforms leave here as the default
        // whatever the clip put in them.
        for (HumanGoal& goal : output.m_HumanPose->m_GoalArray)
            goal.m_X = xform();
        if (output.m_SecondHumanPose != nullptr)
            HumanPoseCopy(*output.m_SecondHumanPose, *output.m_HumanPose, false);
    }
}

void AnimationClipPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectClips(clips);
}

void AnimationClipPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    // The node lists itself even when it has no clip, unlike CollectClips, which skips a null
    // clip.
    playables.push_back(this);
    AnimationPlayable::CollectClipPlayables(playables);
}

// Cuts the last event range of a looping state at the end of its transition. With start 0, stop 2,
// a transition begun at 0.75 and a relative duration of 0.25, the exit is 1.5 + 0.5 = 2, so a
// range reaching 2.3 ends at 2. The caller has checked that m_StateMachineMemory and
// m_ClipConstant are set.
void AnimationClipPlayable::ClampLeavingRecord(AnimationClipEventRecord& range) const
{
    const StateMachineMemory& memory = *m_StateMachineMemory;
    const float start = m_ClipConstant->m_StartTime, stop = m_ClipConstant->m_StopTime;
    const float clipLength = stop - start;
    float exit = 0.0f;
    int32_t loops = 0;
    const float cycle =
        ClipLoopTime(memory.m_TransitionStartTime, start, stop, m_ClipConstant->m_CycleOffset + m_CycleOffset,
                     true, m_ClipSpeed, exit, loops);
    // A transition begun exactly on a loop boundary counts from the end of the finished cycle: at
    // 1.0 the phase is 0 and the loop count 1, so one clip length is added.
    if (cycle == 0.0f && loops > 0)
        exit += clipLength;
    // A fixed transition gives its duration in clip time already; otherwise it is a fraction of
    // the clip's length.
    exit += memory.m_FixedTransition ? memory.m_TransitionDuration : memory.m_TransitionDuration * clipLength;
    // Rounding in the sum could miss the stop time by a hair, and the whole-cycle test below
    // compares exactly.
    if (std::fabs(exit - stop) <= 1e-6f)
        exit = stop;
    if (exit > range.m_Time)
        return;
    range.m_Time = exit;
    const float whole = clipLength != 0.0f ? exit / clipLength : 0.0f;
    if (clipLength != 0.0f && whole == std::floor(whole))
        range.m_Fire = false;
    // Keeps the start of the range from lying beyond the end that was just moved back.
    if (range.m_PreviousTime > range.m_Time)
        range.m_PreviousTime = range.m_Time;
}

// Adds one range of clip time for this step, to be matched against the clip's events. The frame in
// which the weight drops to zero still adds a last range, with weight 0, so events reached just
// before leaving are not lost.
void AnimationClipPlayable::CollectAnimationEvents(float weight,
                                                   dynamic_array<AnimationClipEventRecord>& ranges)
{
    if (m_Clip != nullptr && m_ClipConstant != nullptr && AnimationClipHasEvents(*m_Clip))
    {
        const bool entered = weight > 0.0f && m_PreviousEventWeight == 0.0f;
        const bool left = weight == 0.0f && m_PreviousEventWeight > 0.0f;
        m_PreviousEventWeight = weight;
        if (weight > 0.0f || entered || left)
        {
            float length = ClipLength();
            // Avoids dividing by zero; node times are then used as normalized times unchanged.
            if (length == 0.0f)
                length = 1.0f;
            const bool stateDriven = m_StatePreviousNormalizedTime >= 0.0f;
            const float previous = (stateDriven ? m_StatePreviousNormalizedTime : m_PreviousTime / length);
            const float current =
                (stateDriven ? m_StateNormalizedTime : static_cast<float>(GetTime()) / length);
            const float offset = m_ClipConstant->m_CycleOffset + m_CycleOffset;
            float previousTime = 0.0f, currentTime = 0.0f;
            int32_t previousLoops = 0, currentLoops = 0;
            ClipLoopTime(previous, m_ClipConstant->m_StartTime, m_ClipConstant->m_StopTime, offset,
                         m_ClipConstant->m_LoopTime, m_ClipSpeed, previousTime, previousLoops);
            ClipLoopTime(current, m_ClipConstant->m_StartTime, m_ClipConstant->m_StopTime, offset,
                         m_ClipConstant->m_LoopTime, m_ClipSpeed, currentTime, currentLoops);
            const float clipLength = m_ClipConstant->m_StopTime - m_ClipConstant->m_StartTime;
            // Carries the end of the range past the loop so it does not jump back. With start 0
            // and stop 2, going from 0.9 to 1.1 gives 1.8 and 0.2 with one more loop, so the end
            // becomes 2.2. The difference is taken in 64 bits because loop counts can sit at the
            // ends of the int range.
            if (currentLoops > previousLoops && m_ClipSpeed > 0.0f)
                currentTime += float(int64_t(currentLoops) - previousLoops) * clipLength;
            else if (currentLoops < previousLoops && m_ClipSpeed < 0.0f)
                currentTime -= float(int64_t(previousLoops) - currentLoops) * clipLength;
            // An event exactly at the first sampled time fires.
            constexpr float kEnterEpsilon = 1e-6f;
            if (entered)
                previousTime += m_ClipSpeed < 0.0f ? kEnterEpsilon : -kEnterEpsilon;
            AnimationClipEventRecord range;
            range.m_Clip = m_Clip;
            range.m_StateInfo = m_StateInfo;
            range.m_Weight = weight;
            // The state's multiplier applies just when a state machine drives the node.
            range.m_Speed =
                m_StateMachineMemory != nullptr ? m_ClipSpeed * m_StateSpeedMultiplier : m_ClipSpeed;
            range.m_PreviousTime = previousTime;
            range.m_Time = currentTime;
            if (left && m_ClipConstant->m_LoopTime && m_StateMachineMemory != nullptr)
                ClampLeavingRecord(range);
            ranges.push_back(range);
        }
    }
    // Runs whether or not this node has events, so collection goes on through the base class.
    AnimationPlayable::CollectAnimationEvents(weight, ranges);
}

// Returns null when the graph makes no node. The new node has no sampling records yet: SetClip
// marks the bindings dirty, and DoAllocateMemory builds the records when the node is bound.
AnimationClipPlayable* CreateAnimationClipPlayable(PlayableGraph& graph, AnimationClip* clip)
{
    AnimationClipPlayable* node = graph.CreatePlayableOf<AnimationClipPlayable>();
    if (node == nullptr)
        return nullptr;
    node->SetClip(clip);
    SetAnimatedProperties(*node, clip);
    return node;
}
