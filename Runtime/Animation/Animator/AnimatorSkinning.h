#pragma once
// The animator's part of the animation module: the bones of a skinned mesh mapped onto the nodes of
// its avatar skeleton, the fence of the job that last read its pose, and the skinning pose job that
// turns its skeleton pose into skin matrices (column vectors, the engine's matrix convention: skin i =
// inverse(root rigid) · global(node i) · bind pose i). The animator class's start installs them in
// the module (with the skinned renderers' job entry and the script-class flags) and its clean-up
// removes them.
//
// Threads: the mapping and the fence on the main thread; the job on a worker, after the animator's
// pose job fence, reading only the pose and the bind poses and writing its own destination.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformAccess.h"

class Animator;
struct AnimatorSkinMatricesJobRecord;
struct Matrix4x4f;
struct MonoScriptCache;

// The skeleton pose a skinning job reads: the global pose (one affine matrix a node), the root bone's
// global rotation, and the pose the reader frees afterwards (ReleaseSkeletonPoseForSkinning; null when
// the animator keeps the pose).
struct AnimatorSkinningPose
{
    const vovoraz::AffinePose* m_Global = nullptr;
    vovoraz::float4 m_RootRotation{0.0f, 0.0f, 0.0f, 1.0f};
    vovoraz::AffinePose* m_Release = nullptr;
};

// The animator's skeleton pose for skinning (only without a transform hierarchy, with an avatar
// skeleton): the one the write step left while it is ready, else one built from the avatar's default
// pose rooted at the animator's transform (access) in world space. False without one.
bool GetSkeletonPoseForSkinning(Animator& animator, int32_t rootBone, const TransformAccess& access,
                                AnimatorSkinningPose& out);
// The same, with the default pose rooted at world values taken beforehand (a job that must not read
// the animator's transform).
struct AnimatorSkinningRoot
{
    Vector3f m_Position;
    Quaternionf m_Rotation;
    Vector3f m_Scale;
};
bool GetSkeletonPoseForSkinning(Animator& animator, int32_t rootBone, const AnimatorSkinningRoot& root,
                                AnimatorSkinningPose& out);
void ReleaseSkeletonPoseForSkinning(AnimatorSkinningPose& pose);

bool MapBonesToSkeleton(Animator& animator, const uint32_t* boneHashes, int32_t count, uint16_t* outIndices);

// The skinning pose job: record->count skin matrices into record->output. Without a pose it logs
// "no animated pose. thread failure." and writes identities; an unaligned destination is logged
// ("Skin matrices must be 16-byte aligned") and written all the same. The record's owner releases the
// mesh data and the record.
void AnimatorSkinMatricesJob(AnimatorSkinMatricesJobRecord* record);

// The two script-class flags the module keeps per script cache.
void SetAnimationScriptClassFlags(MonoScriptCache* cache);

void InstallAnimatorModulePart();
void RemoveAnimatorModulePart();
