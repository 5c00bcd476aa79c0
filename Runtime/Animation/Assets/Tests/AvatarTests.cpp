// The avatar object: its stored form through the streamed and the type-tree reads (every record of a
// humanoid and of a generic rig with a root-motion chain kept), the refusal of stored indices and counts
// that leave what they index, cut-off bytes, and the users told when the constant changes.

#include "Runtime/Animation/Assets/Avatar.h"

#include "Runtime/Animation/Assets/Tests/ObjectBytes.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/Vovoraz/HumanBody.h"
#include "Runtime/Animation/Vovoraz/HumanStickAvatar.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using namespace vovoraz;

// Raised by the message callback, which is a free function registered without user data, so the
// count has to live outside the fixture. SetUp zeroes it, which lets each test compare against
// absolute values.
int g_ModifiedCalls = 0;

// An object that takes an avatar and counts "OnDidModifyAvatar".
class AvatarUserProbe : public NamedObject
{
    DECLARE_OBJECT_CLASS(AvatarUserProbe, NamedObject)
public:
    AvatarUserProbe(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), users(this, label)
    {
    }
    // The links are cleared in the destructor body, while the list member still exists, so a
    // destroyed probe does not stay linked to an avatar.
    ~AvatarUserProbe() override { UserListClear(users); }
    UserList users;
};
IMPLEMENT_OBJECT_CLASS(AvatarUserProbe, 90196, "", kObjectClassNone)

void OnAvatarModified(Object*, int32_t, MessageData&)
{
    // Counts calls without looking at the receiver. With one linked probe the number therefore
    // equals the messages the avatar sent.
    ++g_ModifiedCalls;
}

// Chooses the reader in ReadCopy and is the parameter of AvatarReadTest, so each of its tests runs
// once per read path.
enum class ReadKind
{
    kStreamed,
    kTypeTree
};

