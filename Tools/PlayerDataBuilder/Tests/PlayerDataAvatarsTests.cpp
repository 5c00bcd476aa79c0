// The description's avatars: what the description refuses, and a humanoid avatar built in-process and
// read back through the engine's loader, with the animator of the level naming it: the skeleton, the
// human and its node maps as described, and the animator binding the human's transforms below it while
// the node outside the human stays unbound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Assets/Avatar.h"
#include "Runtime/Animation/Bindings/AvatarTransformBindings.h"
#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/LoadingAndIntegration.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tests/MemoryLabelLeakListener.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/PlayerDataBuilder/PlayerDataDescription.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"
#include "Tools/PlayerDataBuilder/Tests/PlayerDataReadBack.h"

namespace
{
// The rig's nodes after the root: name, parent index; "Chest" lies between the spine and the head and
// arms without being a named bone, "Prop" hangs off the spine outside the human.
struct RigNode
{
    // A single path component, because RigPaths joins these with slashes; the root's is empty.
    const char* name;
    // Index into kRig of an earlier entry, or -1 for the root.
    int parent;
};
// Parents come before their children, so the loops over this table can resolve a parent in one
// forward pass. The tests also quote positions as plain numbers, such as 4 for "Head" and 16 for
// "RightHand", so inserting or moving an entry means updating those expectations.
const RigNode kRig[] = {{"", -1},
                        {"Hips", 0},
                        {"Spine", 1},
                        {"Chest", 2},
                        {"Head", 3},
                        {"LeftUpperLeg", 1},
                        {"LeftLowerLeg", 5},
                        {"LeftFoot", 6},
                        {"RightUpperLeg", 1},
                        {"RightLowerLeg", 8},
                        {"RightFoot", 9},
                        {"LeftUpperArm", 3},
                        {"LeftLowerArm", 11},
                        {"LeftHand", 12},
                        {"RightUpperArm", 3},
                        {"RightLowerArm", 14},
                        {"RightHand", 15},
                        {"Prop", 2}};
constexpr size_t kRigNodes = sizeof(kRig) / sizeof(kRig[0]);
// The prop has to stay the last entry: with it left out, the human's nodes keep the numbers 0 to
// 16 they have in kRig, and the read-back test relies on that.
constexpr size_t kProp = kRigNodes - 1;
// Has to follow the position of "Chest" in kRig.
constexpr size_t kChest = 3;

// Gives the slash-separated path of each rig node, indexed like kRig. The root's path stays empty.
std::vector<std::string> RigPaths()
{
    std::vector<std::string> paths(kRigNodes);
    for (size_t i = 1; i < kRigNodes; ++i)
    {
        const std::string& parent = paths[size_t(kRig[i].parent)];
        // Children of the root take their bare name, without a leading slash. The prop (17) has
        // parent 2, whose path is already "Hips/Spine", so it becomes "Hips/Spine/Prop".
        paths[i] = parent.empty() ? kRig[i].name : parent + "/" + kRig[i].name;
    }
    return paths;
}

// The avatar's "nodes" (each later node lifted by its index along y) and "human" with every rig bone.
std::string RigAvatar(const std::string& humanExtra = "")
{
    // humanExtra is pasted inside the "human" object straight after the scale, so it must be empty
    // or start with a comma, as in `, "armTwist": 2`.
    const std::vector<std::string> paths = RigPaths();
    // The root is an empty object, since the description refuses a name or parent on node 0. Node
    // 4 then follows as "Head" with parent 3 and position [0, 4, 0], a different height for each
    // node, so that a pose stored under the wrong index shows up.
    std::string nodes = R"([{})";
    for (size_t i = 1; i < kRigNodes; ++i)
        nodes += R"(, {"name": ")" + std::string(kRig[i].name) + R"(", "parent": )" +
                 std::to_string(kRig[i].parent) + R"(, "position": [0, )" + std::to_string(i) + R"(, 0]})";
    nodes += "]";
    std::string bones;
    for (size_t i = 1; i < kRigNodes; ++i)
    {
        // The chest is left out although vovoraz has a kChest bone. This gives the human a node
        // that is needed only to connect the spine to the head and arms.
        if (i == kProp || i == kChest)
            continue;
        bones += std::string(bones.empty() ? "" : ", ") + "\"" + kRig[i].name + "\": \"" + paths[i] + "\"";
    }
    return R"({"path": "rigs/stick", "nodes": )" + nodes + R"(, "human": {"bones": {)" + bones +
           R"(}, "scale": 1.5)" + humanExtra + "}}";
}

// A level whose "Rig" carries an animator naming the avatar, with the rig's transforms below it.
std::string RigDescription(const std::string& avatars)
{
    // The object "Rig" stands for node 0, and its asset path must equal the "path" that RigAvatar
    // writes.
    std::string objects = R"({"name": "Rig", "components": [{"class": "Animator", "fields":
        {"m_Avatar": {"asset": "rigs/stick"}}}]})";
    // Scene objects refer to their parent by name where avatar nodes use an index, so the names in
    // kRig must be distinct. Nodes with parent 0 go below "Rig", because the root has no name of
    // its own.
    for (size_t i = 1; i < kRigNodes; ++i)
        objects +=
            R"(, {"name": ")" + std::string(kRig[i].name) + R"(", "parent": ")" +
            (kRig[i].parent == 0 ? std::string("Rig") : std::string(kRig[size_t(kRig[i].parent)].name)) +
            "\"}";
    return R"({"scene": {"path": "Assets/Scenes/Rig.durez", "objects": [)" + objects + R"(]},
               "avatars": [)" +
           avatars + "]}";
}

