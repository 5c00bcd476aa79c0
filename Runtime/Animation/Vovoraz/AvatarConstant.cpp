/*
 * Deep-copies an avatar's skeleton, poses, human and root-motion data into one constant, frees
 * such a constant, and checks a stored one before it is used. CreateAvatarConstant attaches each
 * finished part to the constant before it makes the next, so one destroy call undoes a failure at
 * any step, and the same allocator must serve both. Node maps between the skeletons start as all
 * -1 and are filled once both skeletons exist. The check runs from the avatar skeleton outwards,
 * because its node count bounds the poses, maps and bone indices tested later.
 */
#include "Runtime/Animation/Vovoraz/AvatarConstant.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Animation/Vovoraz/HumanBody.h"
#include "Runtime/Logging/LogAssert.h"

namespace vovoraz
{

namespace
{

// Answers null when the allocator refuses. The value-initialised record matters: the destroy
// functions find out what was made by looking at its pointers. Records are later released by
// Deallocate alone, so T must not need its destructor run.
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
    // Each entry is copy-constructed into raw memory, and the slot is set only after the last one,
    // so a false answer leaves the slot as it was.
    for (uint32_t i = 0; i < count; ++i)
        new (entries + i) T(source[i]);
    slot.Set(entries);
    return true;
}

// Goes by the pointer and not by any count, so it also suits a record whose counts are set but
// whose arrays were never made. No destructors run for the entries.
template <class T>
void FreeArray(OffsetPtr<T>& slot, memory::RuntimeBaseAllocator& allocator)
{
    if (T* entries = slot.Get())
        allocator.Deallocate(entries);
    slot.Set(nullptr);
}

// Releases cloned skeletons, half-made clones and root-motion chains alike, since all have the
// same three arrays. The arrays go before the record because their slots live inside it.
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
    // A source with nodes but no ID array fails here just as a refused block does: with a node
    // count of 3 and null m_NodeIDs, CopyArray answers false and the whole clone is dropped. A
    // skeleton with no joint frames passes, as its axes count is 0.
    if (!CopyArray(copy->m_Nodes, source.m_Nodes.Get(), source.m_NodeCount, allocator) ||
        !CopyArray(copy->m_NodeIDs, source.m_NodeIDs.Get(), source.m_NodeCount, allocator) ||
        !CopyArray(copy->m_AxesList, source.m_AxesList.Get(), source.m_AxesCount, allocator))
    {
        DestroySkeletonCopy(copy, allocator);
        return nullptr;
    }
    return copy;
}

// The new pose is sized by skeleton and not by source, so source has to be a pose of that same
// skeleton. Null means that the pose could not be made.
SkeletonPose* ClonePose(const Skeleton& skeleton, const SkeletonPose& source,
                        memory::RuntimeBaseAllocator& allocator)
{
    SkeletonPose* copy = CreateSkeletonPose(skeleton, allocator);
    if (copy != nullptr)
        SkeletonPoseCopy(source, *copy);
    return copy;
}

// Also takes the half-made copy that CloneHuman gives up on. The record goes last, since the
// pointers to the other blocks are read from it.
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
    // A hand is copied as an array of one, so a single Deallocate in DestroyHumanCopy releases it.
    return CopyArray(slot, source.Get(), 1, allocator);
}

// Plain values are copied field by field, while the skeleton, pose and hands get blocks of their
// own, so the copy does not depend on the source's lifetime. A field added to HumanConstant has to
// be added here too, or the copy keeps its initial value.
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
    // The reference pose is copied only along with a skeleton, because ClonePose needs one for its
    // size. A source with a pose but no skeleton gives a copy without either, and that is not a
    // failure.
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
    // The short circuit stops further allocations once a part has failed; the parts already
    // attached are released below.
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
    // -1 stands for a node without a counterpart. CheckAvatarConstant accepts it in any map, so a
    // map that is never filled is still valid.
    std::fill(entries, entries + count, -1);
    slot.Set(entries);
    return true;
}