// Builds the object tables, type registry and message handler anew for each test and takes them
// down again. A test may leave its objects alive, because TearDown destroys whatever is left.
class AvatarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        InitializeRuntimeStatics();
        // A failed assertion here leaves SetUp at once. GoogleTest then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        // Base classes are registered before the classes built on them, and the type
        // initialization below runs once all of them are known.
        ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
        ASSERT_TRUE(NamedObject::RegisterClass("Core"));
        ASSERT_TRUE(Avatar::RegisterAvatarClass("Animation"));
        ASSERT_TRUE(AvatarUserProbe::RegisterClass("Tests"));
        InitializeAllRuntimeTypes();
        MessageHandler& messages = GetMessageHandler();
        InitializeMessageHandler(messages, Object::GetClassRuntimeType());
        CallRuntimeTypeInitializers();
        // The callback is bound to the probe's type, after the handler has been initialized and
        // before the handlers are resolved. A callback added later would not be part of that
        // resolve step.
        ASSERT_TRUE(RegisterMessageCallback(messages, AvatarUserProbe::GetClassRuntimeType(),
                                            kDidModifyAvatarMessage, &OnAvatarModified, nullptr));
        ResolveMessageHandlers(messages);
        g_ModifiedCalls = 0;
    }
    void TearDown() override
    {
        // Objects go first, while types, tables and message handler still exist: destroying an
        // avatar that has users sends them a message. The rest is then taken down roughly in the
        // reverse order of SetUp.
        dynamic_array<Object*> live(kMemTempAlloc);
        // The list is collected in full before the first object is destroyed, so destruction does
        // not disturb the search.
        FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        for (Object* object : live)
            DestroyObjectImmediately(object);
        live.clear();
        CallRuntimeTypeCleanups();
        CleanupMessageHandler(GetMessageHandler());
        DestroyObjectTablesAndTypeRegistry();
        ReleaseRuntimeStatics();
    }

    // Creates an object through its runtime type, as the engine does, and names it. The cast holds
    // because the type asked for is T's own. Gives null when production fails; the caller need not
    // destroy the result, since TearDown finds it.
    template <class T>
    T* New(const char* name)
    {
        T* object = static_cast<T*>(
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemAnimation, kCreateObjectDefault));
        if (object != nullptr)
            object->SetName(name);
        return object;
    }

    // The stick humanoid, its left hand given three finger bones.
    Avatar* NewStickAvatar(const char* name)
    {
        // The constant and the hand below both come from this avatar's allocator, so their memory
        // belongs with the avatar that adopts them.
        Avatar* avatar = New<Avatar>(name);
        if (avatar == nullptr)
            return nullptr;
        AvatarConstant* constant = CreateStickAvatar(avatar->GetAllocator());
        if (constant == nullptr)
            return nullptr;
        void* memory = avatar->GetAllocator().Allocate(sizeof(Hand), alignof(Hand));
        if (memory == nullptr)
            return nullptr;
        // Built in place in the allocator's memory, so there is no matching delete; the memory is
        // the allocator's to release.
        Hand* hand = new (memory) Hand();
        // Values are node indices in the human skeleton, written here as 1 + the body bone's
        // number. Only slots 0, 4 and 14 are set; the others keep the constructor's -1, which the
        // read test looks for in slot 1.
        hand->m_HandBoneIndex[0] = 1 + kLeftHand;
        hand->m_HandBoneIndex[4] = 1 + kLeftLowerArm;
        hand->m_HandBoneIndex[14] = 1 + kLeftUpperArm;
        // Pointer and flag are set together; the read test expects both for the left hand and
        // neither for the right.
        constant->m_Human->m_LeftHandData.Set(hand);
        constant->m_Human->m_HasLeftHand = true;
        // 1.25 and the 4.5 below are exact in binary floating point, so the read test can compare
        // them with literals by plain equality.
        constant->m_Human->m_HumanScale = 1.25f;
        constant->m_Human->m_BoneMass[kHead] = 4.5f;
        avatar->AdoptAvatarConstant(constant);
        // An entry outside the constant, in the avatar's own string table. The read test looks it
        // up by this ID in the copy.
        avatar->GetStringTable()[0x1234u] = "Hips/Spine";
        return avatar;
    }

    // A generic rig of four nodes, root-motion bone 2 with its chain.
    Avatar* NewRootMotionRig(const char* name)
    {
        Avatar* avatar = New<Avatar>(name);
        if (avatar == nullptr)
            return nullptr;
        // The skeleton, the pose and their arrays live on this function's stack and are only
        // pointed at. The rig relies on CreateAvatarConstant building its own records in the
        // avatar's allocator, since these are gone on return.
        SkeletonNode nodes[4];
        uint32_t ids[4] = {0u, 0xA1u, 0xA2u, 0xA3u};
        // Node 0 is the root, 1 hangs from 0, 2 from 1, and 3 from 0. Going up from bone 2 passes
        // 1 and 0, so node 3 lies off that path. Each parent comes before its child, as the
        // stored-form check demands.
        const int32_t parents[4] = {-1, 0, 1, 0};
        for (int i = 0; i < 4; ++i)
            nodes[i].m_ParentIndex = parents[i];
        Skeleton skeleton;
        skeleton.m_NodeCount = 4;
        skeleton.m_Nodes.Set(nodes);
        skeleton.m_NodeIDs.Set(ids);
        xform poses[4];
        // The x translation equals the node index, so a pose read back into the wrong slot shows
        // up as a wrong number.
        for (int i = 0; i < 4; ++i)
            poses[i].t = float3{float(i), 0.5f, 0.0f, 0.0f};
        SkeletonPose pose;
        pose.m_Count = 4;
        pose.m_Poses.Set(poses);
        AvatarRootMotionDesc motion;
        motion.m_BoneIndex = 2;
        motion.m_BoneX.t = float3{0.0f, 0.0f, 3.0f, 0.0f};
        AvatarConstant* constant =
            CreateAvatarConstant(skeleton, pose, nullptr, motion, avatar->GetAllocator());
        if (constant == nullptr)
            return nullptr;
        avatar->AdoptAvatarConstant(constant);
        return avatar;
    }

    // Writes the source to bytes once and reads those same bytes by the chosen path, so both paths
    // face identical input. The name given here should be replaced by the stored one. Gives null
    // only if the copy could not be created.
    Avatar* ReadCopy(Avatar& source, ReadKind kind, const char* name = "Copy")
    {
        Avatar* copy = New<Avatar>(name);
        if (copy == nullptr)
            return nullptr;
        const std::vector<uint8_t> bytes = animtests::StreamOf(source);
        if (kind == ReadKind::kStreamed)
        {
            // An EXPECT, so a failed read is reported and the copy still returned; the caller then
            // checks the constant itself.
            EXPECT_TRUE(animtests::ReadInto(*copy, bytes));
            return copy;
        }
        TypeTree tree;
        // The tree is built from the object that wrote the bytes, since it has to describe their
        // layout to the reader.
        BuildObjectTypeTree(source, tree, 0);
        // The memory reader takes a dynamic_array, hence the second copy of the bytes. It is
        // declared before the backend and the reader, and so outlives both.
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryCacheReader backend(stored);
        TypeTreeReader reader;
        // The range runs from 0 to the buffer's size, so the reader covers the whole stored
        // object.
        reader.Init(TypeTreeRoot(tree), &backend, 0, int64_t(stored.size()), 0, kMemTempAlloc);
        TypeTreeReaderTransferObject(reader, *copy);
        return copy;
    }
};

