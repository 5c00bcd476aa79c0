/*
 * Supplies bone matrices for skinned meshes whose animator has no transform hierarchy, so the
 * bones exist only as avatar skeleton nodes. Bone name hashes are first mapped to node indices;
 * the skinning job then obtains a global pose, either the animator's written one or a default pose
 * built on the spot, and combines it with the root inverse and the mesh's bind poses. A pose that
 * was obtained must be released afterwards, because it may own temporary memory. The install and
 * remove functions connect these functions to the renderer side through hooks, a global job
 * pointer and a script cache callback.
 */
#include "Runtime/Animation/Animator/AnimatorSkinning.h"

#include <cstring>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Bindings/AnimationModule.h"
#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// Marks a bone without a node, so the highest node index a mapping can hold is 65534.
constexpr uint16_t kUnmappedBone = 65535;

// A skeleton with zero nodes counts as none, so callers may use node 0 without a further check.
const vovoraz::Skeleton* AvatarSkeleton(const Animator& animator)
{
    const vovoraz::AvatarConstant* constant = animator.GetAvatarData().m_Constant;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull() ||
        constant->m_AvatarSkeleton->m_NodeCount == 0)
        return nullptr;
    return constant->m_AvatarSkeleton.Get();
}

// Column vectors: the affine matrix's three basis columns and translation, completed by (0, 0, 0, 1).
void ToMatrix(const vovoraz::AffineX& x, Matrix4x4f& out)
{
    const vovoraz::float4* columns[4] = {&x.m_Col0, &x.m_Col1, &x.m_Col2, &x.m_T};
    for (int c = 0; c < 4; ++c)
    {
        // For c = 3 this fills elements 12 to 15: the translation, then 1. The source's fourth
        // components are never read, so they may hold anything.
        out.m_Data[c * 4 + 0] = columns[c]->x;
        out.m_Data[c * 4 + 1] = columns[c]->y;
        out.m_Data[c * 4 + 2] = columns[c]->z;
        out.m_Data[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
}

// The root bone's global rotation from a local pose: the product of the local rotations up its chain,
// mirrored where an ancestor's scale is negative.
vovoraz::float4 RootRotation(const vovoraz::Skeleton& skeleton, const vovoraz::SkeletonPose& local,
                             int32_t root)
{
    // A root index such as -1 gives no rotation. The skinning job pairs it with a zero
    // translation, and the matrices then stay in the pose's global space.
    if (root < 0 || uint32_t(root) >= skeleton.m_NodeCount)
        return vovoraz::QuatIdentity();
    return vovoraz::QuatNormalize(vovoraz::SkeletonComputeGlobalRotation(skeleton, local, root));
}

void OnScriptCacheBuilt(MonoScriptCache* cache)
{
    SetAnimationScriptClassFlags(cache);
}

bool MapBonesHook(Animator& animator, const uint32_t* hashes, int32_t count, uint16_t* out)
{
    return MapBonesToSkeleton(animator, hashes, count, out);
}

JobFence* JobFenceHook(Animator& animator)
{
    return &animator.GetJobFence();
}
} // namespace

namespace
{
// Yields one of two kinds of pose. The written pose is borrowed from the animator and leaves
// m_Release null; the default pose is newly allocated and m_Release owns it. A null root leaves
// the default pose's root node as it is.
bool SkeletonPoseForSkinning(Animator& animator, int32_t rootBone, const AnimatorSkinningRoot* root,
                             AnimatorSkinningPose& out)
{
    // Reset first, so that a false return leaves nothing to release.
    out = AnimatorSkinningPose{};
    const AnimatorAvatarData& avatar = animator.GetAvatarData();
    const vovoraz::Skeleton* skeleton = AvatarSkeleton(animator);
    if (animator.GetHasTransformHierarchy() || skeleton == nullptr || avatar.m_Output == nullptr ||
        avatar.m_Output->m_SkeletonPoseOutput == nullptr)
        return false;
    if (avatar.m_Memory != nullptr && avatar.m_Memory->m_SkeletonPoseOutputReady &&
        animator.GetSkinningGlobalPose() != nullptr)
    {
        out.m_Global = animator.GetSkinningGlobalPose();
        // The rotation is rebuilt from local rotations because the global matrices also carry
        // scale.
        out.m_RootRotation = RootRotation(*skeleton, *avatar.m_Output->m_SkeletonPoseOutput, rootBone);
        return true;
    }
    // No pose written yet: the default pose, rooted where the animator stands.
    const vovoraz::AvatarConstant& constant = *avatar.m_Constant;
    vovoraz::memory::HeapAllocator temporary(kMemTempJobAlloc);
    vovoraz::SkeletonPose* local = vovoraz::CreateSkeletonPose(*skeleton, temporary);
    vovoraz::AffinePose* affine = vovoraz::CreateAffinePose(*skeleton, temporary);
    vovoraz::AffinePose* global = vovoraz::CreateAffinePose(*skeleton, temporary);
    const bool made = local != nullptr && affine != nullptr && global != nullptr;
    if (made)
    {
        if (!constant.m_AvatarSkeletonPose.IsNull())
            vovoraz::SkeletonPoseCopy(*constant.m_AvatarSkeletonPose, *local);
        // The root must be replaced before the conversions below, since every descendant's global
        // matrix is built on node 0.
        if (root != nullptr)
        {
            const Vector3f& position = root->m_Position;
            const Quaternionf& rotation = root->m_Rotation;
            const Vector3f& scale = root->m_Scale;
            vovoraz::xform& node = local->m_Poses[0];
            node.t = vovoraz::float3{position.x, position.y, position.z};
            node.q = vovoraz::QuatNormalize(vovoraz::float4{rotation.x, rotation.y, rotation.z, rotation.w});
            node.s = vovoraz::float3{scale.x, scale.y, scale.z};
        }
        vovoraz::SkeletonPoseToAffine(*local, *affine);
        vovoraz::AffinePoseComputeGlobal(*skeleton, *affine, *global);
        out.m_RootRotation = RootRotation(*skeleton, *local, rootBone);
        // Ownership moves to the caller. Clearing the local pointer keeps the cleanup below from
        // destroying the pose just handed out.
        out.m_Global = out.m_Release = global;
        global = nullptr;
    }
    vovoraz::DestroySkeletonPose(local, temporary);
    vovoraz::DestroyAffinePose(affine, temporary);
    vovoraz::DestroyAffinePose(global, temporary);
    // If an allocation failed, the output is still empty and the other temporaries have been
    // destroyed.
    return made;
}
} // namespace

bool GetSkeletonPoseForSkinning(Animator& animator, int32_t rootBone, const TransformAccess& access,
                                AnimatorSkinningPose& out)
{
    if (access.hierarchy == nullptr)
        return SkeletonPoseForSkinning(animator, rootBone, nullptr, out);
    // Read only when the default pose is needed (the written pose does not depend on it).
    const AnimatorAvatarData& avatar = animator.GetAvatarData();
    // Must stay the same test as in the shared helper. If this said ready and the helper
    // disagreed, the default pose would be built without the animator's position, rotation and
    // scale.
    const bool ready = avatar.m_Memory != nullptr && avatar.m_Memory->m_SkeletonPoseOutputReady &&
                       animator.GetSkinningGlobalPose() != nullptr;
    if (ready)
        return SkeletonPoseForSkinning(animator, rootBone, nullptr, out);
    AnimatorSkinningRoot root;
    TransformGetPositionAndRotation(access, root.m_Position, root.m_Rotation);
    root.m_Scale = TransformGetLossyScale(access);
    return SkeletonPoseForSkinning(animator, rootBone, &root, out);
}

// Takes root values captured earlier, so no transform is read here.
bool GetSkeletonPoseForSkinning(Animator& animator, int32_t rootBone, const AnimatorSkinningRoot& root,
                                AnimatorSkinningPose& out)
{
    return SkeletonPoseForSkinning(animator, rootBone, &root, out);
}

// Frees only an owned pose; a borrowed one stays with the animator. The reset at the end means a
// second call frees nothing. The allocator label must match the one the pose was created with.
void ReleaseSkeletonPoseForSkinning(AnimatorSkinningPose& pose)
{
    if (pose.m_Release != nullptr)
    {
        vovoraz::memory::HeapAllocator temporary(kMemTempJobAlloc);
        vovoraz::DestroyAffinePose(pose.m_Release, temporary);
    }
    pose = AnimatorSkinningPose{};
}

bool MapBonesToSkeleton(Animator& animator, const uint32_t* boneHashes, int32_t count, uint16_t* outIndices)
{
    const vovoraz::Skeleton* skeleton = AvatarSkeleton(animator);
    if (animator.GetHasTransformHierarchy() || skeleton == nullptr)
        return false;
    // A count of zero passes even with null arrays and returns true.
    if (count > 0 && (boneHashes == nullptr || outIndices == nullptr))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t node = vovoraz::SkeletonFindNode(*skeleton, boneHashes[i]);
        // Node 65534 is accepted and 65535 refused, as it would read as the unmapped mark.
        if (node < 0 || node >= int32_t(kUnmappedBone))
        {
            outIndices[i] = kUnmappedBone;
            Avatar* avatar = animator.GetAvatar();
            ErrorStringObject(
                animator.GetInstanceID(),
                "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the "
                "Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
                "SkinnedMeshRenderer.",
                avatar != nullptr ? avatar->GetName() : "NULL");
            // Stops at the first bad bone, so one call logs at most one mismatch. Earlier entries
            // are already written and later ones untouched; the array is complete only when the
            // result is true.
            return false;
        }
        outIndices[i] = uint16_t(node);
    }
    return true;
}

