// The skinned mesh renderer manager: which renderers get a record, how hierarchy changes make
// records stale, the per-frame update sets, the job groups, and the job-side bounds (equal to the
// main thread's, and the same bytes at any worker count).
#include "Runtime/Graphics/Renderers/Tests/SkinnedTestSupport.h"

#include <cstring>
#include <string>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

using namespace skinnedtests;

namespace
{
// Each test builds renderers, gives them a box with Settle, lets RebuildDirtyRecords turn dirty
// slots into records, then updates them and reads the outcome from m_TransformInfo and
// m_LastUpdateFrame. UpdateFlaggedRenderers takes a bit set with one bit per manager slot, which
// AllSlots fills; UpdateChangedRenderers takes a list of moved transforms instead. A record exists
// only while its slot is not dirty, so tests rebuild after any change before they ask for one. The
// job system runs only between StartJobs and StopJobs, and TearDown stops it if a test ended in
// between.
class SkinnedManagerTest : public SkinnedTest
{
protected:
    void SetUp() override
    {
        SkinnedTest::SetUp();
        manager = GetSkinnedMeshRendererManager();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests use
        // the pointer without checking it again.
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        // Still set only when the body ended before its StopJobs. The workers are stopped before
        // the base fixture tears down what they may be reading.
        if (jobs)
        {
            JobSystemStop();
            JobSystemDestroy();
        }
        SkinnedTest::TearDown();
    }
    void StartJobs(int workers)
    {
        JobSystemCreateWithWorkers(workers);
        jobs = true;
    }
    void StopJobs()
    {
        JobSystemStop();
        JobSystemDestroy();
        // Cleared so that TearDown does not stop and destroy the job system a second time.
        jobs = false;
    }

    // Valid only for a registered renderer: the index is -1 otherwise, and the cast would turn
    // that into 4294967295.
    static uint32_t Slot(const SkinnedMeshRenderer& renderer) { return uint32_t(renderer.GetManagerIndex()); }

    // Every registered slot flagged.
    std::vector<uint32_t> AllSlots() const
    {
        // One 32-bit word per 32 slots, rounded up, plus a spare: 40 slots give (40 + 31) / 32 + 1
        // = 3 words. With no slots there is still one word, so data() points at real storage.
        std::vector<uint32_t> bits((manager->GetSlotCount() + 31) / 32 + 1, 0u);
        // A slot may hold no renderer, and its bit then stays 0. Slot 37 is bit 5 of word 1: 37 >>
        // 5 is 1 and 37 & 31 is 5.
        for (uint32_t slot = 0; slot < manager->GetSlotCount(); ++slot)
            if (manager->GetRenderer(slot) != nullptr)
                bits[slot >> 5] |= 1u << (slot & 31u);
        return bits;
    }

    // A renderer that can get a record: its box is set, so the main thread need not compute it first.
    void Settle(SkinnedMeshRenderer& renderer)
    {
        // Centre and extent, so the box runs from -1 to 1 on each axis. Tests that compare bounds
        // also turn on off-screen updates, which take the bounds from the bones' boxes and not
        // from this one.
        renderer.SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    }

    // Borrowed from GetSkinnedMeshRendererManager; the fixture does not release it.
    SkinnedMeshRendererManager* manager = nullptr;
    bool jobs = false;
};
} // namespace