// Compares links, IDs and a sample of each joint frame: length, type, one limit and one rotation
// component. The counts are asserted first because the loops index both sides by a's counts. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectSameSkeleton(const Skeleton& a, const Skeleton& b, const char* what)
{
    ASSERT_EQ(a.m_NodeCount, b.m_NodeCount) << what;
    ASSERT_EQ(a.m_AxesCount, b.m_AxesCount) << what;
    for (uint32_t i = 0; i < a.m_NodeCount; ++i)
    {
        EXPECT_EQ(a.m_Nodes[i].m_ParentIndex, b.m_Nodes[i].m_ParentIndex) << what << " node " << i;
        EXPECT_EQ(a.m_Nodes[i].m_AxesIndex, b.m_Nodes[i].m_AxesIndex) << what << " node " << i;
        EXPECT_EQ(a.m_NodeIDs[i], b.m_NodeIDs[i]) << what << " node " << i;
    }
    for (uint32_t i = 0; i < a.m_AxesCount; ++i)
    {
        EXPECT_EQ(a.m_AxesList[i].m_Length, b.m_AxesList[i].m_Length) << what << " axes " << i;
        EXPECT_EQ(a.m_AxesList[i].m_Type, b.m_AxesList[i].m_Type) << what << " axes " << i;
        EXPECT_EQ(a.m_AxesList[i].m_LimitMax.z, b.m_AxesList[i].m_LimitMax.z) << what << " axes " << i;
        EXPECT_EQ(a.m_AxesList[i].m_PreRotation.w, b.m_AxesList[i].m_PreRotation.w) << what << " axes " << i;
    }
}

// Samples translation, rotation and scale of each entry, so a shift in the stored layout would
// show in at least one of them. The count is asserted first, as b is indexed by a's count.
void ExpectSamePose(const SkeletonPose& a, const SkeletonPose& b, const char* what)
{
    ASSERT_EQ(a.m_Count, b.m_Count) << what;
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        EXPECT_EQ(a.m_Poses[i].t.x, b.m_Poses[i].t.x) << what << " " << i;
        EXPECT_EQ(a.m_Poses[i].t.y, b.m_Poses[i].t.y) << what << " " << i;
        EXPECT_EQ(a.m_Poses[i].q.w, b.m_Poses[i].q.w) << what << " " << i;
        EXPECT_EQ(a.m_Poses[i].s.z, b.m_Poses[i].s.z) << what << " " << i;
    }
}

// An OffsetPtr carries no length, so each array comes with its count. When both counts are 0 the
// loop does not run and the pointers, which may be null, are not touched.
void ExpectSameIndices(const OffsetPtr<int32_t>& a, uint32_t countA, const OffsetPtr<int32_t>& b,
                       uint32_t countB, const char* what)
{
    ASSERT_EQ(countA, countB) << what;
    for (uint32_t i = 0; i < countA; ++i)
        EXPECT_EQ(a[i], b[i]) << what << " " << i;
}

// AvatarTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AvatarReadTest : public AvatarTest, public ::testing::WithParamInterface<ReadKind>
{
};

