// Box colliders: half extents with absolute values and their floor, the deferred negative-scale
// warning (queued once, logged once at the next step with the hierarchy path, withdrawn by cleanup
// and destruction), in-place size changes and the stored form with the older "m_Extents".

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// The version-1 stored form: the collider block, then the half size "m_Extents" and the centre.
class OldBoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(OldBoxCollider, Collider)
    DECLARE_OBJECT_TRANSFER(OldBoxCollider)
public:
    OldBoxCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}
    // Creates no shape: this class exists only to be serialized.
    void CreateShapeSlot(Object*) override {}
    // Half sizes, chosen to differ per axis so that a swapped or undoubled component would show up
    // in the stored-form test.
    Vector3f extents{0.5f, 1.5f, 2.0f};
    Vector3f center{0.0f, 1.0f, 0.0f};
};

IMPLEMENT_OBJECT_CLASS(OldBoxCollider, 90065, "", kObjectClassNone)

template <class TransferFunction>
void OldBoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(extents, "m_Extents");
    transfer.Transfer(center, "m_Center");
}

IMPLEMENT_OBJECT_TRANSFER(OldBoxCollider)
} // namespace

class BoxColliderTest : public ColliderTest
{
protected:
    // The old class must be registered before a test can create an instance of it.
    void RegisterExtraColliderClasses() override { ASSERT_TRUE(OldBoxCollider::RegisterClass("Core")); }
};

// Runs one collider through all the cases, so each row also checks that the state left by the row
// before is replaced.
TEST_F(BoxColliderTest, HalfExtentsTakeAbsoluteValuesAndTheFloor)
{
    Transform* transform = MakeObject("Box");
    auto* box = AddCollider<BoxCollider>(*transform);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetShape()->getGeometryType(), PhysicsKit::KitGeometryType::kBox);
    struct Case
    {
        Vector3f size;
        Vector3f scale;
        Vector3f half;
        bool warns;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Half extent is |size * scale| / 2 per axis. In the fourth row, size (-2, 1, 1) with scale
    // (1, 3, 1) gives (1, 1.5, 0.5). A zero size takes the floor without a warning, while NaN
    // takes the floor and warns.
    const Case cases[] = {
        {Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(0.5f, 0.5f, 0.5f), false},
        {Vector3f(2, 2, 2), Vector3f(-1, 1, 1), Vector3f(1, 1, 1), true},
        {Vector3f(0, 2, 4), Vector3f(1, 1, 1), Vector3f(kMinBoxHalfExtent, 1, 2), false},
        {Vector3f(-2, 1, 1), Vector3f(1, 3, 1), Vector3f(1, 1.5f, 0.5f), true},
        {Vector3f(nan, 1, 1), Vector3f(1, 1, 1), Vector3f(kMinBoxHalfExtent, 0.5f, 0.5f), true},
    };
    for (const Case& c : cases)
    {
        // The scale is set first, so that SetSize computes the extents with the new scale.
        transform->SetLocalScale(c.scale);
        box->SetSize(c.size);
        const PhysicsKit::KitVec3 half = box->GetShape()->getGeometry().halfExtents;
        EXPECT_FLOAT_EQ(half.x, c.half.x);
        EXPECT_FLOAT_EQ(half.y, c.half.y);
        EXPECT_FLOAT_EQ(half.z, c.half.z);
        // Rows without a warning follow rows with one, so false here also means that a valid size
        // withdraws the pending warning.
        EXPECT_EQ(box->HasPendingNegativeScaleWarning(), c.warns);
    }
}

