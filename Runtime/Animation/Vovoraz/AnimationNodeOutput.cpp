/*
 * Builds, copies, clears and frees the output record of a node, with every block taken from the
 * allocator the caller passes. The record comes first and its parts are hung on it one after
 * another, so a refusal halfway is undone by the ordinary destroy function. The copy functions
 * touch a part only when both records have it, which lets outputs of different make-up be
 * combined, while the present flags are copied or cleared whether or not the part exists.
 */
#include "Runtime/Animation/Vovoraz/AnimationNodeOutput.h"

#include <new>

#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/Logging/LogAssert.h"

namespace vovoraz
{
namespace
{
// Writes part only on success, so a refused block leaves the caller's pointer as it was, null in
// this unit. T() runs the member initialisers, which the cleanup relies on to tell made parts from
// missing ones.
template <class T>
bool NewPart(T*& part, memory::RuntimeBaseAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(T), 16);
    if (block == nullptr)
        return false;
    part = new (block) T();
    return true;
}

// Placement new needs the destructor called by hand before the block goes back. Nulling the
// reference makes a second call on the same pointer do nothing.
template <class T>
void DeletePart(T*& part, memory::RuntimeBaseAllocator& allocator)
{
    if (part == nullptr)
        return;
    part->~T();
    allocator.Deallocate(part);
    part = nullptr;
}
} // namespace

AnimationNodeOutput* CreateAnimationNodeOutput(const ValueArrayConstant& constant, bool motion, bool humanoid,
                                               bool skipSecondHumanPose,
                                               memory::RuntimeBaseAllocator& allocator)
{
    AnimationNodeOutput* output = nullptr;
    if (!NewPart(output, allocator))
    {
        ErrorStringMsg("Animation: no memory for a node output");
        return nullptr;
    }
    bool ok = true;
    // Both are attempted before either is tested; if one is refused, the other is already on the
    // record and is released with it.
    output->m_Values = CreateValueArray(constant, allocator);
    output->m_Mask = CreateValueArrayMask(constant, allocator);
    ok = output->m_Values != nullptr && output->m_Mask != nullptr;
    // A humanoid output gets the motion record even when motion is false.
    if (ok && (motion || humanoid))
        ok = NewPart(output->m_MotionOutput, allocator);
    if (ok && humanoid)
    {
        ok = NewPart(output->m_HumanPose, allocator);
        if (ok)
            HumanPoseInit(*output->m_HumanPose);
        if (ok && !skipSecondHumanPose)
        {
            ok = NewPart(output->m_SecondHumanPose, allocator);
            if (ok)
                HumanPoseInit(*output->m_SecondHumanPose);
        }
    }
    // Parts not reached are still null from the member initialisers.
    if (!ok)
    {
        ErrorStringMsg("Animation: no memory for a node output");
        DestroyAnimationNodeOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyAnimationNodeOutput(AnimationNodeOutput* output, memory::RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_Mask, allocator);
    DeletePart(output->m_MotionOutput, allocator);
    DeletePart(output->m_HumanPose, allocator);
    DeletePart(output->m_SecondHumanPose, allocator);
    // Last, because the parts are read from the record. Only the local parameter is nulled, so the
    // caller's pointer must not be used again.
    DeletePart(output, allocator);
}

void CopyAnimationNodeOutput(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool all,
                             bool humanoid, const HumanPoseMask& mask)
{
    // Value and mask copies take the source first; the motion and pose copies below take the
    // destination first.
    if (source.m_Values != nullptr && destination.m_Values != nullptr)
        ValueArrayCopy(*source.m_Values, *destination.m_Values);
    if (source.m_Mask != nullptr && destination.m_Mask != nullptr)
        ValueArrayMaskCopy(*source.m_Mask, *destination.m_Mask);
    CopyAnimationNodeMotion(source, destination, all, humanoid, mask);
    if (humanoid)
        CopyAnimationNodeHuman(source, destination, mask);
}

void CopyAnimationNodeMotion(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool all,
                             bool humanoid, const HumanPoseMask& mask)
{
    if (source.m_MotionOutput != nullptr && destination.m_MotionOutput != nullptr)
        RootMotionResultCopy(*destination.m_MotionOutput, *source.m_MotionOutput, all, humanoid, mask);
    // Copied even when a record is missing on either side, so the flag alone does not prove that
    // the destination has a motion record.
    destination.m_MotionPresent = source.m_MotionPresent;
}

void CopyAnimationNodeHuman(const AnimationNodeOutput& source, AnimationNodeOutput& destination,
                            const HumanPoseMask& mask)
{
    if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
        HumanPoseCopyMasked(*destination.m_HumanPose, *source.m_HumanPose, mask);
    if (source.m_SecondHumanPose != nullptr && destination.m_SecondHumanPose != nullptr)
        HumanPoseCopyMasked(*destination.m_SecondHumanPose, *source.m_SecondHumanPose, mask);
    destination.m_HumanPresent = source.m_HumanPresent;
}

void ClearAnimationNodeMotion(AnimationNodeOutput& output)
{
    if (output.m_MotionOutput != nullptr)
        RootMotionResultClearFrame(*output.m_MotionOutput);
    output.m_MotionPresent = false;
}

void ClearAnimationNodeHuman(AnimationNodeOutput& output)
{
    if (output.m_HumanPose != nullptr)
        HumanPoseClear(*output.m_HumanPose);
    if (output.m_SecondHumanPose != nullptr)
        HumanPoseClear(*output.m_SecondHumanPose);
    output.m_HumanPresent = false;
}

} // namespace vovoraz