TEST_P(AvatarReadTest, AHumanoidKeepsEveryRecord)
{
    Avatar* source = NewStickAvatar("Stick");
    ASSERT_NE(source, nullptr);
    Avatar* copy = ReadCopy(*source, GetParam());
    ASSERT_NE(copy, nullptr);
    const AvatarConstant* a = source->GetAvatarConstant();
    const AvatarConstant* b = copy->GetAvatarConstant();
    ASSERT_NE(b, nullptr);
    // The copy was created as "Copy", so finding "Stick" shows that the name came from the stored
    // bytes.
    EXPECT_STREQ(copy->GetName(), "Stick");
    EXPECT_STREQ(copy->StringFromID(0x1234u), "Hips/Spine");
    EXPECT_TRUE(AvatarHasHuman(copy));
    ExpectSameSkeleton(*a->m_AvatarSkeleton, *b->m_AvatarSkeleton, "avatar skeleton");
    ExpectSamePose(*a->m_AvatarSkeletonPose, *b->m_AvatarSkeletonPose, "avatar pose");
    // The stick avatar has no default pose and no root motion. Those records must come back as
    // null pointers and index -1, not as empty blocks or bone 0.
    EXPECT_TRUE(b->m_DefaultPose.IsNull());
    EXPECT_TRUE(b->m_RootMotionSkeleton.IsNull());
    EXPECT_EQ(b->m_RootMotionBoneIndex, -1);
    ExpectSameIndices(a->m_HumanSkeletonIndexArray, a->m_HumanSkeletonIndexCount,
                      b->m_HumanSkeletonIndexArray, b->m_HumanSkeletonIndexCount, "human to avatar");
    ExpectSameIndices(a->m_HumanSkeletonReverseIndexArray, a->m_HumanSkeletonReverseIndexCount,
                      b->m_HumanSkeletonReverseIndexArray, b->m_HumanSkeletonReverseIndexCount,
                      "avatar to human");
    // Compared with fixed counts as well as with the source, so two equally empty arrays could not
    // pass.
    EXPECT_EQ(b->m_HumanSkeletonIndexCount, kStickAvatarHumanNodeCount);
    ASSERT_EQ(b->m_SkeletonNameIDCount, kStickAvatarNodeCount);
    for (uint32_t i = 0; i < b->m_SkeletonNameIDCount; ++i)
        EXPECT_EQ(a->m_SkeletonNameIDArray[i], b->m_SkeletonNameIDArray[i]) << i;

    const HumanConstant& ha = *a->m_Human;
    const HumanConstant& hb = *b->m_Human;
    ExpectSameSkeleton(*ha.m_HumanSkeleton, *hb.m_HumanSkeleton, "human skeleton");
    ExpectSamePose(*ha.m_ReferencePose, *hb.m_ReferencePose, "reference pose");
    for (int32_t bone = 0; bone < kLastBone; ++bone)
    {
        EXPECT_EQ(ha.m_BoneNodeIndex[bone], hb.m_BoneNodeIndex[bone]) << bone;
        EXPECT_EQ(ha.m_BoneMass[bone], hb.m_BoneMass[bone]) << bone;
    }
    // Literals set by NewStickAvatar. Comparing the two sides alone would also pass if the source
    // had never held these values.
    EXPECT_EQ(hb.m_BoneMass[kHead], 4.5f);
    EXPECT_EQ(hb.m_HumanScale, 1.25f);
    EXPECT_EQ(hb.m_UpperArmTwist, ha.m_UpperArmTwist);
    EXPECT_EQ(hb.m_LowerLegTwist, ha.m_LowerLegTwist);
    EXPECT_EQ(hb.m_ArmStretchLimit, ha.m_ArmStretchLimit);
    EXPECT_EQ(hb.m_LegStretchLimit, ha.m_LegStretchLimit);
    EXPECT_EQ(hb.m_HumanRootX.q.w, ha.m_HumanRootX.q.w);
    EXPECT_TRUE(hb.m_HasLeftHand);
    EXPECT_FALSE(hb.m_HasRightHand);
    EXPECT_TRUE(hb.m_RightHandData.IsNull()) << "a hand the human lacks is absent again";
    // Asserted because the loop below dereferences the hand.
    ASSERT_FALSE(hb.m_LeftHandData.IsNull());
    for (int32_t i = 0; i < kHandBoneCount; ++i)
        EXPECT_EQ(hb.m_LeftHandData->m_HandBoneIndex[i], ha.m_LeftHandData->m_HandBoneIndex[i]) << i;
    // An unset finger must stay -1; a 0 would name a real node, the first of the human skeleton.
    EXPECT_EQ(hb.m_LeftHandData->m_HandBoneIndex[1], -1);
}

