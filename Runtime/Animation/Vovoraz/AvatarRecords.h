#pragma once
// The avatar's per-animator records beside the controller's: the input of an evaluation step (delta time
// and switches), the memory that persists from step to step (avatar root, feet and feet pivot), the
// workspace of the humanoid steps, the output (skeleton poses, human poses and the dynamic values the
// bindings write), the streamed write of an xform and the small hand pose helpers with the finger, phalange
// and finger degree of freedom names.
//
// The avatar memory packs with the blob writer into one block used in place (no offset slot, so both
// offset widths give the same 166 bytes before the block's 16-byte alignment); the animator's recorder
// keeps such blocks as snapshots.
//
// Ownership: the creator owns a record and destroys it with the same allocator; destroy ignores null and
// a create whose allocator refuses answers null (logged). Threads: no shared state.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Utilities/DynamicArray.h"

class StreamedBinaryWrite;

namespace vovoraz
{

struct AvatarInput
{
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_TargetNormalizedTime = 1.0f;
    float m_FeetPivotFactor = 1.0f; // scales the feet pivot correction
    bool m_StabilizeFeet = false;
    bool m_Retargeting = false;
    bool m_LinearVelocityBlending = false;
    bool m_GoalIK = false;
    bool m_RootMotion = false;
    bool m_HumanIK = false;
};

struct alignas(16) AvatarMemory
{
    xform m_AvatarX{};   // the avatar root in world space
    xform m_LeftFootX{}; // the feet as last solved or stabilised
    xform m_RightFootX{};
    float4 m_Pivot{};           // the feet pivot point
    float m_PivotWeight = 0.5f; // the pivot between the left foot (0) and the right foot (1)
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;

    static const char* GetTypeString() { return "AvatarMemory"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot", kVectorLaneMetaFlag);
        transfer.Transfer(m_PivotWeight, "m_PivotWeight");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
    }
};

struct AvatarConstant;
struct RootMotionResult;
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;

// Scratch of the humanoid steps: three poses of the human's skeleton (all null without a human, with an
// empty human skeleton or without an avatar skeleton), a transform and three switches.
struct alignas(16) AvatarWorkspace
{
    SkeletonPose* m_BodySkeletonPoseWs = nullptr;
    SkeletonPose* m_BodySkeletonPoseWsA = nullptr;
    SkeletonPose* m_BodySkeletonPoseWsB = nullptr;
    xform m_AvatarX{};
    bool m_IKOnFeet = false; // handed to the IK goal step
    bool m_IKPass = false;   // the IK pass runs
    bool m_Reserved = false;
};

// What an evaluation leaves for the animator: the dynamic values and their mask (CreateAvatarDynamicValues),
// the avatar skeleton pose and a second pose of the avatar skeleton, the root motion of the step (only when
// the animator applies root motion) and, for an avatar with a human, three human poses.
struct AvatarOutput
{
    ValueArray* m_DynamicValuesOutput = nullptr;
    ValueArrayMask* m_DynamicValuesMask = nullptr;
    SkeletonPose* m_SkeletonPoseOutput = nullptr;
    SkeletonPose* m_SkeletonPoseDefault = nullptr;
    RootMotionResult* m_MotionOutput = nullptr; // the motion output, with root motion only
    HumanPose* m_HumanPoseBaseOutput = nullptr;
    HumanPose* m_HumanPoseOutput = nullptr;
    HumanPose* m_HumanPoseLayerOutput = nullptr;
};

AvatarInput* CreateAvatarInput(memory::RuntimeBaseAllocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::RuntimeBaseAllocator& allocator);
AvatarMemory* CreateAvatarMemory(memory::RuntimeBaseAllocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::RuntimeBaseAllocator& allocator);

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant,
                                       memory::RuntimeBaseAllocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::RuntimeBaseAllocator& allocator);

// A pose of the avatar skeleton's node count; null without an avatar skeleton, for one of no nodes or
// when the allocator refuses. Freed with DestroySkeletonPose.
SkeletonPose* CreateSkeletonPoseFromAvatar(const AvatarConstant& constant,
                                           memory::RuntimeBaseAllocator& allocator);

// Without a transform hierarchy both skeleton poses are made when the avatar skeleton has nodes; with one
// only the output pose, and only for an avatar with a human. Three human poses (HumanPoseInit) for an avatar
// with a human. The dynamic values stay null.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool hasTransformHierarchy,
                                 memory::RuntimeBaseAllocator& allocator);
// Frees the dynamic values too.
void DestroyAvatarOutput(AvatarOutput* output, memory::RuntimeBaseAllocator& allocator);
// The dynamic values and their mask from the bindings' value array constant, and the motion output when
// rootMotion is set (replacing any earlier ones); false (all null, logged) when the allocator refuses.
bool CreateAvatarDynamicValues(AvatarOutput& output, bool rootMotion, const ValueArrayConstant& constant,
                               memory::RuntimeBaseAllocator& allocator);
void DestroyAvatarDynamicValues(AvatarOutput& output, memory::RuntimeBaseAllocator& allocator);

// After an evaluation step: the memory stays at its first evaluation only while the step's delta is 0.
void UpdateAvatarMemoryFirstEval(AvatarMemory& memory, float deltaTime);

// The memory packed at the end of output as one block ("Base" the root); false (logged) when packing fails.
bool BlobWriteAvatarMemory(AvatarMemory& memory, dynamic_array<uint8_t>& output, int32_t targetPlatform,
                           bool share);
// The bytes the memory packs to before the block's alignment: 166.
size_t BlobSizeAvatarMemory(AvatarMemory& memory, bool wideOffsets);

// Ten floats: t.x, t.y, t.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z.
void StreamWriteXform(xform& value, StreamedBinaryWrite& writer);

// m_GrabX the identity, every float 0.
void InitHandPose(HandPose& pose);
void CopyHandPoseDoF(const HandPose& source, HandPose& destination);

inline constexpr int kHandFingerCount = 5;
inline constexpr int kHandPhalangeCount = 3;
inline constexpr int kHandFingerDoFCount = 4;
// "Thumb" .. "Little", "Proximal" .. "Distal", "1 Stretched" .. "3 Stretched"; an empty text for an index
// outside the table. ApplyFingerRotations (HumanBody.h) turns the finger values into bone rotations.
const char* FingerName(int finger);
const char* PhalangeName(int phalange);
const char* FingerDoFName(int dof);

} // namespace vovoraz