// Each output is inverse root times bone node times bind pose. A vertex thus goes from mesh space
// to bone space, then to the posed bone, then to the root's space. With the root at x = 1, the
// bone at x = 3 and a bind translation of -2, all unrotated and unscaled, the result is 3 - 1 - 2
// = 0: no movement.
void AnimatorSkinMatricesJob(AnimatorSkinMatricesJobRecord* record)
{
    if (record == nullptr || record->output == nullptr || record->count <= 0)
        return;
    Matrix4x4f* out = record->output;
    const int32_t count = record->count;
    AnimatorSkinningPose pose;
    bool have = false;
    // Captured root values take precedence; only without them is the animator's transform read
    // from inside the job.
    if (record->animator != nullptr && record->rootTaken != 0)
    {
        const AnimatorSkinningRoot root{record->rootPosition, record->rootRotation, record->rootScale};
        have = GetSkeletonPoseForSkinning(*record->animator, record->rootSkeletonIndex, root, pose);
    }
    else if (record->animator != nullptr)
        have = GetSkeletonPoseForSkinning(*record->animator, record->rootSkeletonIndex,
                                          record->animatorTransform, pose);
    if (!have)
    {
        ErrorString("no animated pose. thread failure.");
        // The output is still filled, so the caller does not draw with whatever the buffer held
        // before.
        for (int32_t i = 0; i < count; ++i)
            Matrix4x4fSetIdentity(out[i]);
        return;
    }
    // Only reported; the matrices are computed all the same.
    if ((reinterpret_cast<uintptr_t>(out) & 15u) != 0)
        ErrorString("Skin matrices must be 16-byte aligned");
    const vovoraz::AffinePose& global = *pose.m_Global;
    const uint16_t* indices = record->boneSkeletonIndices;
    auto nodeMatrix = [&](int32_t i, Matrix4x4f& m)
    {
        // Without an index array every bone uses node 0. An index past the pose's nodes, as the
        // unmapped mark normally is, gives the identity.
        const uint32_t node = indices != nullptr ? indices[i] : 0u;
        if (node >= global.m_Count)
            Matrix4x4fSetIdentity(m);
        else
            ToMatrix(global.m_Matrices[node], m);
    };
    // World matrices are delivered as they stand, without root inverse or bind pose. They need a
    // proper bottom row, hence the element-wise conversion instead of the raw copy used further
    // down.
    if (record->worldOnly != 0)
    {
        for (int32_t i = 0; i < count; ++i)
            nodeMatrix(i, out[i]);
        ReleaseSkeletonPoseForSkinning(pose);
        return;
    }
    // The inverse of the root's rigid transform: its global position and the root bone's rotation.
    Matrix4x4f rootInverse;
    // A negative index turns into a huge unsigned one, so the single comparison also catches -1
    // and selects the zero translation.
    const uint32_t root = uint32_t(record->rootSkeletonIndex);
    const vovoraz::float4 t = root < global.m_Count ? global.m_Matrices[root].m_T : vovoraz::float4{};
    const vovoraz::float4& q = pose.m_RootRotation;
    // Scale is left out of the inverse, so any scale of the root remains in the bone matrices.
    Matrix4x4fSetInverseTR(rootInverse, Vector3f(t.x, t.y, t.z), Quaternionf(q.x, q.y, q.z, q.w));
    const Matrix4x4f* bindPoses = nullptr;
    size_t bindPoseCount = 0;
    if (record->meshData != nullptr)
    {
        bindPoses = record->meshData->bindPoses.data();
        bindPoseCount = record->meshData->bindPoses.size();
    }
    static_assert(sizeof(vovoraz::AffineX) == sizeof(Matrix4x4f),
                  "an affine node is four columns of four floats");
    for (int32_t i = 0; i < count; ++i)
    {
        // The affine product reads only the top three rows of the bone's columns, so the node's
        // columns serve as they are.
        Matrix4x4f bone, rooted;
        const uint32_t node = indices != nullptr ? indices[i] : 0u;
        if (node < global.m_Count)
            std::memcpy(bone.m_Data, &global.m_Matrices[node], sizeof(bone));
        else
            Matrix4x4fSetIdentity(bone);
        Matrix4x4fMultiplyAffine(rootInverse, bone, rooted);
        // Bones beyond the mesh's bind poses, or all of them when there is no mesh data, keep the
        // root-relative matrix.
        if (bindPoses != nullptr && size_t(i) < bindPoseCount)
            Matrix4x4fMultiplyAffine(rooted, bindPoses[i], out[i]);
        else
            out[i] = rooted;
    }
    // Comes after the loop because the node matrices are read from this pose until the last bone.
    ReleaseSkeletonPoseForSkinning(pose);
}