TEST_P(AvatarReadTest, AGenericRigKeepsItsRootMotionChain)
{
    Avatar* source = NewRootMotionRig("Rig");
    ASSERT_NE(source, nullptr);
    Avatar* copy = ReadCopy(*source, GetParam());
    ASSERT_NE(copy, nullptr);
    const AvatarConstant* a = source->GetAvatarConstant();
    const AvatarConstant* b = copy->GetAvatarConstant();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(AvatarHasHuman(copy));
    EXPECT_TRUE(b->m_Human.IsNull()) << "an avatar without a human reads back without one";
    EXPECT_EQ(b->m_HumanSkeletonIndexCount, 0u);
    ExpectSameSkeleton(*a->m_AvatarSkeleton, *b->m_AvatarSkeleton, "avatar skeleton");
    ExpectSamePose(*a->m_AvatarSkeletonPose, *b->m_AvatarSkeletonPose, "avatar pose");
    EXPECT_EQ(b->m_RootMotionBoneIndex, 2);
    EXPECT_EQ(b->m_RootMotionBoneX.t.z, 3.0f);
    // Asserted before the chain skeleton is dereferenced below.
    ASSERT_TRUE(AvatarConstantHasRootMotionBone(*b));
    ExpectSameSkeleton(*a->m_RootMotionSkeleton, *b->m_RootMotionSkeleton, "root-motion chain");
    ExpectSameIndices(a->m_RootMotionSkeletonIndexArray, a->m_RootMotionSkeletonIndexCount,
                      b->m_RootMotionSkeletonIndexArray, b->m_RootMotionSkeletonIndexCount, "chain map");
    // The chain map lists avatar nodes and ends at the root-motion bone itself, so its last entry
    // is 2.
    EXPECT_EQ(b->m_RootMotionSkeletonIndexArray[b->m_RootMotionSkeletonIndexCount - 1], 2);
    // Whether this rig has a default pose is left open; the copy must agree with the source on it,
    // and the contents are compared only when there is one.
    ASSERT_EQ(a->m_DefaultPose.IsNull(), b->m_DefaultPose.IsNull());
    if (!a->m_DefaultPose.IsNull())
        ExpectSamePose(*a->m_DefaultPose, *b->m_DefaultPose, "default pose");
}

INSTANTIATE_TEST_SUITE_P(Reads, AvatarReadTest, ::testing::Values(ReadKind::kStreamed, ReadKind::kTypeTree),
                         [](const ::testing::TestParamInfo<ReadKind>& info) {
                             // Gives readable test names, ending in /Streamed or /TypeTree instead
                             // of /0 or /1.
                             return std::string(info.param == ReadKind::kStreamed ? "Streamed" : "TypeTree");
                         });

// Pins field names, types and order as text. A renamed field could still pass a streamed round
// trip, where the object's own code both writes and reads, but it would change these strings.
TEST_F(AvatarTest, TheStoredFieldsAreNamedAsTheObjectStoresThem)
{
    Avatar* avatar = NewRootMotionRig("Rig");
    ASSERT_NE(avatar, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*avatar, tree, 0);
    const TypeTreeIterator root(&tree, 0);
    std::string fields;
    // Next moves between siblings, so only direct children are listed and nested fields stay out.
    // Each name is followed by a space, hence the trailing one in the expected text.
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
        fields += std::string(it.Name()) + " ";
    EXPECT_EQ(fields, "m_Name m_AvatarSize m_Avatar m_TOS ");
    std::string constant;
    for (TypeTreeIterator it = root.FindChild("m_Avatar").FirstChild(); !it.IsNull(); it = it.Next())
        constant += std::string(it.Name()) + ":" + it.Type() + " ";
    EXPECT_EQ(constant, "m_AvatarSkeleton:OffsetPtr m_AvatarSkeletonPose:OffsetPtr m_DefaultPose:OffsetPtr "
                        "m_SkeletonNameIDArray:vector m_Human:OffsetPtr m_HumanSkeletonIndexArray:vector "
                        "m_HumanSkeletonReverseIndexArray:vector m_RootMotionBoneIndex:int "
                        "m_RootMotionBoneX:xform m_RootMotionSkeleton:OffsetPtr "
                        "m_RootMotionSkeletonIndexArray:vector ");
}