TEST(PlayerDataAvatars, TheDescriptionRefusesBadAvatars)
{
    struct Case
    {
        std::string avatar;
        // A part of the expected message, searched for anywhere in the error text.
        const char* error;
    };
    // Leaves both the node array and the avatar object open; each case appends its nodes or keys
    // and closes them.
    const std::string root = R"({"path": "a", "nodes": [{})";
    // Some entries break more than one rule and so also fix which error is reported: the one with
    // scale 0 lacks the spine as well, yet expects the scale message. The leg case moves the bone
    // to the prop, an existing node that no other bone uses, so that only the rule about lying
    // below the upper leg is broken.
    const Case cases[] = {
        {R"({"nodes": [{}]})", "avatars[0].path: is missing"},
        {R"({"path": "a"})", "avatars[0].nodes: must list the root node at least"},
        {R"({"path": "a", "nodes": [{"name": "Root"}]})", "node 0 is the root: it has no name and no parent"},
        {root + R"(, {"name": "A", "parent": 1}]})", "node 1: its parent must be an earlier node"},
        {root + R"(, {"name": "A/B", "parent": 0}]})", "node 1 needs a name of one path component"},
        {root + R"(, {"name": "A", "parent": 0}, {"name": "A", "parent": 0}]})",
         "node 2: the path \"A\" is an earlier node's"},
        {root + R"(, {"name": "A", "parent": 0, "rotation": [0, 0, 0, 0]}]})",
         "nodes[1].rotation: must not be the zero quaternion"},
        {root + R"(, {"name": "A", "parent": 0, "position": [0, 1]}]})",
         "nodes[1].position: must be an array of 3"},
        {root + R"(, {"name": "A", "parent": 0.5}]})", "nodes[1].parent: must be a whole number"},
        {root + R"(, {"name": "A", "parent": 0}], "human": {"bones": {"Tail": "A"}}})",
         "\"Tail\" is no human bone"},
        {root + R"(, {"name": "A", "parent": 0}], "human": {"bones": {"Hips": "B"}}})",
         "Hips: \"B\" is not the path of a node of the avatar"},
        {root + R"(, {"name": "A", "parent": 0}], "human": {"bones": {"Hips": "A", "Spine": "A"}}})",
         "Spine: its node is another bone's"},
        {root + R"(, {"name": "A", "parent": 0}], "human": {"bones": {"Hips": "A"}}})",
         "needs the bone Spine"},
        {root + R"(, {"name": "A", "parent": 0}], "human": {"bones": {"Hips": "A"}, "scale": 0}})",
         "human.scale: must hold numbers"},
        {root + R"(], "human": {}})", "human.bones: must be an object"},
        {RigAvatar().replace(RigAvatar().find("\"LeftLowerLeg\": \"Hips/LeftUpperLeg/LeftLowerLeg\""),
                             std::string("\"LeftLowerLeg\": \"Hips/LeftUpperLeg/LeftLowerLeg\"").size(),
                             "\"LeftLowerLeg\": \"Hips/Spine/Prop\""),
         "LeftLowerLeg must lie below LeftUpperLeg"},
        {RigAvatar(R"(, "armTwist": 2)"), "human.armTwist: must hold numbers"},
        {R"({"path": "a", "nodes": [{}], "skin": 1})", "unknown key \"skin\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.avatar);
        // The scene around the avatar is the same small one for each case, so the avatar is the
        // only part that varies.
        const std::string text =
            R"({"scene": {"path": "Assets/Scenes/S.durez", "objects": [{"name": "Root"}]},
                                     "avatars": [)" +
            c.avatar + "]}";
        // Declared inside the loop so that no result or message carries over from the case before.
        PlayerDataDescription description;
        std::string error;
        EXPECT_FALSE(ParsePlayerDataDescription(text, description, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The rig itself is accepted, its paths derived from the names.
    PlayerDataDescription description;
    std::string error;
    // The cases with a moved leg and an arm twist start from this same avatar, so its acceptance
    // shows that their change alone causes the refusal.
    ASSERT_TRUE(ParsePlayerDataDescription(RigDescription(RigAvatar()), description, error)) << error;
    ASSERT_EQ(description.avatars.size(), 1u);
    // The name is the last component of the path "rigs/stick".
    EXPECT_EQ(description.avatars[0].name, "stick");
    EXPECT_EQ(description.avatars[0].nodes[kProp].path, "Hips/Spine/Prop");
    EXPECT_EQ(description.avatars[0].human.boneNodes[vovoraz::kHead], 4);
    // A bone the description doesn't name holds -1, even though a node called "Chest" exists.
    EXPECT_EQ(description.avatars[0].human.boneNodes[vovoraz::kChest], -1);
}

class PlayerDataAvatarsTest : public ::testing::Test
{
protected:
    void SetUp() override { ExemptMemoryLabelFromThisTest(kMemNewDelete); }
    // As a fixture member it outlives the locals of the test body, the engine included.
    TemporaryDirectory folder{"builder-avatars"};
};

TEST_F(PlayerDataAvatarsTest, ABuiltHumanoidIsReadBackAndBindsTheAnimatorsTransforms)
{
    PlayerDataDescription description;
    std::string error;
    ASSERT_TRUE(ParsePlayerDataDescription(RigDescription(RigAvatar()), description, error)) << error;
    PlayerDataEngine engine(nullptr, PlayerDataScripting::kNone);
    ASSERT_TRUE(engine.IsReady());
    PlayerDataBuild build;
    ASSERT_TRUE(BuildPlayerData(description, PlayerDataArchiveMode::kNone, build, error)) << error;
    ASSERT_TRUE(LoadBuiltResourcesAndLevel(folder, build));

    dynamic_array<Object*> found(kMemTempAlloc);
    FindAllObjectsOfType(Avatar::GetClassRuntimeType(), found, ObjectSortMode::kByInstanceID);
    // Exactly one avatar is expected, so found[0] can only be the one just built.
    ASSERT_EQ(found.size(), 1u);
    auto* avatar = static_cast<Avatar*>(found[0]);
    EXPECT_EQ(avatar->GetRuntimeType()->persistentTypeID, kAvatarClassID);
    EXPECT_STREQ(avatar->GetName(), "stick");
    EXPECT_GT(avatar->GetAvatarSize(), 0u);
    const vovoraz::AvatarConstant* constant = avatar->GetAvatarConstant();
    ASSERT_NE(constant, nullptr);
    ASSERT_TRUE(AvatarHasHuman(avatar));
    const std::vector<std::string> paths = RigPaths();
    const vovoraz::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    ASSERT_EQ(skeleton.m_NodeCount, kRigNodes);
    for (size_t i = 0; i < kRigNodes; ++i)
    {
        EXPECT_EQ(skeleton.m_Nodes[i].m_ParentIndex, kRig[i].parent) << i;
        // The ID is the checksum of the whole path, not of the node's name.
        EXPECT_EQ(skeleton.m_NodeIDs[i], ComputeCrc32(paths[i].data(), paths[i].size())) << paths[i];
        // Small whole numbers are exact in a float, so plain equality works. The root has no
        // position in the description and is expected at 0.
        EXPECT_EQ(constant->m_AvatarSkeletonPose->m_Poses[i].t.y, float(i)) << paths[i];
        if (i != 0)
            EXPECT_EQ(std::string(avatar->StringFromID(skeleton.m_NodeIDs[i])), paths[i]);
    }
    // The human skeleton is every node but the prop; each bone on its described node.
    const vovoraz::HumanConstant& human = *constant->m_Human;
    EXPECT_EQ(human.m_HumanScale, 1.5f);
    // The description sets no arm twist, so 0.5 is the value the build supplies by itself.
    EXPECT_EQ(human.m_UpperArmTwist, 0.5f);
    // 17 of the 18 nodes: the root and the chest count although neither is a named bone.
    ASSERT_EQ(human.m_HumanSkeleton->m_NodeCount, kRigNodes - 1);
    ASSERT_EQ(constant->m_HumanSkeletonIndexCount, kRigNodes - 1);
    // The map is the identity only because the prop comes after all the human's nodes.
    for (uint32_t h = 0; h < kRigNodes - 1; ++h)
        EXPECT_EQ(constant->m_HumanSkeletonIndexArray[h], int32_t(h)) << "human node " << h;
    // The reverse map goes from avatar node to human node, with -1 for a node outside the human.
    EXPECT_EQ(constant->m_HumanSkeletonReverseIndexArray[kProp], -1);
    EXPECT_EQ(human.m_BoneNodeIndex[vovoraz::kHead], 4);
    EXPECT_EQ(human.m_BoneNodeIndex[vovoraz::kRightHand], 16);
    EXPECT_EQ(human.m_BoneNodeIndex[vovoraz::kChest], -1);
    EXPECT_EQ(human.m_BoneMass[vovoraz::kHips], vovoraz::kHumanBoneMass[vovoraz::kHips]);

    // The level's animator names the avatar and binds the human's transforms below it.
    dynamic_array<Object*> animators(kMemTempAlloc);
    FindAllObjectsOfType(Animator::GetClassRuntimeType(), animators, ObjectSortMode::kByInstanceID);
    ASSERT_EQ(animators.size(), 1u);
    auto* animator = static_cast<Animator*>(animators[0]);
    // The stored ID is compared first and the resolved pointer next, which tells a wrong reference
    // from one that fails to resolve.
    EXPECT_EQ(animator->GetStoredAvatarInstanceID(), avatar->GetInstanceID());
    ASSERT_EQ(animator->GetAvatar(), avatar);
    // Filled in kRig order, so transforms[i] is the level's transform for avatar node i.
    std::vector<Transform*> transforms(kRigNodes, nullptr);
    transforms[0] = static_cast<Transform*>(GameObjectGetTransform(animator->GetGameObject()));
    for (size_t i = 1; i < kRigNodes; ++i)
    {
        Transform* parent = transforms[size_t(kRig[i].parent)];
        ASSERT_NE(parent, nullptr);
        // Looks only among the direct children and by name, so the order of siblings in the level
        // doesn't matter while the hierarchy still has to match.
        for (size_t c = 0; c < parent->GetChildrenCount(); ++c)
            if (std::string(parent->GetChild(c)->GetName()) == kRig[i].name)
                transforms[i] = parent->GetChild(c);
        ASSERT_NE(transforms[i], nullptr) << paths[i];
    }
    // The loaded avatar's constant binds the loaded transforms below the animator as the animator binds
    // them (the builder's engine runs no animators; the animator's own tests bind through it).
    vovoraz::memory::HeapAllocator allocator(kMemAnimation);
    // The bindings go back through this same allocator when they are destroyed below.
    AvatarTransformBindings* bindings = CreateAvatarTransformBindings(*transforms[0], *constant, allocator);
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->nodeCount, int32_t(kRigNodes));
    // The prop's transform was found in the level above, so its null entry comes from lying
    // outside the human and not from a missing object.
    for (size_t i = 0; i < kRigNodes; ++i)
        EXPECT_EQ(bindings->nodeTransforms[i], i == kProp ? nullptr : transforms[i]) << paths[i];
    // Released while the transforms they point to are still loaded; the unload comes last, as the
    // avatar, animator and transform pointers above all refer to loaded objects.
    DestroyAvatarTransformBindings(bindings, allocator);
    UnloadResourcesAndLevel();
}

} // namespace