// The root-motion part of a constant: the default pose, the bone and, without a human, the chain and
// its map. False (logged for a bad description) when it cannot be made.
bool BuildRootMotion(AvatarConstant& constant, const Skeleton& avatarSkeleton, const HumanConstant* human,
                     const AvatarRootMotionDesc& desc, memory::RuntimeBaseAllocator& allocator)
{
    // Taken before the bone is looked at, so a description without a root-motion bone still keeps
    // its default pose.
    if (desc.m_DefaultPose != nullptr)
    {
        constant.m_DefaultPose.Set(ClonePose(avatarSkeleton, *desc.m_DefaultPose, allocator));
        if (constant.m_DefaultPose.IsNull())
            return false;
    }
    constant.m_RootMotionBoneX = desc.m_BoneX;
    // -1 asks for no root-motion bone: there is nothing to validate and no chain to build, and the
    // constant is complete as far as this part goes.
    if (desc.m_BoneIndex == -1)
        return true;
    // With -1 gone, this catches -2 and below as well as indices past the end: an avatar of 5
    // nodes accepts 0 to 4. The sign is tested first because the cast would turn a negative index
    // into a large one.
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
        // The chain runs from root to bone, so its last entry must be the root-motion bone. The
        // two are compared by ID because the skeletons number their nodes independently. The zero
        // count is tested first, since count - 1 would otherwise wrap around. A given chain is
        // tested for a human avatar too, although it is not stored there.
        if (given->m_NodeCount == 0 || chainIDs == nullptr || given->m_Nodes.IsNull() || ids == nullptr ||
            chainIDs[given->m_NodeCount - 1] != ids[desc.m_BoneIndex])
        {
            ErrorStringMsg("Animation: the root-motion skeleton does not end at the root-motion bone %d",
                           desc.m_BoneIndex);
            return false;
        }
    }
    constant.m_RootMotionBoneIndex = desc.m_BoneIndex;
    // With a human only the bone index is kept; the chain and its map are for avatars without one.
    if (human != nullptr)
        return true;
    // A chain from the description is cloned, never adopted, so the constant owns its chain in
    // both cases and the caller keeps the one it passed.
    Skeleton* chain = desc.m_Skeleton != nullptr
                          ? CloneSkeleton(*desc.m_Skeleton, allocator)
                          : CreateRootMotionSkeleton(avatarSkeleton, desc.m_BoneIndex, allocator);
    if (chain == nullptr)
        return false;
    // Attached before the map is allocated, so that a refusal there still lets
    // DestroyAvatarConstant find the chain.
    constant.m_RootMotionSkeleton.Set(chain);
    constant.m_RootMotionSkeletonIndexCount = chain->m_NodeCount;
    if (!NewIndexArray(constant.m_RootMotionSkeletonIndexArray, chain->m_NodeCount, allocator))
        return false;
    if (ids != nullptr && !chain->m_NodeIDs.IsNull())
        SkeletonBuildIndexArray(constant.m_RootMotionSkeletonIndexArray.Get(), *chain, avatarSkeleton);
    return true;
}

} // namespace