TEST_F(BoxColliderTest, NegativeScaleWarningIsQueuedOnceAndLoggedAtTheNextStep)
{
    Transform* transform = MakeObject("Crate");
    auto* box = AddCollider<BoxCollider>(*transform);
    box->SetSize(Vector3f(2, 2, 2));
    transform->SetLocalScale(Vector3f(-1, 1, 1));
    // The scale change reaches the collider through the transform sync, then once more by hand.
    manager->SyncTransforms();
    EXPECT_EQ(manager->GetDeferredMessageCount(), 1u);
    // Repeats the scale notification directly, without another transform change, to show that a
    // second trigger does not queue a second record.
    box->TransformChangedSlot(false, true, false);
    EXPECT_EQ(manager->GetDeferredMessageCount(), 1u) << "one pending record per kind";
    const PhysicsKit::KitVec3 half = box->GetShape()->getGeometry().halfExtents;
    EXPECT_FLOAT_EQ(half.x, 1.0f);

    // Capturing starts after the warning was queued, so the single match must come from the step
    // itself.
    LogCapture capture;
    manager->Simulate(0.02f);
    EXPECT_EQ(manager->GetDeferredMessageCount(), 0u);
    const std::string expected = std::string(kBoxNegativeScaleWarning) + " Scene hierarchy path \"/Crate\"";
    EXPECT_EQ(capture.Count(expected.c_str()), 1u);
    const std::vector<CapturedLogEntry> entries = capture.entries();
    bool warning = false;
    // The text alone does not show the severity, so the entry's mode bits are checked as well.
    for (const CapturedLogEntry& entry : entries)
        if (entry.message.find("BoxColliders does not support") != std::string::npos)
            warning = (entry.mode & kLogModeWarning) != 0;
    EXPECT_TRUE(warning);

    // Withdrawn by the cleanup of the shape and, while queued, by destruction.
    box->ScaleChangedSlot();
    // Once logged, the warning can be queued again, since the scale is still negative.
    EXPECT_EQ(manager->GetDeferredMessageCount(), 1u);
    // Disabling the collider cleans up its shape, and the pending record has to go with it.
    box->SetEnabled(false);
    EXPECT_EQ(manager->GetDeferredMessageCount(), 0u);
    box->SetEnabled(true);
    box->ScaleChangedSlot();
    ASSERT_EQ(manager->GetDeferredMessageCount(), 1u);
    // The destruction path must withdraw the record too, or the next step would report on a
    // collider that is gone.
    box->MainThreadCleanup();
    EXPECT_EQ(manager->GetDeferredMessageCount(), 0u);
}

TEST_F(BoxColliderTest, SizeAndCentreChangeTheShapeInPlace)
{
    Transform* transform = MakeObject("Box", Vector3f(0, 1, 0), Vector3f(2, 2, 2));
    auto* box = AddCollider<BoxCollider>(*transform);
    PhysicsKit::KitShape* shape = box->GetShape();
    box->SetSize(Vector3f(1, 2, 3));
    box->SetCenter(Vector3f(0, 0.5f, 0));
    // The same pointer proves the shape was changed and not rebuilt. This is an ASSERT because the
    // checks below read through the old pointer.
    ASSERT_EQ(box->GetShape(), shape);
    // Size 3 times scale 2, halved, gives 3.
    EXPECT_FLOAT_EQ(shape->getGeometry().halfExtents.z, 3.0f);
    // The centre's 0.5 is scaled by 2 and added to the object's height of 1, giving 2.
    EXPECT_FLOAT_EQ(shape->getActor()->getGlobalPose().p.y, 2.0f);
    EXPECT_FALSE(box->HasPendingNegativeScaleWarning());
}

TEST_F(BoxColliderTest, StoredFormAndTheOlderHalfSize)
{
    auto* box = Make<BoxCollider>();
    TypeTree tree;
    BuildObjectTypeTree(*box, tree, 0);
    std::vector<std::string> names;
    for (TypeTreeIterator it = TypeTreeIteratorFirstChild(TypeTreeRoot(tree)); !it.IsNull();
         it = TypeTreeIteratorNext(it))
        names.emplace_back(TypeTreeIteratorName(it));
    // The names are compared in order, because the order of fields is part of the stored form.
    const std::vector<std::string> expected = {"m_GameObject", "m_Material", "m_IsTrigger",
                                               "m_Enabled",    "m_Size",     "m_Center"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(TypeTreeIteratorNode(TypeTreeRoot(tree)).m_Version, 2);

    auto* old = Make<OldBoxCollider>();
    TypeTree oldTree;
    BuildObjectTypeTree(*old, oldTree, 0);
    // Renaming the root makes the old layout read as an earlier BoxCollider, although a different
    // class wrote it.
    TypeTreeSetTypeName(oldTree, TypeTreeRoot(oldTree), "BoxCollider");
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*old, data, 0));
    MemoryCacheReader backend(data);
    TypeTreeReader reader;
    TypeTreeReaderInit(reader, TypeTreeRoot(oldTree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
    // Reads the old data through the old tree into the current class, which is where the
    // conversion takes place.
    TypeTreeReaderTransferObject(reader, *box);
    EXPECT_FALSE(reader.IsFailed());
    // Each half size is doubled on reading: (0.5, 1.5, 2) becomes (1, 3, 4). The centre is carried
    // over unchanged.
    EXPECT_EQ(box->GetSize(), Vector3f(1.0f, 3.0f, 4.0f));
    EXPECT_EQ(box->GetCenter(), Vector3f(0.0f, 1.0f, 0.0f));
}