// A root bone, or a bone, in another transform hierarchy than the renderer's: no record, ever; the
// renderer is still updated, on the main thread, whenever it is flagged.
TEST_F(SkinnedManagerTest, ARootOrBoneInAnotherHierarchyNeverGetsARecord)
{
    struct Case
    {
        const char* name;
        // Chooses which reference leaves the rig's hierarchy: the root bone, or the second of the
        // two bones.
        bool foreignRoot;
    };
    for (const Case& c : {Case{"root bone elsewhere", true}, Case{"bone elsewhere", false}})
    {
        SCOPED_TRACE(c.name);
        Rig rig = NewRig(NewStrip(2), 2);
        // With no parent it is the root of a hierarchy of its own. Its position can be recognised
        // later in the world matrix.
        GameObject* elsewhere = NewChild("Elsewhere", nullptr, Vector3f(5, 6, 7));
        if (c.foreignRoot)
            rig.renderer->SetRootBone(&TransformOf(*elsewhere));
        else
        {
            // Bone 0 stays in the rig, so a single foreign bone is enough to rule out a record.
            PPtr<Transform> bones[2] = {PPtr<Transform>(&TransformOf(*rig.bones[0])),
                                        PPtr<Transform>(&TransformOf(*elsewhere))};
            rig.renderer->SetBones(bones, 2);
        }
        Settle(*rig.renderer);
        // The second round shows that the slot stays dirty after a failed rebuild, and that the
        // main-thread update happens every time the slot is flagged, not just once.
        for (int frame = 1; frame <= 2; ++frame)
        {
            manager->RebuildDirtyRecords();
            EXPECT_TRUE(manager->IsDirty(Slot(*rig.renderer)));
            EXPECT_EQ(manager->GetRecord(Slot(*rig.renderer)), nullptr);
            // Flags this renderer alone. AllSlots could also flag the rig of the previous case,
            // which the loop does not destroy, and the job count below would no longer speak for
            // this one.
            std::vector<uint32_t> bits((manager->GetSlotCount() + 31) / 32 + 1, 0u);
            bits[Slot(*rig.renderer) >> 5] |= 1u << (Slot(*rig.renderer) & 31u);
            manager->UpdateFlaggedRenderers(bits.data(), frame);
            EXPECT_EQ(manager->GetLastGroupJobCount(), 0);
            EXPECT_EQ(rig.renderer->m_LastUpdateFrame, frame);
        }
        // Elements 12 and 13 are the x and y of the translation. A foreign root bone carries the
        // matrix to its own position, (5, 6), while a foreign bone leaves it at the rig's origin.
        const Vector3f expected = c.foreignRoot ? Vector3f(5, 6, 7) : Vector3f(0, 0, 0);
        EXPECT_FLOAT_EQ(rig.renderer->m_TransformInfo.worldMatrix[12], expected.x);
        EXPECT_FLOAT_EQ(rig.renderer->m_TransformInfo.worldMatrix[13], expected.y);
    }
}