// Walks the parents twice: once to count the nodes and once to fill the chain from its end, so
// that the root lands at 0 and the bone last. For bone 7 with parents 7, 3, 0 the length is 3, the
// IDs are those of nodes 0, 3 and 7, and the parents become -1, 0 and 1. Answers null for a bone
// out of range, a parent loop or a refused block.
Skeleton* CreateRootMotionSkeleton(const Skeleton& skeleton, int32_t bone,
                                   memory::RuntimeBaseAllocator& allocator)
{
    const SkeletonNode* nodes = skeleton.m_Nodes.Get();
    if (bone < 0 || static_cast<uint32_t>(bone) >= skeleton.m_NodeCount || nodes == nullptr)
        return nullptr;
    // The chain's length, bounded by the node count so that a parent loop ends.
    uint32_t length = 0;
    // A parent outside the node range ends the chain just as -1 does. In a skeleton of 4 nodes a
    // loop runs on until length is 5, which the test below turns away, while a proper chain
    // through all 4 nodes stops at 4 and is accepted.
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
    // Neither block is attached to the chain yet, so whichever was made has to be given back by
    // hand, and then the record.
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
    // Repeats exactly the steps of the counting walk, so j stays in range for every entry written.
    // The parent read after the last entry may be -1, but k is 0 by then and it is not used as an
    // index.
    for (int32_t j = bone; k > 0; j = nodes[j].m_ParentIndex)
    {
        --k;
        new (chainNodes + k) SkeletonNode();
        // Chain nodes are renumbered, so each parent is simply the entry before, and entry 0 gets
        // -1. Only the order and the IDs come from the source; its joint frame indices are not
        // carried over.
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

// Copies everything it is given, so the arguments may go away afterwards. The avatar skeleton has
// to come first, as the root-motion chain and the human maps are built against the copy. Any
// failure gives null with nothing left allocated; some failures are logged, but a refused block
// here is not.
AvatarConstant* CreateAvatarConstant(const Skeleton& skeleton, const SkeletonPose& pose,
                                     const HumanConstant* human, const AvatarRootMotionDesc& rootMotion,
                                     memory::RuntimeBaseAllocator& allocator)
{
    AvatarConstant* constant = NewRecord<AvatarConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    // Returns null so that each failing step can clean up and leave in one statement. It must be
    // used only while each finished part is attached to the constant, because that is all it can
    // find.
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
    // A second copy of the IDs, apart from the one inside the cloned skeleton; the two are
    // released separately.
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
    // Attached at once, so a refused map below releases the human as well.
    constant->m_Human.Set(humanCopy);
    const Skeleton* humanSkeleton = humanCopy->m_HumanSkeleton.Get();
    const uint32_t humanNodes = humanSkeleton == nullptr ? 0 : humanSkeleton->m_NodeCount;
    // The forward map has one entry per human node and holds avatar indices; the reverse map has
    // one per avatar node and holds human indices. If human node 2 matches avatar node 5, forward
    // entry 2 is 5 and reverse entry 5 is 2.
    constant->m_HumanSkeletonIndexCount = humanNodes;
    constant->m_HumanSkeletonReverseIndexCount = skeleton.m_NodeCount;
    if (!NewIndexArray(constant->m_HumanSkeletonIndexArray, humanNodes, allocator) ||
        !NewIndexArray(constant->m_HumanSkeletonReverseIndexArray, skeleton.m_NodeCount, allocator))
        return fail();
    // The reverse map is built from the forward one, so the order of the two calls matters. For a
    // human without skeleton nodes the forward map has no block and the reverse map stays all -1.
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

// Takes finished constants and the partly built ones from a failed creation. It expects each part
// to be a block of its own from this allocator. The record is released last, because all the
// pointers are read from it.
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

// Has no skeleton, so CheckAvatarConstant would turn it down; DestroyAvatarConstant releases it
// like any other.
AvatarConstant* CreateEmptyAvatarConstant(memory::RuntimeBaseAllocator& allocator)
{
    return NewRecord<AvatarConstant>(allocator);
}

namespace
{
// The bones the limb, twist, foot-goal and body-frame routines read without testing for them.
constexpr HumanBoneIndex kRequiredBones[] = {kHips,          kSpine,        kHead,          kLeftUpperLeg,
                                             kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot,
                                             kRightFoot,     kLeftUpperArm, kRightUpperArm, kLeftLowerArm,
                                             kRightLowerArm, kLeftHand,     kRightHand};

// Carries the object's name into the log messages of the tests that several parts share. Both Fail
// overloads answer false, so a test can log and leave in one return. The name is kept as a pointer
// and must outlive the check.
class StoredAvatarCheck
{
public:
    explicit StoredAvatarCheck(const char* objectName) : m_Name(objectName != nullptr ? objectName : "") {}

    bool Fail(const char* what, uint32_t index, int64_t value)
    {
        ErrorStringMsg("Avatar \"%s\": %s (entry %u holds %lld); its stored constant is not used", m_Name,
                       what, index, static_cast<long long>(value));
        return false;
    }
    bool Fail(const char* what)
    {
        ErrorStringMsg("Avatar \"%s\": %s; its stored constant is not used", m_Name, what);
        return false;
    }

    // Parents before their nodes, joint frames inside the frame list, one ID per node.
    bool Skeleton(const vovoraz::Skeleton& skeleton, const char* nodesFault, const char* axesFault,
                  const char* idsFault)
    {
        const uint32_t count = skeleton.m_NodeCount;
        // An empty skeleton passes whatever its pointers are; the caller decides whether it counts
        // as absent.
        if (count == 0)
            return true;
        if (skeleton.m_Nodes.IsNull() || skeleton.m_NodeIDs.IsNull())
            return Fail(idsFault);
        if (skeleton.m_AxesCount != 0 && skeleton.m_AxesList.IsNull())
            return Fail(axesFault);
        const SkeletonNode* nodes = skeleton.m_Nodes.Get();
        for (uint32_t i = 0; i < count; ++i)
        {
            // A parent strictly before its node rules out loops and lets a pose be worked out in
            // one forward pass. Node 3 may name -1 to 2, and node 0 only -1. The index is widened
            // to a signed 64-bit value because an unsigned comparison would turn -1 into the
            // largest number and reject every root.
            if (nodes[i].m_ParentIndex < -1 || nodes[i].m_ParentIndex >= int64_t(i))
                return Fail(nodesFault, i, nodes[i].m_ParentIndex);
            // -1 means no joint frame, and it is the only value that passes when the skeleton has
            // no frames.
            if (nodes[i].m_AxesIndex < -1 || nodes[i].m_AxesIndex >= int64_t(skeleton.m_AxesCount))
                return Fail(axesFault, i, nodes[i].m_AxesIndex);
        }
        return true;
    }

    // count entries of values, each -1 or below limit.
    bool Indices(const OffsetPtr<int32_t>& values, uint32_t count, uint32_t limit, const char* what)
    {
        if (count == 0)
            return true;
        if (values.IsNull())
            return Fail(what);
        const int32_t* entries = values.Get();
        // With a limit of 0 only -1 passes, which is how a map towards an absent skeleton is held
        // to being empty of matches.
        for (uint32_t i = 0; i < count; ++i)
            if (entries[i] < -1 || entries[i] >= int64_t(limit))
                return Fail(what, i, entries[i]);
        return true;
    }

private:
    const char* m_Name;
};

// A null pose does not fit, even for a skeleton of 0 nodes, so an optional pose has to be tested
// for null before this is asked.
bool PoseFits(const SkeletonPose* pose, uint32_t nodes)
{
    return pose != nullptr && pose->m_Count == nodes && (nodes == 0 || !pose->m_Poses.IsNull());
}
} // namespace

// Stops at the first fault, which is logged, and answers false. It also edits the constant:
// optional parts that are stored but empty are set to null, so later code needs to test only the
// pointer. Nothing is freed here, so the memory of a dropped part stays with its owner. The drops
// come before the tests that use the affected node counts.
bool CheckAvatarConstant(AvatarConstant& constant, const char* objectName)
{
    StoredAvatarCheck check(objectName);
    const Skeleton* avatarSkeleton = constant.m_AvatarSkeleton.Get();
    if (avatarSkeleton == nullptr)
        return check.Fail("it has no avatar skeleton");
    if (!check.Skeleton(*avatarSkeleton, "an avatar skeleton node's parent does not come before it",
                        "an avatar skeleton node names a joint frame it does not have",
                        "the avatar skeleton does not have one node ID per node"))
        return false;
    const uint32_t avatarNodes = avatarSkeleton->m_NodeCount;
    if (!PoseFits(constant.m_AvatarSkeletonPose.Get(), avatarNodes))
        return check.Fail("the avatar skeleton pose does not have one entry per avatar node");
    // An empty default pose counts as none. Without this step its count of 0 would fail the fit
    // test for any avatar that has nodes.
    if (const SkeletonPose* pose = constant.m_DefaultPose.Get(); pose != nullptr && pose->m_Count == 0)
        constant.m_DefaultPose.Set(nullptr);
    if (!constant.m_DefaultPose.IsNull() && !PoseFits(constant.m_DefaultPose.Get(), avatarNodes))
        return check.Fail("the default pose does not have one entry per avatar node");
    // The list is optional: a count of 0 passes, but a list that is present must cover every
    // avatar node.
    if (constant.m_SkeletonNameIDCount != 0 &&
        (constant.m_SkeletonNameIDCount != avatarNodes || constant.m_SkeletonNameIDArray.IsNull()))
        return check.Fail("the node ID list does not have one entry per avatar node");

    // The human: one with an empty skeleton is none.
    HumanConstant* human = constant.m_Human.Get();
    if (human != nullptr && (human->m_HumanSkeleton.IsNull() || human->m_HumanSkeleton->m_NodeCount == 0))
    {
        constant.m_Human.Set(nullptr);
        human = nullptr;
    }
    // 0 without a human, which then serves as the limit for the reverse map further down.
    const uint32_t humanNodes = human != nullptr ? human->m_HumanSkeleton->m_NodeCount : 0;
    if (human != nullptr)
    {
        if (!check.Skeleton(*human->m_HumanSkeleton, "a human skeleton node's parent does not come before it",
                            "a human skeleton node names a joint frame it does not have",
                            "the human skeleton does not have one node ID per node"))
            return false;
        if (!PoseFits(human->m_ReferencePose.Get(), humanNodes))
            return check.Fail("the human reference pose does not have one entry per human node");
        // Any bone may be absent (-1) at this point. The range is tested before the required
        // bones, so an index such as -5 is reported as out of range and not as a missing bone.
        for (uint32_t bone = 0; bone < uint32_t(kLastBone); ++bone)
            if (human->m_BoneNodeIndex[bone] < -1 || human->m_BoneNodeIndex[bone] >= int64_t(humanNodes))
                return check.Fail("a human bone names a node outside the human skeleton", bone,
                                  human->m_BoneNodeIndex[bone]);
        for (HumanBoneIndex bone : kRequiredBones)
            if (human->m_BoneNodeIndex[bone] < 0)
                return check.Fail("a bone every human needs is absent", uint32_t(bone), -1);
        // The finite test is needed beside the sign test because NaN compares false with
        // everything and would pass the second one.
        if (!std::isfinite(human->m_HumanScale) || human->m_HumanScale <= 0.0f)
            return check.Fail("the human scale is not a positive number");
        const bool has[2] = {human->m_HasLeftHand, human->m_HasRightHand};
        OffsetPtr<Hand>* hands[2] = {&human->m_LeftHandData, &human->m_RightHandData};
        for (int32_t side = 0; side < 2; ++side)
        {
            // Hand data stored without its flag is dropped, so from here on the pointer is set
            // exactly when the flag is.
            if (!has[side])
            {
                hands[side]->Set(nullptr);
                continue;
            }
            const Hand* hand = hands[side]->Get();
            if (hand == nullptr)
                return check.Fail("a hand the human has is not stored");
            for (uint32_t i = 0; i < uint32_t(kHandBoneCount); ++i)
                if (hand->m_HandBoneIndex[i] < -1 || hand->m_HandBoneIndex[i] >= int64_t(humanNodes))
                    return check.Fail("a finger bone names a node outside the human skeleton", i,
                                      hand->m_HandBoneIndex[i]);
        }
        // The counts are tied to the skeletons before the entries are read below, since Indices
        // takes the count as the length of the array.
        if (constant.m_HumanSkeletonIndexCount != humanNodes)
            return check.Fail("the human-to-avatar node map does not have one entry per human node");
        if (constant.m_HumanSkeletonReverseIndexCount != avatarNodes)
            return check.Fail("the avatar-to-human node map does not have one entry per avatar node");
    }
    else
    {
        // Without a human the forward map must be empty. A reverse map may still be stored with
        // one entry per avatar node, and the limit of 0 below then requires each entry to be -1.
        if (constant.m_HumanSkeletonIndexCount != 0)
            return check.Fail("a human-to-avatar node map is stored without a human");
        if (constant.m_HumanSkeletonReverseIndexCount != 0 &&
            constant.m_HumanSkeletonReverseIndexCount != avatarNodes)
            return check.Fail("the avatar-to-human node map does not have one entry per avatar node");
    }
    if (!check.Indices(constant.m_HumanSkeletonIndexArray, constant.m_HumanSkeletonIndexCount, avatarNodes,
                       "the human-to-avatar node map names a node outside the avatar skeleton") ||
        !check.Indices(constant.m_HumanSkeletonReverseIndexArray, constant.m_HumanSkeletonReverseIndexCount,
                       humanNodes, "the avatar-to-human node map names a node outside the human skeleton"))
        return false;

    // The root-motion bone and its chain.
    if (constant.m_RootMotionBoneIndex < -1 || constant.m_RootMotionBoneIndex >= int64_t(avatarNodes))
        return check.Fail("the root-motion bone is outside the avatar skeleton", 0,
                          constant.m_RootMotionBoneIndex);
    const Skeleton* chain = constant.m_RootMotionSkeleton.Get();
    if (chain != nullptr && chain->m_NodeCount == 0)
    {
        constant.m_RootMotionSkeleton.Set(nullptr);
        chain = nullptr;
    }
    const uint32_t chainNodes = chain != nullptr ? chain->m_NodeCount : 0;
    // Also covers an avatar without a chain, where the stored count has to be 0.
    if (constant.m_RootMotionSkeletonIndexCount != chainNodes)
        return check.Fail("the root-motion chain's node map does not have one entry per chain node");
    if (chain != nullptr)
    {
        if (!check.Skeleton(*chain, "a root-motion chain node's parent does not come before it",
                            "a root-motion chain node names a joint frame it does not have",
                            "the root-motion chain does not have one node ID per node"))
            return false;
        if (!check.Indices(constant.m_RootMotionSkeletonIndexArray, chainNodes, avatarNodes,
                           "the root-motion chain's node map names a node outside the avatar skeleton"))
            return false;
        // The bone is tested first because -1 would otherwise match a last map entry of -1. A
        // chain mapped to 0, 3, 7 needs bone 7. The last entry can be read because the chain is
        // not empty and Indices has found the map present. A bone without a chain passes, as
        // CreateAvatarConstant makes just that for a human avatar.
        if (constant.m_RootMotionBoneIndex < 0 ||
            constant.m_RootMotionSkeletonIndexArray[chainNodes - 1] != constant.m_RootMotionBoneIndex)
            return check.Fail("the root-motion chain does not end at the root-motion bone");
    }
    return true;
}

} // namespace vovoraz