// One fault written into a stored constant, and the words its refusal logs.
struct StoredFault
{
    const char* name;
    bool humanoid; // on the stick humanoid, else on the root-motion rig
    // Works in two steps: the call itself damages the constant, and the function it returns is run
    // once the bytes have been taken.
    std::function<std::function<void()>(AvatarConstant&)> damage; // returns what puts the source back
    const char* logged;
};

// For faults that can stay in the source, which is destroyed at the end of its round anyway.
std::function<void()> Nothing()
{
    return [] {};
}

TEST_F(AvatarTest, StoredIndicesOutsideWhatTheyIndexDropTheConstant)
{
    const StoredFault faults[] = {
        {"parent after its node", true,
         [](AvatarConstant& c)
         {
             // A parent index must be lower than the node's own. Node 3 naming itself is the
             // nearest value that breaks this: 3 is not below 3.
             c.m_AvatarSkeleton->m_Nodes[3].m_ParentIndex = 3;
             return Nothing();
         },
         "an avatar skeleton node's parent does not come before it"},
        {"parent below -1", true,
         [](AvatarConstant& c)
         {
             // -1 marks a root, so -2 is the first value below the permitted range.
             c.m_AvatarSkeleton->m_Nodes[2].m_ParentIndex = -2;
             return Nothing();
         },
         "an avatar skeleton node's parent does not come before it"},
        {"human parent after its node", true,
         [](AvatarConstant& c)
         {
             c.m_Human->m_HumanSkeleton->m_Nodes[5].m_ParentIndex = 9;
             return Nothing();
         },
         "a human skeleton node's parent does not come before it"},
        {"joint frame past the frames", true,
         [](AvatarConstant& c)
         {
             // Equal to the number of joint frames, so exactly one past the last valid index.
             c.m_Human->m_HumanSkeleton->m_Nodes[4].m_AxesIndex =
                 int32_t(c.m_Human->m_HumanSkeleton->m_AxesCount);
             return Nothing();
         },
         "a human skeleton node names a joint frame it does not have"},
        {"node IDs missing", true,
         [](AvatarConstant& c)
         {
             Skeleton& s = *c.m_AvatarSkeleton;
             // The pointer is kept and put back after writing, so the source is whole again before
             // it is destroyed. Both captures point into the constant, which outlives the call.
             uint32_t* ids = s.m_NodeIDs.Get();
             s.m_NodeIDs.Set(nullptr);
             return std::function<void()>([&s, ids] { s.m_NodeIDs.Set(ids); });
         },
         "the avatar skeleton does not have one node ID per node"},
        {"avatar pose short", true,
         [](AvatarConstant& c)
         {
             // Only the count shrinks; the entries stay in memory, and the stream holds one pose
             // fewer than there are nodes.
             c.m_AvatarSkeletonPose->m_Count -= 1;
             return Nothing();
         },
         "the avatar skeleton pose does not have one entry per avatar node"},
        {"reference pose short", true,
         [](AvatarConstant& c)
         {
             c.m_Human->m_ReferencePose->m_Count -= 1;
             return Nothing();
         },
         "the human reference pose does not have one entry per human node"},
        {"bone past the human skeleton", true,
         [](AvatarConstant& c)
         {
             // Valid nodes run from 0 to the count minus 1, so the count itself is the first index
             // outside.
             c.m_Human->m_BoneNodeIndex[kJaw] = int32_t(kStickAvatarHumanNodeCount);
             return Nothing();
         },
         "a human bone names a node outside the human skeleton"},
        {"required bone absent", true,
         [](AvatarConstant& c)
         {
             // -1 means the bone is absent. The index is not out of range, so this refusal has its
             // own message.
             c.m_Human->m_BoneNodeIndex[kLeftFoot] = -1;
             return Nothing();
         },
         "a bone every human needs is absent"},
        {"zero scale", true,
         [](AvatarConstant& c)
         {
             c.m_Human->m_HumanScale = 0.0f;
             return Nothing();
         },
         "the human scale is not a positive number"},
        {"NaN scale", true,
         [](AvatarConstant& c)
         {
             // NaN compares false with everything, so a test for "zero or less" would let it
             // through. It needs a case apart from zero.
             c.m_Human->m_HumanScale = std::nanf("");
             return Nothing();
         },
         "the human scale is not a positive number"},
        {"finger bone past the human skeleton", true,
         [](AvatarConstant& c)
         {
             c.m_Human->m_LeftHandData->m_HandBoneIndex[7] = int32_t(kStickAvatarHumanNodeCount) + 4;
             return Nothing();
         },
         "a finger bone names a node outside the human skeleton"},
        {"human map entry past the avatar", true,
         [](AvatarConstant& c)
         {
             // This map runs from human to avatar nodes, so its values are bounded by the avatar's
             // node count. The reverse map further down is bounded by the human's.
             c.m_HumanSkeletonIndexArray[2] = int32_t(kStickAvatarNodeCount);
             return Nothing();
         },
         "the human-to-avatar node map names a node outside the avatar skeleton"},
        {"human map short", true,
         [](AvatarConstant& c)
         {
             c.m_HumanSkeletonIndexCount -= 1;
             return Nothing();
         },
         "the human-to-avatar node map does not have one entry per human node"},
        {"reverse map entry past the human", true,
         [](AvatarConstant& c)
         {
             c.m_HumanSkeletonReverseIndexArray[3] = int32_t(kStickAvatarHumanNodeCount);
             return Nothing();
         },
         "the avatar-to-human node map names a node outside the human skeleton"},
        {"reverse map short", true,
         [](AvatarConstant& c)
         {
             c.m_HumanSkeletonReverseIndexCount -= 1;
             return Nothing();
         },
         "the avatar-to-human node map does not have one entry per avatar node"},
        {"root-motion bone past the avatar", false,
         [](AvatarConstant& c)
         {
             // The rig's nodes are 0 to 3, so 4 is the first index outside.
             c.m_RootMotionBoneIndex = 4;
             return Nothing();
         },
         "the root-motion bone is outside the avatar skeleton"},
        {"chain ends elsewhere", false,
         [](AvatarConstant& c)
         {
             // Node 3 exists in the rig, so the entry is within range; only the rule that the
             // chain ends at bone 2 is broken.
             c.m_RootMotionSkeletonIndexArray[c.m_RootMotionSkeletonIndexCount - 1] = 3;
             return Nothing();
         },
         "the root-motion chain does not end at the root-motion bone"},
        {"chain map short", false,
         [](AvatarConstant& c)
         {
             // Dropping the last entry also means the map no longer ends at bone 2. The count
             // message is expected, and only one error, so the count has to be checked before the
             // end of the chain.
             c.m_RootMotionSkeletonIndexCount -= 1;
             return Nothing();
         },
         "the root-motion chain's node map does not have one entry per chain node"},
        {"chain map entry past the avatar", false,
         [](AvatarConstant& c)
         {
             // 9 lies past the rig's four nodes.
             c.m_RootMotionSkeletonIndexArray[0] = 9;
             return Nothing();
         },
         "the root-motion chain's node map names a node outside the avatar skeleton"},
    };
    for (const StoredFault& fault : faults)
    {
        SCOPED_TRACE(fault.name);
        Avatar* source = fault.humanoid ? NewStickAvatar("Broken") : NewRootMotionRig("Broken");
        ASSERT_NE(source, nullptr);
        // The accessor gives a const view. The fault is written straight into the adopted
        // constant, so the damaged values are what gets stored.
        AvatarConstant& constant = const_cast<AvatarConstant&>(*source->GetAvatarConstant());
        const std::function<void()> restore = fault.damage(constant);
        // Must stay between damage and restore: earlier the bytes would be intact, later the fault
        // could already be undone.
        const std::vector<uint8_t> bytes = animtests::StreamOf(*source);
        restore();
        Avatar* copy = New<Avatar>("Read");
        ASSERT_NE(copy, nullptr);
        {
            // The capture covers only the read, so messages from building or destroying the
            // avatars are not counted.
            LogCapture log;
            // The result is not looked at; the refusal is judged by the log and by the constant
            // being gone.
            animtests::ReadInto(*copy, bytes);
            EXPECT_EQ(log.Count(fault.logged), 1u);
            // The copy was created as "Read", so the error must use the name from the bytes. A
            // count of 1 also rules out a second complaint about the same avatar.
            EXPECT_EQ(log.Count("Avatar \"Broken\""), 1u) << "one error, naming the avatar";
        }
        EXPECT_EQ(copy->GetAvatarConstant(), nullptr);
        EXPECT_FALSE(AvatarHasHuman(copy));
        DestroyObjectImmediately(source);
        DestroyObjectImmediately(copy);
    }
}