// Two renderers keyed on one game object: the key's interest stays while one record uses it; a
// structural change below the key makes both stale at once.
TEST_F(SkinnedManagerTest, AChangeBelowTheKeyMakesEveryRecordOfItStale)
{
    // Both skins and the hip are children of Body, which makes it the nearest transform above
    // everything either renderer uses, and so the key expected below.
    GameObject* body = NewChild("Body", nullptr, Vector3f(0, 0, 0));
    GameObject* hip = NewChild("Hip", body, Vector3f(0, 1, 0));
    GameObject* knee = NewChild("Knee", hip, Vector3f(1, 0, 0));
    std::vector<SkinnedMeshRenderer*> renderers;
    for (const char* name : {"SkinA", "SkinB"})
    {
        GameObject* owner = NewChild(name, body, Vector3f(0, 0, 0));
        auto* renderer = Add<SkinnedMeshRenderer>(*owner);
        PPtr<Transform> bones[2] = {PPtr<Transform>(&TransformOf(*hip)),
                                    PPtr<Transform>(&TransformOf(*knee))};
        renderer->SetBones(bones, 2);
        renderer->SetSharedMesh(PPtr<Mesh>(NewStrip(2)));
        Settle(*renderer);
        renderers.push_back(renderer);
    }
    manager->RebuildDirtyRecords();
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        const SkinnedRendererRecord* record = manager->GetRecord(Slot(*renderer));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->keyGameObjectID, body->GetInstanceID());
        EXPECT_EQ(record->hasLiveBone, 1);
        EXPECT_EQ(record->boneCount, 2);
        // Top, Body, Hip, Knee.
        EXPECT_EQ(record->nodeCount, 4);
    }
    const TransformAccess key = Access(*body);
    // Asks the dispatch anew at each call, so the same check can follow every change to the
    // records.
    auto keyInterested = [&]
    {
        return TransformHierarchyChangeDispatch::GetSystemInterested(key.hierarchy, key.index,
                                                                     manager->GetRootSystem());
    };
    EXPECT_TRUE(keyInterested());
    // MarkDirty gives up the record at once and does not wait for the next rebuild, so the
    // interest can be read straight after it.
    manager->MarkDirty(*renderers[0]);
    EXPECT_TRUE(keyInterested()) << "the other record still keys on it";
    manager->MarkDirty(*renderers[1]);
    EXPECT_FALSE(keyInterested());

    // Both records, and with them the interest in the key, must be back before the hierarchy
    // changes, or there would be nothing to make stale.
    manager->RebuildDirtyRecords();
    ASSERT_NE(manager->GetRecord(Slot(*renderers[1])), nullptr);
    GameObject* extra = NewChild("Extra", nullptr, Vector3f(0, 0, 0));
    // The new child goes in two levels below the key, and neither renderer nor its bone list is
    // touched. The slots can become dirty only through the key's interest in its hierarchy.
    TransformSetParent(TransformOf(*extra), &TransformOf(*knee), TransformSetParentMode(0));
    for (SkinnedMeshRenderer* renderer : renderers)
    {
        EXPECT_TRUE(manager->IsDirty(Slot(*renderer)));
        EXPECT_EQ(manager->GetRecord(Slot(*renderer)), nullptr);
    }
    EXPECT_FALSE(keyInterested());
}

// Nothing visible, off-screen or rooted elsewhere: this frame's set stays empty and no handled set
// is made; an off-screen renderer fills it.
TEST_F(SkinnedManagerTest, TheFramesSetStartsFromTheAlwaysUpdateRenderers)
{
    Rig rig = NewRig(NewStrip(2), 2);
    Settle(*rig.renderer);
    // Handing over the renderer's own transform plays the part of a move; nothing is really moved.
    const TransformAccess moved = Access(*rig.owner);
    // With no always-update renderer, the moved list is the only way to reach this one. No rebuild
    // is asked for first, so the update does not rely on the caller for that.
    manager->UpdateChangedRenderers(&moved, 1, 1);
    EXPECT_EQ(manager->GetAlwaysUpdateCount(), 0u);
    EXPECT_FALSE(manager->GetLastTrackedHandled());
    EXPECT_EQ(rig.renderer->m_LastUpdateFrame, 1);

    // The always-update set follows the switch immediately, before any update runs.
    rig.renderer->SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(manager->IsAlwaysUpdate(Slot(*rig.renderer)));
    // An empty list of moved transforms leaves the off-screen set as the only source of renderers.
    manager->UpdateChangedRenderers(nullptr, 0, 2);
    EXPECT_TRUE(manager->GetLastTrackedHandled());
    EXPECT_EQ(manager->GetUpdateThisFrameCount(), 0u) << "cleared at the end";
    EXPECT_EQ(rig.renderer->m_LastUpdateFrame, 2) << "refreshed though its transform did not move";
}

