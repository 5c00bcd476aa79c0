/*
 * Allocates and frees the per-animator records, packs or measures the persistent memory record,
 * and adds small helpers for transforms, hand poses and finger names. The creators share one
 * pattern: take a block, construct the record with its default members, then attach the poses the
 * avatar constant calls for. When a later allocation is refused, the half-built record goes
 * through its own destroy function, which works because the members not yet filled are still null.
 * The output record is filled in two stages, its poses first and the dynamic values by a separate
 * call, but one destroy releases both.
 */
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"

#include <new>

#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/Animation/Vovoraz/BlobTransfer.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace vovoraz
{
namespace
{
// A refused block is logged here under the name given in what. T() runs the member initialisers,
// and the cleanup paths below rely on the null pointers these leave in a fresh record.
template <class T>
T* NewAvatarRecord(memory::RuntimeBaseAllocator& allocator, const char* what)
{
    void* block = allocator.Allocate(sizeof(T), alignof(T));
    if (block == nullptr)
    {
        ErrorStringMsg("Animation: no memory for the avatar %s", what);
        return nullptr;
    }
    return new (block) T();
}

// The pointer is passed by value, so the caller's copy keeps the old address and must be cleared
// wherever its owner lives on, as DestroyAvatarDynamicValues does.
template <class T>
void DeleteAvatarRecord(T* record, memory::RuntimeBaseAllocator& allocator)
{
    if (record == nullptr)
        return;
    record->~T();
    allocator.Deallocate(record);
}

const char* const kFingerNames[kHandFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[kHandPhalangeCount] = {"Proximal", "Intermediate", "Distal"};
// The order is the index: the spread sits between the first and second stretch, so index 2 is "2
// Stretched".
const char* const kFingerDoFNames[kHandFingerDoFCount] = {"1 Stretched", "Spread", "2 Stretched",
                                                          "3 Stretched"};

// N is deduced from the table, so the range test follows its size. For the phalanges 2 gives
// "Distal", while 3 and -1 give the empty text.
template <int N>
const char* NameAt(const char* const (&names)[N], int index)
{
    return index >= 0 && index < N ? names[index] : "";
}
} // namespace

AvatarInput* CreateAvatarInput(memory::RuntimeBaseAllocator& allocator)
{
    return NewAvatarRecord<AvatarInput>(allocator, "input");
}

void DestroyAvatarInput(AvatarInput* input, memory::RuntimeBaseAllocator& allocator)
{
    DeleteAvatarRecord(input, allocator);
}

AvatarMemory* CreateAvatarMemory(memory::RuntimeBaseAllocator& allocator)
{
    return NewAvatarRecord<AvatarMemory>(allocator, "memory");
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::RuntimeBaseAllocator& allocator)
{
    DeleteAvatarRecord(memory, allocator);
}

namespace
{
// Null covers both an avatar without a human and a human without a skeleton, so the caller tests a
// single pointer.
const Skeleton* HumanSkeletonOf(const AvatarConstant& constant)
{
    const HumanConstant* human = constant.m_Human.Get();
    return human != nullptr ? human->m_HumanSkeleton.Get() : nullptr;
}

// A refusal is not logged here; CreateAvatarOutput reports it once for whichever pose failed.
HumanPose* NewHumanPose(memory::RuntimeBaseAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(HumanPose), 16);
    if (block == nullptr)
        return nullptr;
    HumanPose* pose = new (block) HumanPose();
    HumanPoseInit(*pose);
    return pose;
}
} // namespace

// The scratch poses are sized by the human's skeleton, not the avatar's. When they do not apply,
// the workspace is still returned, so its users must expect null poses.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant,
                                       memory::RuntimeBaseAllocator& allocator)
{
    AvatarWorkspace* workspace = NewAvatarRecord<AvatarWorkspace>(allocator, "workspace");
    if (workspace == nullptr)
        return nullptr;
    const Skeleton* human = HumanSkeletonOf(constant);
    if (human != nullptr && human->m_NodeCount != 0 && !constant.m_AvatarSkeleton.IsNull())
    {
        workspace->m_BodySkeletonPoseWs = CreateSkeletonPose(*human, allocator);
        workspace->m_BodySkeletonPoseWsA = CreateSkeletonPose(*human, allocator);
        workspace->m_BodySkeletonPoseWsB = CreateSkeletonPose(*human, allocator);
        // All three are requested before this test, so any of them may be null here; the destroy
        // call releases those that were made, together with the workspace.
        if (workspace->m_BodySkeletonPoseWs == nullptr || workspace->m_BodySkeletonPoseWsA == nullptr ||
            workspace->m_BodySkeletonPoseWsB == nullptr)
        {
            ErrorStringMsg("Animation: no memory for the avatar workspace poses");
            DestroyAvatarWorkspace(workspace, allocator);
            return nullptr;
        }
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWs, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWsA, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWsB, allocator);
    DeleteAvatarRecord(workspace, allocator);
}

