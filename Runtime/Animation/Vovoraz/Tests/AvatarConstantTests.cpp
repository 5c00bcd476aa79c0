/*
 * Builds avatar constants from small hand-made skeletons and checks what they hold: copies that
 * are independent of their sources, index maps between avatar and human skeleton matched by node
 * ID, and the root-motion bone with its chain. A constant is destroyed through the allocator that
 * made it, after which no block may be live. The failure tests first count the blocks of a
 * successful creation and then refuse from each of them in turn. The stick avatar and the Avatar
 * asset, which owns such a constant, are checked on the same records.
 */
#include "Runtime/Animation/Vovoraz/AvatarConstant.h"

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Vovoraz/HumanBody.h"
#include "Runtime/Animation/Vovoraz/HumanStickAvatar.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tests/LogCapture.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// Gives the expected ID of a stick avatar node, which is the CRC-32 of its slash-separated path.
uint32_t PathHash(const std::string& path)
{
    return ComputeCrc32(path.data(), path.size());
}

// A four-node avatar (0 - 1 - 2, 1 - 3) and a human skeleton of three nodes, two of which the avatar has
// (IDs 100 and 102), one it lacks (ID 900).
struct SmallAvatar
{
    // Member order matters: each pose is built from the skeleton declared before it. The human
    // description points at the other members, so it is usable only while this object lives.
    TestSkeleton avatar{{-1, 0, 1, 1}, {100, 101, 102, 103}};
    TestPose pose{avatar.Get()};
    TestSkeleton humanSkeleton{{-1, 0, 1}, {100, 900, 102}};
    TestPose reference{humanSkeleton.Get()};
    Hand left;
    HumanConstant human;

    SmallAvatar()
    {
        // Node i sits at x = i, so a copied pose entry can be told by its position.
        for (uint32_t i = 0; i < 4; ++i)
            pose[i].t = float3{float(i), 0.0f, 0.0f, 0.0f};
        reference[2].t = float3{0.0f, 5.0f, 0.0f, 0.0f};
        left.m_HandBoneIndex[0] = 2;
        human.m_HumanSkeleton.Set(&humanSkeleton.Get());
        human.m_ReferencePose.Set(&reference.Get());
        human.m_LeftHandData.Set(&left);
        human.m_HumanScale = 1.5f;
        // m_BoneNodeIndex counts nodes of the human skeleton, not of the avatar. The hips are
        // therefore the node with ID 900, which the avatar lacks.
        human.m_BoneNodeIndex[kHips] = 1;
    }
};
} // namespace