// 17 renderers in 17 hierarchies: groups of ceil(17 / 16) = 2, so 9 jobs; 40 in one hierarchy: one.
TEST_F(SkinnedManagerTest, FlaggedRenderersAreGroupedByHierarchy)
{
    struct Case
    {
        int hierarchies;
        int perHierarchy;
        int jobs;
    };
    // The last case has three hierarchies, so groups of ceil(3 / 16) = 1 and 3 jobs. Its 15
    // renderers do not matter, just as the 40 of the middle case do not: the hierarchies are
    // counted.
    for (const Case& c : {Case{17, 1, 9}, Case{1, 40, 1}, Case{3, 5, 3}})
    {
        SCOPED_TRACE(testing::Message() << c.hierarchies << " x " << c.perHierarchy);
        std::vector<SkinnedMeshRenderer*> renderers;
        for (int h = 0; h < c.hierarchies; ++h)
        {
            GameObject* root = NewChild("Root", nullptr, Vector3f(float(h), 0, 0));
            for (int i = 0; i < c.perHierarchy; ++i)
            {
                GameObject* owner = NewChild("Skin", root, Vector3f(0, float(i), 0));
                auto* renderer = Add<SkinnedMeshRenderer>(*owner);
                // A renderer with neither mesh nor bones still gets a record once its box is set,
                // which keeps these cases small.
                Settle(*renderer);
                renderers.push_back(renderer);
            }
        }
        manager->RebuildDirtyRecords();
        // A renderer without a record is updated outside the group jobs and would lower the count,
        // so this is settled before the jobs are counted.
        for (SkinnedMeshRenderer* renderer : renderers)
            ASSERT_NE(manager->GetRecord(Slot(*renderer)), nullptr);
        const std::vector<uint32_t> bits = AllSlots();
        manager->UpdateFlaggedRenderers(bits.data(), 7);
        EXPECT_EQ(manager->GetLastGroupJobCount(), c.jobs);
        for (SkinnedMeshRenderer* renderer : renderers)
            EXPECT_EQ(renderer->m_LastUpdateFrame, 7);
        // AllSlots flags whatever is still registered. If the 17 renderers of the first case
        // stayed, the second would see 18 hierarchies, groups of 2 and 9 jobs where 1 is expected.
        for (SkinnedMeshRenderer* renderer : renderers)
            DestroyObjectImmediately(renderer->GetGameObjectPtr());
    }
}

// The job-side bounds leave out a bone box no vertex touched, and agree with the main thread's.
TEST_F(SkinnedManagerTest, JobBoundsLeaveOutEmptyBoxesAndAgreeWithTheMainThread)
{
    Rig rig = NewRig(NewStrip(2, 3), 3); // bone 2 has a bind pose and no vertex
    // Far from the strip, so that a box wrongly taken in for this bone would push the right edge
    // well past the limit of 3 tested below.
    TransformSetLocalPosition(Access(*rig.bones[2]), Vector3f(100, 0, 0));
    // The turned box reaches x = 1 + cos 30°, about 1.87, and gives the bounds a height, so the y
    // values compared below mean something.
    TransformSetLocalRotation(Access(*rig.bones[1]), RotationZ(30.0f));
    rig.renderer->SetUpdateWhenOffscreen(true);
    Settle(*rig.renderer);
    manager->RebuildDirtyRecords();
    const SkinnedRendererRecord* record = manager->GetRecord(Slot(*rig.renderer));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->boneBounds, 1);
    EXPECT_EQ(record->boundCount, 2);
    SkinnedBoundsResult job;
    // Called directly on the test's thread. It has to come before MarkDirty, after which the
    // record is no longer available.
    ComputeBoundsInJob(*record, job);
    EXPECT_LT(job.worldBounds.m_Center.x + job.worldBounds.m_Extent.x, 3.0f);

    // With the record gone, the update below has to work from the transforms, so the two results
    // are reached independently.
    manager->MarkDirty(*rig.renderer);
    rig.renderer->UpdateSkinnedTransformInfo();
    const RendererTransformInfo& main = rig.renderer->m_TransformInfo;
    // The two paths need not round alike, so they are compared within a tolerance; only the
    // transform type must match exactly.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(job.matrix[i], main.worldMatrix[i], 1e-5f) << i;
    EXPECT_EQ(job.transformType, main.transformType);
    EXPECT_NEAR(job.worldBounds.m_Center.x, main.worldAABB.m_Center.x, 1e-4f);
    EXPECT_NEAR(job.worldBounds.m_Center.y, main.worldAABB.m_Center.y, 1e-4f);
    EXPECT_NEAR(job.worldBounds.m_Extent.x, main.worldAABB.m_Extent.x, 1e-4f);
    EXPECT_NEAR(job.worldBounds.m_Extent.y, main.worldAABB.m_Extent.y, 1e-4f);
    EXPECT_NEAR(job.localBounds.m_Center.x, main.localAABB.m_Center.x, 1e-4f);
}

