#include "Runtime/Animation/Vovoraz/AvatarConstant.h"

#include <algorithm>
#include <new>

#include "Runtime/Animation/Vovoraz/HumanBody.h"
#include "Runtime/Logging/LogAssert.h"

namespace vovoraz
{

namespace
{

template <class T>
T* NewRecord(memory::RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory == nullptr ? nullptr : new (memory) T();
}

// count copies of source into a new block of slot; true for a count of 0 (no block) or a block made, false
// for a missing source or a refused block.
template <class T>
bool CopyArray(OffsetPtr<T>& slot, const T* source, uint32_t count, memory::RuntimeBaseAllocator& allocator)
{
    if (count == 0)
        return true;
    if (source == nullptr)
        return false;
    void* memory = allocator.Allocate(sizeof(T) * count, alignof(T));
    if (memory == nullptr)
        return false;
    T* entries = static_cast<T*>(memory);
    for (uint32_t i = 0; i < count; ++i)
        new (entries + i) T(source[i]);
    slot.Set(entries);
    return true;
}

template <class T>
void FreeArray(OffsetPtr<T>& slot, memory::RuntimeBaseAllocator& allocator)
{
    if (T* entries = slot.Get())
        allocator.Deallocate(entries);
    slot.Set(nullptr);
}

void DestroySkeletonCopy(Skeleton* skeleton, memory::RuntimeBaseAllocator& allocator)
{
    if (skeleton == nullptr)
        return;
    FreeArray(skeleton->m_Nodes, allocator);
    FreeArray(skeleton->m_NodeIDs, allocator);
    FreeArray(skeleton->m_AxesList, allocator);
    allocator.Deallocate(skeleton);
}

Skeleton* CloneSkeleton(const Skeleton& source, memory::RuntimeBaseAllocator& allocator)
{
    Skeleton* copy = NewRecord<Skeleton>(allocator);
    if (copy == nullptr)
        return nullptr;
    copy->m_NodeCount = source.m_NodeCount;
    copy->m_AxesCount = source.m_AxesCount;
    if (!CopyArray(copy->m_Nodes, source.m_Nodes.Get(), source.m_NodeCount, allocator) ||
        !CopyArray(copy->m_NodeIDs, source.m_NodeIDs.Get(), source.m_NodeCount, allocator) ||
        !CopyArray(copy->m_AxesList, source.m_AxesList.Get(), source.m_AxesCount, allocator))
    {
        DestroySkeletonCopy(copy, allocator);
        return nullptr;
    }
    return copy;
}

SkeletonPose* ClonePose(const Skeleton& skeleton, const SkeletonPose& source,
                        memory::RuntimeBaseAllocator& allocator)
{
    SkeletonPose* copy = CreateSkeletonPose(skeleton, allocator);
    if (copy != nullptr)
        SkeletonPoseCopy(source, *copy);
    return copy;
}

void DestroyHumanCopy(HumanConstant* human, memory::RuntimeBaseAllocator& allocator)
{
    if (human == nullptr)
        return;
    DestroySkeletonPose(human->m_ReferencePose.Get(), allocator);
    DestroySkeletonCopy(human->m_HumanSkeleton.Get(), allocator);
    if (Hand* hand = human->m_LeftHandData.Get())
        allocator.Deallocate(hand);
    if (Hand* hand = human->m_RightHandData.Get())
        allocator.Deallocate(hand);
    allocator.Deallocate(human);
}

// A copy of one hand record in slot; true when there is none to copy.
bool CloneHand(OffsetPtr<Hand>& slot, const OffsetPtr<Hand>& source, memory::RuntimeBaseAllocator& allocator)
{
    if (source.IsNull())
        return true;
    return CopyArray(slot, source.Get(), 1, allocator);
}

HumanConstant* CloneHuman(const HumanConstant& source, memory::RuntimeBaseAllocator& allocator)
{
    HumanConstant* copy = NewRecord<HumanConstant>(allocator);
    if (copy == nullptr)
        return nullptr;
    copy->m_HumanRootX = source.m_HumanRootX;
    std::copy(std::begin(source.m_BoneNodeIndex), std::end(source.m_BoneNodeIndex), copy->m_BoneNodeIndex);
    std::copy(std::begin(source.m_BoneMass), std::end(source.m_BoneMass), copy->m_BoneMass);
    copy->m_HumanScale = source.m_HumanScale;
    copy->m_UpperArmTwist = source.m_UpperArmTwist;
    copy->m_ForearmTwist = source.m_ForearmTwist;
    copy->m_UpperLegTwist = source.m_UpperLegTwist;
    copy->m_LowerLegTwist = source.m_LowerLegTwist;
    copy->m_ArmStretchLimit = source.m_ArmStretchLimit;
    copy->m_LegStretchLimit = source.m_LegStretchLimit;
    copy->m_FeetSpacing = source.m_FeetSpacing;
    copy->m_HasLeftHand = source.m_HasLeftHand;
    copy->m_HasRightHand = source.m_HasRightHand;
    copy->m_HasTranslationDoF = source.m_HasTranslationDoF;

    bool made = true;
    if (const Skeleton* skeleton = source.m_HumanSkeleton.Get())
    {
        copy->m_HumanSkeleton.Set(CloneSkeleton(*skeleton, allocator));
        made = !copy->m_HumanSkeleton.IsNull();
        if (made && !source.m_ReferencePose.IsNull())
        {
            copy->m_ReferencePose.Set(ClonePose(*skeleton, *source.m_ReferencePose, allocator));
            made = !copy->m_ReferencePose.IsNull();
        }
    }
    made = made && CloneHand(copy->m_LeftHandData, source.m_LeftHandData, allocator) &&
           CloneHand(copy->m_RightHandData, source.m_RightHandData, allocator);
    if (!made)
    {
        DestroyHumanCopy(copy, allocator);
        return nullptr;
    }
    return copy;
}

// A block of count entries of -1 in slot; true for a count of 0.
bool NewIndexArray(OffsetPtr<int32_t>& slot, uint32_t count, memory::RuntimeBaseAllocator& allocator)
{
    if (count == 0)
        return true;
    void* memory = allocator.Allocate(sizeof(int32_t) * count, alignof(int32_t));
    if (memory == nullptr)
        return false;
    int32_t* entries = static_cast<int32_t*>(memory);
    std::fill(entries, entries + count, -1);
    slot.Set(entries);
    return true;
}

// The root-motion part of a constant: the default pose, the bone and, without a human, the chain and
// its map. False (logged for a bad description) when it cannot be made.
bool BuildRootMotion(AvatarConstant& constant, const Skeleton& avatarSkeleton, const HumanConstant* human,
                     const AvatarRootMotionDesc& desc, memory::RuntimeBaseAllocator& allocator)
{
    if (desc.m_DefaultPose != nullptr)
    {
        constant.m_DefaultPose.Set(ClonePose(avatarSkeleton, *desc.m_DefaultPose, allocator));
        if (constant.m_DefaultPose.IsNull())
            return false;
    }
    constant.m_RootMotionBoneX = desc.m_BoneX;
    if (desc.m_BoneIndex == -1)
        return true;
    if (desc.m_BoneIndex < 0 || static_cast<uint32_t>(desc.m_BoneIndex) >= avatarSkeleton.m_NodeCount)
    {
        ErrorStringMsg("Animation: the root-motion bone %d is not a node of the avatar's %u",
                       desc.m_BoneIndex, avatarSkeleton.m_NodeCount);
        return false;
    }
    const uint32_t* ids = avatarSkeleton.m_NodeIDs.Get();
    if (const Skeleton* given = desc.m_Skeleton)
    {
        const uint32_t* chainIDs = given->m_NodeIDs.Get();
        if (given->m_NodeCount == 0 || chainIDs == nullptr || given->m_Nodes.IsNull() || ids == nullptr ||
            chainIDs[given->m_NodeCount - 1] != ids[desc.m_BoneIndex])
        {
            ErrorStringMsg("Animation: the root-motion skeleton does not end at the root-motion bone %d",
                           desc.m_BoneIndex);
            return false;
        }
    }
    constant.m_RootMotionBoneIndex = desc.m_BoneIndex;
    if (human != nullptr)
        return true;
    Skeleton* chain = desc.m_Skeleton != nullptr
                          ? CloneSkeleton(*desc.m_Skeleton, allocator)
                          : CreateRootMotionSkeleton(avatarSkeleton, desc.m_BoneIndex, allocator);
    if (chain == nullptr)
        return false;
    constant.m_RootMotionSkeleton.Set(chain);
    constant.m_RootMotionSkeletonIndexCount = chain->m_NodeCount;
    if (!NewIndexArray(constant.m_RootMotionSkeletonIndexArray, chain->m_NodeCount, allocator))
        return false;
    if (ids != nullptr && !chain->m_NodeIDs.IsNull())
        SkeletonBuildIndexArray(constant.m_RootMotionSkeletonIndexArray.Get(), *chain, avatarSkeleton);
    return true;
}

} // namespace

Skeleton* CreateRootMotionSkeleton(const Skeleton& skeleton, int32_t bone,
                                   memory::RuntimeBaseAllocator& allocator)
{
    const SkeletonNode* nodes = skeleton.m_Nodes.Get();
    if (bone < 0 || static_cast<uint32_t>(bone) >= skeleton.m_NodeCount || nodes == nullptr)
        return nullptr;
    // The chain's length, bounded by the node count so that a parent loop ends.
    uint32_t length = 0;
    for (int32_t j = bone;
         j >= 0 && static_cast<uint32_t>(j) < skeleton.m_NodeCount && length <= skeleton.m_NodeCount;
         j = nodes[j].m_ParentIndex)
        ++length;
    if (length > skeleton.m_NodeCount)
        return nullptr;
    Skeleton* chain = NewRecord<Skeleton>(allocator);
    if (chain == nullptr)
        return nullptr;
    chain->m_NodeCount = length;
    void* nodeBlock = allocator.Allocate(sizeof(SkeletonNode) * length, alignof(SkeletonNode));
    void* idBlock = allocator.Allocate(sizeof(uint32_t) * length, alignof(uint32_t));
    if (nodeBlock == nullptr || idBlock == nullptr)
    {
        if (nodeBlock != nullptr)
            allocator.Deallocate(nodeBlock);
        if (idBlock != nullptr)
            allocator.Deallocate(idBlock);
        allocator.Deallocate(chain);
        return nullptr;
    }
    SkeletonNode* chainNodes = static_cast<SkeletonNode*>(nodeBlock);
    uint32_t* chainIDs = static_cast<uint32_t*>(idBlock);
    const uint32_t* ids = skeleton.m_NodeIDs.Get();
    uint32_t k = length;
    for (int32_t j = bone; k > 0; j = nodes[j].m_ParentIndex)
    {
        --k;
        new (chainNodes + k) SkeletonNode();
        chainNodes[k].m_ParentIndex = static_cast<int32_t>(k) - 1;
        chainIDs[k] = ids != nullptr ? ids[j] : 0;
    }
    chain->m_Nodes.Set(chainNodes);
    chain->m_NodeIDs.Set(chainIDs);
    return chain;
}

void DestroyRootMotionSkeleton(Skeleton* skeleton, memory::RuntimeBaseAllocator& allocator)
{
    DestroySkeletonCopy(skeleton, allocator);
}

AvatarConstant* CreateAvatarConstant(const Skeleton& skeleton, const SkeletonPose& pose,
                                     const HumanConstant* human, memory::RuntimeBaseAllocator& allocator)
{
    return CreateAvatarConstant(skeleton, pose, human, AvatarRootMotionDesc(), allocator);
}

AvatarConstant* CreateAvatarConstant(const Skeleton& skeleton, const SkeletonPose& pose,
                                     const HumanConstant* human, const AvatarRootMotionDesc& rootMotion,
                                     memory::RuntimeBaseAllocator& allocator)
{
    AvatarConstant* constant = NewRecord<AvatarConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    auto fail = [&]()
    {
        DestroyAvatarConstant(constant, allocator);
        return nullptr;
    };

    Skeleton* avatarSkeleton = CloneSkeleton(skeleton, allocator);
    if (avatarSkeleton == nullptr)
        return fail();
    constant->m_AvatarSkeleton.Set(avatarSkeleton);
    constant->m_AvatarSkeletonPose.Set(ClonePose(skeleton, pose, allocator));
    if (constant->m_AvatarSkeletonPose.IsNull())
        return fail();
    constant->m_SkeletonNameIDCount = skeleton.m_NodeCount;
    if (!CopyArray(constant->m_SkeletonNameIDArray, skeleton.m_NodeIDs.Get(), skeleton.m_NodeCount,
                   allocator))
        return fail();

    if (!BuildRootMotion(*constant, *avatarSkeleton, human, rootMotion, allocator))
        return fail();

    if (human == nullptr)
        return constant;
    HumanConstant* humanCopy = CloneHuman(*human, allocator);
    if (humanCopy == nullptr)
        return fail();
    constant->m_Human.Set(humanCopy);
    const Skeleton* humanSkeleton = humanCopy->m_HumanSkeleton.Get();
    const uint32_t humanNodes = humanSkeleton == nullptr ? 0 : humanSkeleton->m_NodeCount;
    constant->m_HumanSkeletonIndexCount = humanNodes;
    constant->m_HumanSkeletonReverseIndexCount = skeleton.m_NodeCount;
    if (!NewIndexArray(constant->m_HumanSkeletonIndexArray, humanNodes, allocator) ||
        !NewIndexArray(constant->m_HumanSkeletonReverseIndexArray, skeleton.m_NodeCount, allocator))
        return fail();
    if (humanNodes != 0)
    {
        SkeletonBuildIndexArray(constant->m_HumanSkeletonIndexArray.Get(), *humanSkeleton, *avatarSkeleton);
        if (skeleton.m_NodeCount != 0)
            SkeletonBuildReverseIndexArray(constant->m_HumanSkeletonReverseIndexArray.Get(),
                                           constant->m_HumanSkeletonIndexArray.Get(), *humanSkeleton,
                                           *avatarSkeleton);
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    DestroySkeletonPose(constant->m_AvatarSkeletonPose.Get(), allocator);
    DestroySkeletonCopy(constant->m_AvatarSkeleton.Get(), allocator);
    DestroyHumanCopy(constant->m_Human.Get(), allocator);
    FreeArray(constant->m_HumanSkeletonIndexArray, allocator);
    FreeArray(constant->m_HumanSkeletonReverseIndexArray, allocator);
    FreeArray(constant->m_SkeletonNameIDArray, allocator);
    DestroySkeletonPose(constant->m_DefaultPose.Get(), allocator);
    DestroySkeletonCopy(constant->m_RootMotionSkeleton.Get(), allocator);
    FreeArray(constant->m_RootMotionSkeletonIndexArray, allocator);
    allocator.Deallocate(constant);
}

} // namespace vovoraz