TEST(VovorazAvatarConstant, CopiesTheRecordsAndMapsTheSkeletonsByNodeID)
{
    SmallAvatar source;
    RecordingAllocator allocator;
    AvatarConstant* constant =
        CreateAvatarConstant(source.avatar.Get(), source.pose.Get(), &source.human, allocator);
    ASSERT_NE(constant, nullptr);
    // The copies do not share the sources' memory.
    source.pose[3].t.x = -1.0f;
    source.reference[2].t.y = -1.0f;
    source.left.m_HandBoneIndex[0] = 7;

    ASSERT_EQ(constant->m_AvatarSkeleton->m_NodeCount, 4u);
    EXPECT_EQ(constant->m_AvatarSkeleton->m_Nodes[3].m_ParentIndex, 1);
    EXPECT_EQ(constant->m_AvatarSkeletonPose->m_Count, 4u);
    // Still 3, the value from before the source was overwritten with -1.
    EXPECT_EQ(constant->m_AvatarSkeletonPose->m_Poses[3].t.x, 3.0f);
    ASSERT_EQ(constant->m_SkeletonNameIDCount, 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(constant->m_SkeletonNameIDArray[i], 100 + i);

    const HumanConstant& human = *constant->m_Human;
    EXPECT_EQ(human.m_HumanScale, 1.5f);
    EXPECT_EQ(human.m_BoneNodeIndex[kHips], 1);
    EXPECT_EQ(human.m_ReferencePose->m_Poses[2].t.y, 5.0f);
    EXPECT_EQ(human.m_LeftHandData->m_HandBoneIndex[0], 2);
    // The source sets only the left hand; a missing hand stays null in the copy and does not make
    // the creation fail.
    EXPECT_TRUE(human.m_RightHandData.IsNull());

    ASSERT_EQ(constant->m_HumanSkeletonIndexCount, 3u);
    // Indexed by human node, giving the avatar node of the same ID: 100 is node 0, 900 is not
    // found and gives -1, and 102 is node 2.
    const int32_t toAvatar[3] = {0, -1, 2};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(constant->m_HumanSkeletonIndexArray[i], toAvatar[i]) << i;
    ASSERT_EQ(constant->m_HumanSkeletonReverseIndexCount, 4u);
    // The opposite direction, indexed by avatar node: IDs 101 and 103 do not occur in the human
    // skeleton and give -1.
    const int32_t toHuman[4] = {0, -1, 2, -1};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(constant->m_HumanSkeletonReverseIndexArray[i], toHuman[i]) << i;
    EXPECT_TRUE(AvatarConstantIsHumanoid(*constant));

    DestroyAvatarConstant(constant, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazAvatarConstant, WithoutAHumanHasNoMapsAndAShortPoseIsFilledWithTheIdentity)
{
    SmallAvatar source;
    TestSkeleton twoNodes{{-1, 0}};
    // The pose has two entries for an avatar of four nodes.
    TestPose shortPose{twoNodes.Get()};
    shortPose[1].t.x = 9.0f;
    RecordingAllocator allocator;
    AvatarConstant* constant = CreateAvatarConstant(source.avatar.Get(), shortPose.Get(), nullptr, allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(constant->m_Human.IsNull());
    EXPECT_FALSE(AvatarConstantIsHumanoid(*constant));
    EXPECT_EQ(constant->m_HumanSkeletonIndexCount, 0u);
    EXPECT_TRUE(constant->m_HumanSkeletonIndexArray.IsNull());
    EXPECT_TRUE(constant->m_HumanSkeletonReverseIndexArray.IsNull());
    // The count follows the skeleton, not the pose given: entries 0 and 1 are copied, 2 and 3
    // become the identity, so each node index is valid in the pose.
    ASSERT_EQ(constant->m_AvatarSkeletonPose->m_Count, 4u);
    EXPECT_EQ(constant->m_AvatarSkeletonPose->m_Poses[1].t.x, 9.0f);
    EXPECT_TRUE(NearX(constant->m_AvatarSkeletonPose->m_Poses[3], xform{}));
    DestroyAvatarConstant(constant, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazAvatarConstant, ARefusedBlockGivesNullAndReturnsWhatWasTaken)
{
    SmallAvatar source;
    size_t blocks = 0;
    {
        RecordingAllocator counting;
        AvatarConstant* constant =
            CreateAvatarConstant(source.avatar.Get(), source.pose.Get(), &source.human, counting);
        ASSERT_NE(constant, nullptr);
        blocks = counting.sizes.size();
        DestroyAvatarConstant(constant, counting);
    }
    // Guards the loop below, which would pass without testing anything if no blocks had been
    // counted.
    ASSERT_GT(blocks, 10u);
    for (size_t refuse = 0; refuse < blocks; ++refuse)
    {
        RecordingAllocator allocator;
        allocator.refuseFrom = static_cast<int>(refuse);
        EXPECT_EQ(CreateAvatarConstant(source.avatar.Get(), source.pose.Get(), &source.human, allocator),
                  nullptr)
            << refuse;
        // The blocks taken before the refusal must be returned by the creation itself, since the
        // caller gets only null and has nothing to destroy.
        EXPECT_TRUE(allocator.live.empty()) << refuse;
    }
}

TEST(VovorazAvatarConstant, ASkeletonWithoutItsNodeIDsIsRefused)
{
    // The skeleton has two nodes, but m_NodeIDs is never set. The IDs are what the maps are
    // matched by and what the name ID array is filled from.
    SkeletonNode nodes[2] = {{-1, -1}, {0, -1}};
    Skeleton skeleton;
    skeleton.m_NodeCount = 2;
    skeleton.m_Nodes.Set(nodes);
    SkeletonPose pose;
    RecordingAllocator allocator;
    EXPECT_EQ(CreateAvatarConstant(skeleton, pose, nullptr, allocator), nullptr);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazStickAvatar, HasTheHumanBonesUnderTheirPathsAndOneUnmappedNode)
{
    RecordingAllocator allocator;
    AvatarConstant* constant = CreateStickAvatar(allocator);
    ASSERT_NE(constant, nullptr);
    const Skeleton& avatar = *constant->m_AvatarSkeleton;
    const HumanConstant& human = *constant->m_Human;
    ASSERT_EQ(avatar.m_NodeCount, kStickAvatarNodeCount);
    ASSERT_EQ(human.m_HumanSkeleton->m_NodeCount, kStickAvatarHumanNodeCount);
    EXPECT_EQ(avatar.m_NodeIDs[0], PathHash(""));
    EXPECT_EQ(avatar.m_NodeIDs[1], PathHash("Hips"));
    // Node 0 is the root, so each human bone sits one index after its bone number.
    EXPECT_EQ(avatar.m_NodeIDs[kLeftLowerArm + 1],
              PathHash("Hips/Spine/Chest/UpperChest/LeftShoulder/LeftUpperArm/LeftLowerArm"));
    EXPECT_EQ(avatar.m_NodeIDs[kStickAvatarNodeCount - 1], PathHash("Hips/Spine/Prop"));
    // The human nodes come first in the avatar and in the same order, so the map is the identity.
    // Only the extra node at the end has no human counterpart.
    for (uint32_t i = 0; i < kStickAvatarHumanNodeCount; ++i)
        EXPECT_EQ(constant->m_HumanSkeletonIndexArray[i], static_cast<int32_t>(i));
    EXPECT_EQ(constant->m_HumanSkeletonReverseIndexArray[kStickAvatarNodeCount - 1], -1);
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        const int32_t node = human.m_BoneNodeIndex[bone];
        ASSERT_EQ(node, bone + 1);
        // The axes are reached through the node's m_AxesIndex. The cast to unsigned relies on each
        // mapped bone having axes, as an index of -1 would become a huge one.
        const Axes& axes = human.m_HumanSkeleton->m_AxesList[static_cast<uint32_t>(
            human.m_HumanSkeleton->m_Nodes[static_cast<uint32_t>(node)].m_AxesIndex)];
        EXPECT_EQ(axes.m_Type, 1);
        EXPECT_EQ(axes.m_Length, kStickAvatarBoneLength[bone]);
    }
    DestroyAvatarConstant(constant, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(Avatar, HoldsItsConstantAndTellsWhetherItHasAHuman)
{
    EXPECT_FALSE(AvatarHasHuman(nullptr));
    SmallAvatar source;
    Avatar avatar;
    EXPECT_EQ(avatar.GetAvatarConstant(), nullptr);
    EXPECT_FALSE(AvatarHasHuman(&avatar));
    // An avatar can hold a constant and still have no human; the two are asked for separately.
    ASSERT_TRUE(avatar.SetAvatarConstant(source.avatar.Get(), source.pose.Get(), nullptr));
    EXPECT_NE(avatar.GetAvatarConstant(), nullptr);
    EXPECT_FALSE(AvatarHasHuman(&avatar));
    // Setting again replaces the constant already held, so the answer follows the latest call.
    ASSERT_TRUE(avatar.SetAvatarConstant(source.avatar.Get(), source.pose.Get(), &source.human));
    EXPECT_TRUE(AvatarHasHuman(&avatar));
    // A human description whose skeleton has no node is not a human.
    TestSkeleton empty{std::initializer_list<int32_t>{}};
    source.human.m_HumanSkeleton.Set(&empty.Get());
    // The reference pose was made for the former three-node skeleton, so it is removed along with
    // it.
    source.human.m_ReferencePose.Set(nullptr);
    ASSERT_TRUE(avatar.SetAvatarConstant(source.avatar.Get(), source.pose.Get(), &source.human));
    EXPECT_FALSE(AvatarHasHuman(&avatar));
    // The constant is made with the avatar's own allocator and is not destroyed here, because
    // adopting it hands ownership to the avatar.
    avatar.AdoptAvatarConstant(CreateStickAvatar(avatar.GetAllocator()));
    EXPECT_TRUE(AvatarHasHuman(&avatar));
    avatar.ClearAvatarConstant();
    EXPECT_FALSE(AvatarHasHuman(&avatar));
}

TEST(VovorazAvatarConstant, ARootMotionBoneWithoutAHumanGetsItsChainAndMap)
{
    // Bone 3 hangs below 1 below 0: the chain is 0 - 1 - 3, mapped back onto those avatar nodes.
    SmallAvatar source;
    // The default pose is separate from the avatar pose; z = 5 on node 1 occurs only here, so the
    // check below cannot pass with the wrong pose copied.
    TestPose defaults{source.avatar.Get()};
    defaults[1].t = float3{0.0f, 0.0f, 5.0f, 0.0f};
    AvatarRootMotionDesc desc;
    desc.m_DefaultPose = &defaults.Get();
    // No skeleton is given in the description, so the chain has to be derived from the bone's
    // parents.
    desc.m_BoneIndex = 3;
    desc.m_BoneX.t = float3{0.0f, 1.0f, 0.0f, 0.0f};
    RecordingAllocator allocator;
    AvatarConstant* constant =
        CreateAvatarConstant(source.avatar.Get(), source.pose.Get(), nullptr, desc, allocator);
    ASSERT_NE(constant, nullptr);
    defaults[1].t.z = -1.0f; // copied, not shared
    EXPECT_TRUE(AvatarConstantHasRootMotionBone(*constant));
    EXPECT_EQ(constant->m_RootMotionBoneIndex, 3);
    EXPECT_EQ(constant->m_RootMotionBoneX.t.y, 1.0f);
    ASSERT_FALSE(constant->m_DefaultPose.IsNull());
    EXPECT_EQ(constant->m_DefaultPose->m_Poses[1].t.z, 5.0f);
    const Skeleton& chain = *constant->m_RootMotionSkeleton;
    ASSERT_EQ(chain.m_NodeCount, 3u);
    ASSERT_EQ(constant->m_RootMotionSkeletonIndexCount, 3u);
    // Node 2 is not on the way to bone 3 and drops out. Chain entry 2 is thus avatar node 3, and
    // its parent index 1 counts chain entries, not avatar nodes.
    const int32_t parents[3] = {-1, 0, 1}, mapped[3] = {0, 1, 3};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(chain.m_Nodes[i].m_ParentIndex, parents[i]) << i;
        EXPECT_EQ(chain.m_NodeIDs[i], source.avatar.Get().m_NodeIDs[mapped[i]]) << i;
        EXPECT_EQ(constant->m_RootMotionSkeletonIndexArray[i], mapped[i]) << i;
    }
    DestroyAvatarConstant(constant, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(VovorazAvatarConstant, RootMotionDescriptionsItCannotUse)
{
    SmallAvatar source;
    // By ID, the last entry (102) is avatar node 2.
    TestSkeleton wrongEnd{{-1, 0}, {100, 102}}; // ends at node 2, not at the bone 3
    // The IDs 100, 101 and 103 are avatar nodes 0, 1 and 3, the same chain that would be derived
    // for bone 3.
    TestSkeleton rightEnd{{-1, 0, 1}, {100, 101, 103}};
    struct Case
    {
        const char* what;
        int32_t bone;
        const Skeleton* chain;
        bool human;
        bool made;
        bool chainBuilt;
        const char* error; // the logged error, null for none
    };
    // Only -1 means that there is no bone, and the constant is still made. The avatar has nodes 0
    // to 3, so 4 is the first index past the end; it and -2 are refused with an error.
    const Case cases[] = {
        {"no bone", -1, nullptr, false, true, false, nullptr},
        {"bone past the skeleton", 4, nullptr, false, false, false, "root-motion bone 4 is not a node"},
        {"negative bone other than -1", -2, nullptr, false, false, false,
         "root-motion bone -2 is not a node"},
        {"chain ending elsewhere", 3, &wrongEnd.Get(), false, false, false,
         "does not end at the root-motion bone"},
        {"chain given", 3, &rightEnd.Get(), false, true, true, nullptr},
        {"with a human the bone alone is kept", 3, nullptr, true, true, false, nullptr},
    };
    for (const Case& c : cases)
    {
        AvatarRootMotionDesc desc;
        desc.m_BoneIndex = c.bone;
        desc.m_Skeleton = c.chain;
        RecordingAllocator allocator;
        LogCapture capture;
        AvatarConstant* constant = CreateAvatarConstant(source.avatar.Get(), source.pose.Get(),
                                                        c.human ? &source.human : nullptr, desc, allocator);
        ASSERT_EQ(constant != nullptr, c.made) << c.what;
        // Where no error is expected, the search text is the general prefix, so a message carrying
        // it makes the count differ from 0.
        EXPECT_EQ(capture.Count(c.error != nullptr ? c.error : "Animation:"), c.error != nullptr ? 1u : 0u)
            << c.what;
        if (constant != nullptr)
        {
            EXPECT_EQ(constant->m_RootMotionBoneIndex, c.bone) << c.what;
            // The answer depends on the chain, not on the index alone: with a human,
            // m_RootMotionBoneIndex is 3 and yet the result is false.
            EXPECT_EQ(AvatarConstantHasRootMotionBone(*constant), c.chainBuilt) << c.what;
            if (c.chainBuilt)
            {
                // A given chain is mapped by ID like a derived one, so its last entry leads to
                // avatar node 3.
                EXPECT_EQ(constant->m_RootMotionSkeletonIndexArray[2], 3) << c.what;
            }
        }
        // In the refused cases this passes null, which must be accepted.
        DestroyAvatarConstant(constant, allocator);
        EXPECT_TRUE(allocator.live.empty()) << c.what;
    }
}

TEST(VovorazAvatarConstant, ARefusedRootMotionBlockGivesNullAndReturnsWhatWasTaken)
{
    SmallAvatar source;
    AvatarRootMotionDesc desc;
    // A default pose and a bone without a human make the creation take the root-motion blocks as
    // well, so the loop below also refuses those.
    desc.m_DefaultPose = &source.pose.Get();
    desc.m_BoneIndex = 3;
    size_t blocks = 0;
    {
        RecordingAllocator counting;
        AvatarConstant* constant =
            CreateAvatarConstant(source.avatar.Get(), source.pose.Get(), nullptr, desc, counting);
        ASSERT_NE(constant, nullptr);
        blocks = counting.sizes.size();
        DestroyAvatarConstant(constant, counting);
    }
    for (size_t refuse = 0; refuse < blocks; ++refuse)
    {
        RecordingAllocator allocator;
        allocator.refuseFrom = static_cast<int>(refuse);
        EXPECT_EQ(CreateAvatarConstant(source.avatar.Get(), source.pose.Get(), nullptr, desc, allocator),
                  nullptr)
            << refuse;
        EXPECT_TRUE(allocator.live.empty()) << refuse;
    }
}