// Skinned bounds of many renderers in many hierarchies are the same bytes at 1, 2, 4 and 8 workers.
TEST_F(SkinnedManagerTest, SkinnedBoundsAreTheSameBytesAtAnyWorkerCount)
{
    std::vector<Rig> rigs;
    for (int i = 0; i < 24; ++i)
    {
        // Six rigs to a row, each in a hierarchy of its own. The division is in integers: rig 13
        // stands at x = 1 * 3 = 3, y = 2.
        Rig rig = NewRig(NewStrip(3), 3, -1, Vector3f(float(i % 6) * 3.0f, float(i / 6), 0));
        // Every rig has its own pose, so a result written to the wrong renderer changes the bytes.
        TransformSetLocalRotation(Access(*rig.bones[1]), RotationZ(float(i) * 7.0f));
        TransformSetLocalRotation(Access(*rig.bones[2]), RotationZ(-float(i) * 11.0f));
        TransformSetLocalScale(Access(*rig.owner), Vector3f(1.0f + 0.1f * float(i % 3), 1, 1));
        rig.renderer->SetUpdateWhenOffscreen(true);
        Settle(*rig.renderer);
        rigs.push_back(rig);
    }
    // The records are built once, before any workers start, and serve all four passes, so the
    // worker count is all that differs between them.
    manager->RebuildDirtyRecords();
    for (const Rig& rig : rigs)
        ASSERT_NE(manager->GetRecord(Slot(*rig.renderer)), nullptr);
    // Copies chosen fields one after another, so padding and the other members of the struct stay
    // out of the comparison. Every snapshot walks the same rigs and has the same length, as the
    // memcmp below requires. Only the low byte of the transform type is kept.
    auto snapshot = [&]
    {
        std::vector<uint8_t> bytes;
        for (const Rig& rig : rigs)
        {
            const RendererTransformInfo& info = rig.renderer->m_TransformInfo;
            const auto* begin = reinterpret_cast<const uint8_t*>(&info.worldMatrix);
            bytes.insert(bytes.end(), begin, begin + sizeof(Matrix4x4f));
            begin = reinterpret_cast<const uint8_t*>(&info.worldAABB);
            bytes.insert(bytes.end(), begin, begin + sizeof(AABB));
            begin = reinterpret_cast<const uint8_t*>(&info.localAABB);
            bytes.insert(bytes.end(), begin, begin + sizeof(AABB));
            bytes.push_back(uint8_t(info.transformType));
        }
        return bytes;
    };
    std::vector<uint8_t> reference;
    int frame = 10;
    for (int workers : {1, 2, 4, 8})
    {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        StartJobs(workers);
        // Wipes the previous pass's results. Otherwise a renderer skipped in this pass would still
        // hold the right bytes and go unnoticed.
        for (const Rig& rig : rigs)
            rig.renderer->m_TransformInfo = RendererTransformInfo();
        const std::vector<uint32_t> bits = AllSlots();
        // Each pass has a new frame number, 11 to 14, so none looks like a repeat of the one
        // before.
        manager->UpdateFlaggedRenderers(bits.data(), ++frame);
        EXPECT_EQ(manager->GetLastGroupJobCount(), 12) << "24 hierarchies in groups of 2";
        const std::vector<uint8_t> bytes = snapshot();
        // The pass with one worker sets the reference; those with 2, 4 and 8 are compared with it.
        if (reference.empty())
            reference = bytes;
        else
            EXPECT_EQ(std::memcmp(bytes.data(), reference.data(), bytes.size()), 0);
        // The running job system has to be gone before the next pass creates one with another
        // worker count.
        StopJobs();
    }
}