void SetAnimationScriptClassFlags(MonoScriptCache* cache)
{
    // Without a class the flags keep their previous values.
    if (cache == nullptr || cache->m_Class == nullptr)
        return;
    // Every script's cache is built through here, also in programs that load no animation module: the
    // two classes are looked up silently rather than through the module's class table, whose building
    // would log each class such a program lacks.
    const ScriptingClassPtr behaviour =
        FindManagedClassSilent("RazezAraruz.AnimationModule.dll", "RazezAraruz", "StateMachineBehaviour");
    const ScriptingClassPtr shared = FindManagedClassSilent("RazezAraruz.AnimationModule.dll", "RazezAraruz",
                                                            "SharedBetweenAnimatorsAttribute");
    // A class that was not found makes its flag false, so both flags are written on every call
    // that gets this far.
    cache->m_IsStateMachineBehaviour = behaviour != nullptr && ScriptingClassHasParent(cache->m_Class, behaviour);
    cache->m_SharedBetweenAnimators = shared != nullptr && ScriptingClassHasAttribute(cache->m_Class, shared);
}

// Must be matched by the remove function below, which unregisters the same callback and clears the
// hooks.
void InstallAnimatorModulePart()
{
    AnimatorModuleHooks hooks;
    hooks.mapBonesToSkeleton = &MapBonesHook;
    hooks.getJobFence = &JobFenceHook;
    SetAnimatorModuleHooks(&hooks);
    g_AnimatorSkinMatricesJob = &AnimatorSkinMatricesJob;
    GlobalCallbacksGet()[kGlobalCallbackScriptCacheBuilt].RegisterWith(&OnScriptCacheBuilt);
}

void RemoveAnimatorModulePart()
{
    GlobalCallbacksGet()[kGlobalCallbackScriptCacheBuilt].UnregisterWith(&OnScriptCacheBuilt);
    // Cleared only while it still points to this job, so a different job installed since then
    // stays in place.
    if (g_AnimatorSkinMatricesJob == &AnimatorSkinMatricesJob)
        g_AnimatorSkinMatricesJob = nullptr;
    SetAnimatorModuleHooks(nullptr);
}