TEST_F(AvatarTest, CutOffBytesNeverGiveAConstantThatFailsItsCheck)
{
    Avatar* source = NewStickAvatar("Stick");
    ASSERT_NE(source, nullptr);
    const std::vector<uint8_t> bytes = animtests::StreamOf(*source);
    ASSERT_GT(bytes.size(), 64u);
    size_t refused = 0;
    // Steps by 1 up to 16 bytes, then in growing steps: 16 goes to 18, 32 to 35, 160 to 171. Short
    // prefixes are tried one by one, long ones at about a sixteenth of their length, and the full
    // length is left out.
    for (size_t keep = 0; keep < bytes.size(); keep += 1 + keep / 16)
    {
        SCOPED_TRACE(keep);
        Avatar* copy = New<Avatar>("Cut");
        ASSERT_NE(copy, nullptr);
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(keep));
        {
            LogCapture log;
            animtests::ReadInto(*copy, cut);
        }
        // Whatever was read either was refused or still passes the check: nothing trusted is unchecked.
        if (const AvatarConstant* constant = copy->GetAvatarConstant())
            EXPECT_TRUE(CheckAvatarConstant(const_cast<AvatarConstant&>(*constant), "Cut"));
        else
            ++refused;
        DestroyObjectImmediately(copy);
    }
    // Not every cut need be refused: the string table is stored after the constant, so a late cut
    // may leave the constant complete. At least one refusal shows that the cuts reached it.
    EXPECT_GT(refused, 0u);
}