// The bones' world matrices from the record equal the transforms' own.
TEST_F(SkinnedManagerTest, RecordMatricesEqualTheTransforms)
{
    // The offset here, the rotation of bone 1 and the uneven scale of bone 2 make the matrices
    // depend on every part of a transform.
    Rig rig = NewRig(NewStrip(3), 3, -1, Vector3f(2, 3, 4));
    TransformSetLocalRotation(Access(*rig.bones[1]), RotationZ(40.0f));
    TransformSetLocalScale(Access(*rig.bones[2]), Vector3f(2, 1, 1));
    Settle(*rig.renderer);
    manager->RebuildDirtyRecords();
    ASSERT_NE(manager->GetRecord(Slot(*rig.renderer)), nullptr);
    Matrix4x4f fromRecord[3], fromTransforms[3];
    // Needs a current record, hence the rebuild before it; the call after it reads the same bones
    // without one.
    ASSERT_TRUE(manager->GetBoneWorldMatrices(*rig.renderer, fromRecord, 3));
    ASSERT_TRUE(rig.renderer->GetBoneWorldMatricesFromTransforms(fromTransforms, 3));
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(fromRecord[b][i], fromTransforms[b][i], 1e-5f) << b << " " << i;
    EXPECT_FALSE(manager->GetBoneWorldMatrices(*rig.renderer, fromRecord, 4)) << "more than the bones";
}

// Moving the renderer's own transform into another hierarchy reassigns its slot: the record goes
// stale. A bone destroyed below the key does too, and the rebuilt record treats it as missing.
TEST_F(SkinnedManagerTest, ReassignedOrDestroyedTransformsMakeTheRecordStale)
{
    Rig rig = NewRig(NewStrip(3), 3);
    Settle(*rig.renderer);
    manager->RebuildDirtyRecords();
    ASSERT_NE(manager->GetRecord(Slot(*rig.renderer)), nullptr);
    GameObject* elsewhere = NewChild("Elsewhere", nullptr, Vector3f(0, 0, 0));
    TransformSetParent(TransformOf(*rig.owner), &TransformOf(*elsewhere), TransformSetParentMode(0));
    EXPECT_TRUE(manager->IsDirty(Slot(*rig.renderer)));
    EXPECT_EQ(manager->GetRecord(Slot(*rig.renderer)), nullptr);

    manager->RebuildDirtyRecords();
    // A bone left behind in the old hierarchy would prevent a record, so getting one shows that
    // the bones moved along with the owner.
    ASSERT_NE(manager->GetRecord(Slot(*rig.renderer)), nullptr);
    // The renderer's bone list is not edited and keeps three entries, the last of which now refers
    // to nothing.
    DestroyObjectImmediately(rig.bones[2]);
    EXPECT_TRUE(manager->IsDirty(Slot(*rig.renderer)));
    manager->RebuildDirtyRecords();
    const SkinnedRendererRecord* record = manager->GetRecord(Slot(*rig.renderer));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->boneNodes[2], 0) << "the destroyed bone has no node";
    Matrix4x4f matrices[3];
    ASSERT_TRUE(manager->GetBoneWorldMatrices(*rig.renderer, matrices, 3));
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    // The zero tolerance asks for the exact identity: a missing bone must not keep the matrix of
    // its last pose.
    EXPECT_TRUE(Matrix4x4fCompareApproximately(matrices[2], identity, 0.0f));
    const std::vector<uint32_t> bits = AllSlots();
    // A missing bone does not keep the renderer from being updated.
    manager->UpdateFlaggedRenderers(bits.data(), 3);
    EXPECT_EQ(rig.renderer->m_LastUpdateFrame, 3);
}