SkeletonPose* CreateSkeletonPoseFromAvatar(const AvatarConstant& constant,
                                           memory::RuntimeBaseAllocator& allocator)
{
    const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    // An avatar without nodes also gives null, so null alone does not tell the caller that memory
    // ran out.
    if (avatar == nullptr || avatar->m_NodeCount == 0)
        return nullptr;
    return CreateSkeletonPose(*avatar, allocator);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool hasTransformHierarchy,
                                 memory::RuntimeBaseAllocator& allocator)
{
    AvatarOutput* output = NewAvatarRecord<AvatarOutput>(allocator, "output");
    if (output == nullptr)
        return nullptr;
    const Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    const bool hasHuman = constant.m_Human.Get() != nullptr;
    const bool hasNodes = avatar != nullptr && avatar->m_NodeCount != 0;
    // After one failure the later blocks are not attempted, and the members they would have filled
    // stay null for the cleanup.
    bool ok = true;
    if (hasNodes && (!hasTransformHierarchy || hasHuman))
        ok = (output->m_SkeletonPoseOutput = CreateSkeletonPose(*avatar, allocator)) != nullptr;
    // hasNodes has to be tested here, because the null that CreateSkeletonPoseFromAvatar gives for
    // an avatar without nodes would count as a refusal.
    if (ok && hasNodes && !hasTransformHierarchy)
        ok = (output->m_SkeletonPoseDefault = CreateSkeletonPoseFromAvatar(constant, allocator)) != nullptr;
    if (ok && hasHuman)
    {
        ok = (output->m_HumanPoseBaseOutput = NewHumanPose(allocator)) != nullptr &&
             (output->m_HumanPoseOutput = NewHumanPose(allocator)) != nullptr &&
             (output->m_HumanPoseLayerOutput = NewHumanPose(allocator)) != nullptr;
    }
    if (!ok)
    {
        ErrorStringMsg("Animation: no memory for the avatar output poses");
        DestroyAvatarOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    // The dynamic values and poses are reached through output, so the record itself has to go
    // last.
    DestroyAvatarDynamicValues(*output, allocator);
    DestroySkeletonPose(output->m_SkeletonPoseOutput, allocator);
    DestroySkeletonPose(output->m_SkeletonPoseDefault, allocator);
    DeleteAvatarRecord(output->m_HumanPoseBaseOutput, allocator);
    DeleteAvatarRecord(output->m_HumanPoseOutput, allocator);
    DeleteAvatarRecord(output->m_HumanPoseLayerOutput, allocator);
    DeleteAvatarRecord(output, allocator);
}

// Earlier values are released before new ones are requested, so a failed call leaves the output
// with none rather than with its old ones.
bool CreateAvatarDynamicValues(AvatarOutput& output, bool rootMotion, const ValueArrayConstant& constant,
                               memory::RuntimeBaseAllocator& allocator)
{
    DestroyAvatarDynamicValues(output, allocator);
    output.m_DynamicValuesOutput = CreateValueArray(constant, allocator);
    output.m_DynamicValuesMask = CreateValueArrayMask(constant, allocator);
    bool ok = output.m_DynamicValuesOutput != nullptr && output.m_DynamicValuesMask != nullptr;
    if (ok && rootMotion)
    {
        output.m_MotionOutput = NewAvatarRecord<RootMotionResult>(allocator, "motion output");
        ok = output.m_MotionOutput != nullptr;
    }
    if (!ok)
    {
        ErrorStringMsg("Animation: no memory for the avatar dynamic values");
        DestroyAvatarDynamicValues(output, allocator);
        return false;
    }
    return true;
}

// Clearing the pointers lets this run repeatedly without freeing a block twice: the create calls
// it first and again on failure, and DestroyAvatarOutput calls it too.
void DestroyAvatarDynamicValues(AvatarOutput& output, memory::RuntimeBaseAllocator& allocator)
{
    DestroyValueArray(output.m_DynamicValuesOutput, allocator);
    DestroyValueArrayMask(output.m_DynamicValuesMask, allocator);
    DeleteAvatarRecord(output.m_MotionOutput, allocator);
    output.m_DynamicValuesOutput = nullptr;
    output.m_DynamicValuesMask = nullptr;
    output.m_MotionOutput = nullptr;
}

void UpdateAvatarMemoryFirstEval(AvatarMemory& memory, float deltaTime)
{
    // The flag can only fall: deltas of 0, 0.02 and 0 leave it true, then false, then still false.
    memory.m_FirstEval = memory.m_FirstEval && deltaTime == 0.0f;
}

bool BlobWriteAvatarMemory(AvatarMemory& memory, dynamic_array<uint8_t>& output, int32_t targetPlatform,
                           bool share)
{
    return PackBlob(memory, output, targetPlatform, share);
}

size_t BlobSizeAvatarMemory(AvatarMemory& memory, bool wideOffsets)
{
    // Measures by running the record's own Transfer, so a field added there is counted here as
    // well. The 166 bytes are 144 for the three transforms, 16 for the pivot, 4 for its weight and
    // 1 for each of the two flags.
    BlobSizeTransfer measure(wideOffsets);
    memory.Transfer(measure);
    return measure.GetSize();
}

void StreamWriteXform(xform& value, StreamedBinaryWrite& writer)
{
    // The labels repeat between t, q and s, so only the order tells the floats apart and it must
    // not change.
    writer.Transfer(value.t.x, "x");
    writer.Transfer(value.t.y, "y");
    writer.Transfer(value.t.z, "z");
    writer.Transfer(value.q.x, "x");
    writer.Transfer(value.q.y, "y");
    writer.Transfer(value.q.z, "z");
    writer.Transfer(value.q.w, "w");
    writer.Transfer(value.s.x, "x");
    writer.Transfer(value.s.y, "y");
    writer.Transfer(value.s.z, "z");
}

void InitHandPose(HandPose& pose)
{
    pose.m_GrabX = xform{};
    for (float& value : pose.m_DoFArray)
        value = 0.0f;
    pose.m_Override = 0.0f;
    pose.m_CloseOpen = 0.0f;
    pose.m_InOut = 0.0f;
    pose.m_Grab = 0.0f;
}

void CopyHandPoseDoF(const HandPose& source, HandPose& destination)
{
    // Only the finger values are copied; the destination keeps its own m_GrabX, m_Override,
    // m_CloseOpen, m_InOut and m_Grab.
    for (size_t i = 0; i < HandPose::kFingerValueCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

const char* FingerName(int finger)
{
    return NameAt(kFingerNames, finger);
}

const char* PhalangeName(int phalange)
{
    return NameAt(kPhalangeNames, phalange);
}

const char* FingerDoFName(int dof)
{
    return NameAt(kFingerDoFNames, dof);
}

} // namespace vovoraz