TEST_F(AvatarTest, UsersHearOfEveryNewConstant)
{
    Avatar* avatar = NewRootMotionRig("Rig");
    AvatarUserProbe* user = New<AvatarUserProbe>("User");
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(user, nullptr);
    // Links the probe to the avatar's users, which makes it a receiver of the avatar's messages.
    // The counts below build on one another, so the order of the steps matters.
    UserListLink(user->users, avatar->GetUsers());
    avatar->ClearAvatarConstant();
    EXPECT_EQ(g_ModifiedCalls, 1);
    avatar->ClearAvatarConstant();
    EXPECT_EQ(g_ModifiedCalls, 1) << "nothing changed";
    // Goes from no constant to a new one, which is a change and so the second message.
    avatar->AdoptAvatarConstant(CreateStickAvatar(avatar->GetAllocator()));
    EXPECT_EQ(g_ModifiedCalls, 2);
    // Nobody is linked to this avatar, so adopting its constant leaves the counter alone.
    Avatar* other = NewStickAvatar("Other");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(animtests::ReadInto(*avatar, animtests::StreamOf(*other)));
    EXPECT_EQ(g_ModifiedCalls, 2) << "the read itself tells nobody (it may run on the loading thread)";
    // Stands in for the step that follows loading; the message held back by the read is sent here.
    avatar->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(g_ModifiedCalls, 3) << "a read constant is news too, once awake";
    EXPECT_TRUE(AvatarHasHuman(avatar));
    // The avatar still holds the constant it read, so destroying it is a change its user must hear
    // of: the fourth message.
    DestroyObjectImmediately(avatar);
    EXPECT_EQ(g_ModifiedCalls, 4) << "a destroyed avatar takes its constant with it";
}

} // namespace
