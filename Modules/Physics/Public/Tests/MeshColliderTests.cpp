// Mesh colliders: the shared kit meshes of a mesh and when a collider cooks a private one instead
// (options, negative or skewed scale, dirty data, the readability error), concave meshes on bodies
// and as triggers (their deferred errors), the setters and their refusals, scale changes in place,
// the mesh messages, the mesh filter reset, the stored form with version 2's "m_InflateMesh", and the
// collision data's checks of the indices a script left.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/Physics/Public/MeshCollider.h"
#include "Modules/Physics/Public/MeshCooking.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Modules/Physics/Public/Tests/ColliderTestSupport.h"
#include "PhysicsKit/KitMesh.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/LogCapture.h"

namespace
{
// The version-2 stored form: the collider block (a trigger), then "m_Convex", "m_InflateMesh",
// "m_SkinWidth" and "m_Mesh".
class OldMeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(OldMeshCollider, Collider)
    DECLARE_OBJECT_TRANSFER(OldMeshCollider)
public:
    OldMeshCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}
    // Left empty because the object is only written out as data: it has to serialize like a
    // collider but never needs a physics shape.
    void CreateShapeSlot(Object*) override {}
    // Writes the field directly, without the checks of the trigger setter, so a concave trigger
    // can be put into the stored data.
    void MakeTrigger(bool value) { m_IsTrigger = value; }
    bool convex = false;
    bool inflate = true;
    // NaN rather than a plain number, so that the collider which reads this data has a bad width
    // to repair in CheckConsistency.
    float skinWidth = std::numeric_limits<float>::quiet_NaN();
    PPtr<Mesh> mesh;
};

IMPLEMENT_OBJECT_CLASS(OldMeshCollider, 90064, "", kObjectClassNone)

template <class TransferFunction>
void OldMeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version is written into the type tree, and it tells the reading MeshCollider that an
    // inflate flag follows in place of the cooking options. The names and order of the transfers
    // below make up the stored layout, so neither may change. Each bool is followed by an Align so
    // that the next field starts on an aligned offset.
    transfer.SetVersion(2);
    transfer.Transfer(convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(inflate, "m_InflateMesh");
    transfer.Align();
    transfer.Transfer(skinWidth, "m_SkinWidth");
    transfer.Transfer(mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_TRANSFER(OldMeshCollider)

// A wedge (a ramp): 6 vertices, 8 triangles, closed.
std::vector<Vector3f> WedgePositions()
{
    // The first four points are the square base at y = 0 and the last two the raised edge at z =
    // 1, so the slope climbs from z = -1 to height 1 at z = 1.
    return {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {-1, 1, 1}, {1, 1, 1}};
}
std::vector<uint32_t> WedgeIndices()
{
    // In order: two triangles for the base, two for the upright wall at z = 1, two for the slope,
    // then one for each side. That is 24 indices over 6 vertices, the highest being 5.
    return {0, 2, 1, 0, 3, 2, 3, 4, 5, 3, 5, 2, 0, 1, 5, 0, 5, 4, 0, 4, 3, 1, 2, 5};
}

size_t CountMessages(const LogCapture& capture, const std::string& text)
{
    // Counts log entries, not occurrences: an entry that holds the text twice adds one. Matching a
    // part of the message lets a test demand exactly one report while ignoring prefixes and
    // unrelated log lines.
    size_t count = 0;
    for (const CapturedLogEntry& entry : capture.entries())
        if (entry.message.find(text) != std::string::npos)
            ++count;
    return count;
}
} // namespace

// Fixture for tests that need game objects, bodies and the physics module. It adds the mesh
// collider's classes, messages and module interface to the base fixture, and takes them down again
// in an order that respects who holds references to the kit meshes.
class MeshColliderTest : public ColliderTest
{
protected:
    void RegisterExtraColliderClasses() override
    {
        ASSERT_TRUE(MeshCollider::RegisterMeshColliderClass("Physics"));
        ASSERT_TRUE(OldMeshCollider::RegisterClass("Core"));
    }

    void RegisterTestMessages(MessageHandler& messages) override
    {
        ColliderTest::RegisterTestMessages(messages);
        RegisterMeshColliderMessageCallbacks(messages);
    }

    void SetUp() override
    {
        // The base fixture is set up before the module interface is installed, and TearDown
        // removes the interface before the base goes, so the interface exists only while the base
        // fixture's state does.
        ColliderTest::SetUp();
        InstallPhysicsModuleInterface();
    }

    void TearDown() override
    {
        // Shapes first (they hold references to the kit meshes), then the meshes' shared data.
        for (Object* object : m_Produced)
            if (auto* collider = dynamic_cast<MeshCollider*>(object))
                collider->CleanupShapeSlot();
        // This drops the reference the mesh itself holds. The shapes gave up theirs in the loop
        // above, so a shared kit mesh has no holder left after this call.
        for (Object* object : m_Produced)
            if (auto* mesh = dynamic_cast<Mesh*>(object))
                mesh->m_CollisionData.Release();
        RemovePhysicsModuleInterface();
        ColliderTest::TearDown();
    }

    Mesh* MakeWedge(const char* name = "wedge") { return MakeMesh(name, WedgePositions(), WedgeIndices()); }

    // Builds a collider the way most tests need it: defaults, owner, settings, then the awake
    // call. Convexity is set before the mesh so that whatever the later calls build is already of
    // the requested kind. A null mesh is allowed and gives a collider without a mesh.
    MeshCollider* AddMeshCollider(Transform& transform, Mesh* mesh, bool convex = false)
    {
        auto* collider = Make<MeshCollider>();
        collider->Reset();
        EXPECT_TRUE(GameObjectAddComponentInternal(transform.GetGameObject(), collider));
        collider->SetConvex(convex);
        collider->SetSharedMesh(PPtr<Mesh>(mesh));
        collider->AwakeFromLoad(kAwakeFromCode);
        return collider;
    }

    // Returns the kit mesh behind the shape as the reference-counted base type, so convex and
    // triangle meshes can be compared and counted alike. The collider must have a shape, since
    // GetShape is dereferenced unchecked. No reference is taken here, which keeps the exact counts
    // in the tests valid.
    static PhysicsKit::KitRefCounted* ShapeMesh(const MeshCollider& collider)
    {
        const PhysicsKit::KitGeometry& geometry = collider.GetShape()->getGeometry();
        return geometry.type == PhysicsKit::KitGeometryType::kConvexMesh
                   ? static_cast<PhysicsKit::KitRefCounted*>(geometry.convexMesh)
                   : static_cast<PhysicsKit::KitRefCounted*>(geometry.triangleMesh);
    }
};

TEST_F(MeshColliderTest, DefaultsAndStoredFieldsInOrder)
{
    auto* collider = Make<MeshCollider>();
    collider->Reset();
    EXPECT_FALSE(collider->GetConvex());
    // 14 is binary 1110. The lowest bit, which an old inflate flag switches on (14 becomes 15), is
    // off by default.
    EXPECT_EQ(collider->GetCookingOptions(), 14);
    EXPECT_FLOAT_EQ(collider->GetSkinWidth(), 0.01f);
    // A collider that has never built a shape counts as needing a rebuild, so its first use always
    // leads to a build attempt.
    EXPECT_TRUE(collider->NeedsRebuild());
    EXPECT_FALSE(collider->UsesSharedMesh());
    EXPECT_EQ(collider->GetSharedMesh().GetInstanceID(), 0);

    // The tree is produced from the collider's own transfer code, and the loop visits only the
    // root's direct children. The comparison therefore fixes both the names and the order in which
    // fields are stored; a reordered transfer fails here.
    TypeTree tree;
    BuildObjectTypeTree(*collider, tree, 0);
    std::vector<std::string> names;
    for (TypeTreeIterator it = TypeTreeIteratorFirstChild(TypeTreeRoot(tree)); !it.IsNull();
         it = TypeTreeIteratorNext(it))
        names.emplace_back(TypeTreeIteratorName(it));
    const std::vector<std::string> expected = {"m_GameObject", "m_Material",       "m_IsTrigger", "m_Enabled",
                                               "m_Convex",     "m_CookingOptions", "m_SkinWidth", "m_Mesh"};
    EXPECT_EQ(names, expected);
    // One above the form written by OldMeshCollider. The number must differ, because the reader
    // uses it to decide whether the old inflate flag has to be converted.
    EXPECT_EQ(TypeTreeIteratorNode(TypeTreeRoot(tree)).m_Version, 3);
}

TEST_F(MeshColliderTest, UniformAndUnskewedScalesShareTheMeshesKitMesh)
{
    struct Case
    {
        bool convex;
        Vector3f first;
        Vector3f second;
    };
    // The two scales in a case differ on purpose. Each shape carries its own scale in its
    // geometry, so one unscaled kit mesh can serve both, even for a stretched scale such as (1, 3,
    // 1).
    const Case cases[] = {
        {false, {2, 2, 2}, {1, 3, 1}},
        {true, {2, 2, 2}, {1, 3, 1}},
        {false, {1, 1, 1}, {0.5f, 0.5f, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.convex ? "convex" : "concave");
        Mesh* mesh = MakeWedge();
        Transform* a = MakeObject("a", Vector3f(0, 0, 0), c.first);
        Transform* b = MakeObject("b", Vector3f(10, 0, 0), c.second);
        MeshCollider* first = AddMeshCollider(*a, mesh, c.convex);
        MeshCollider* second = AddMeshCollider(*b, mesh, c.convex);
        ASSERT_NE(first->GetShape(), nullptr);
        ASSERT_NE(second->GetShape(), nullptr);
        // Only the kind that was asked for is cooked: a convex case fills convexMesh and leaves
        // triangleMesh null, and the concave cases do the reverse.
        void* shared = c.convex ? mesh->m_CollisionData.convexMesh : mesh->m_CollisionData.triangleMesh;
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(c.convex ? mesh->m_CollisionData.triangleMesh : mesh->m_CollisionData.convexMesh, nullptr);
        for (MeshCollider* collider : {first, second})
        {
            EXPECT_TRUE(collider->UsesSharedMesh());
            EXPECT_EQ(ShapeMesh(*collider), static_cast<PhysicsKit::KitRefCounted*>(shared));
            EXPECT_TRUE(collider->IsLinkedToMesh());
            EXPECT_FALSE(collider->NeedsRebuild());
        }
        const PhysicsKit::KitVec3 s1 = first->GetShape()->getGeometry().scale;
        const PhysicsKit::KitVec3 s2 = second->GetShape()->getGeometry().scale;
        EXPECT_FLOAT_EQ(s1.x, c.first.x);
        EXPECT_FLOAT_EQ(s1.y, c.first.y);
        EXPECT_FLOAT_EQ(s1.z, c.first.z);
        EXPECT_FLOAT_EQ(s2.x, c.second.x);
        EXPECT_FLOAT_EQ(s2.y, c.second.y);
        EXPECT_FLOAT_EQ(s2.z, c.second.z);
        // The mesh's data plus one reference for each shape.
        EXPECT_EQ(static_cast<PhysicsKit::KitRefCounted*>(shared)->getReferenceCount(), 3u);
        // Removing one shape gives back its reference and its link to the mesh. The count goes
        // from 3 to 2: the mesh's data and the second collider, which keeps working.
        first->CleanupShapeSlot();
        EXPECT_FALSE(first->IsLinkedToMesh());
        EXPECT_EQ(static_cast<PhysicsKit::KitRefCounted*>(shared)->getReferenceCount(), 2u);
    }
}

TEST_F(MeshColliderTest, PrivateMeshesBakeTheScaleAndNeedAReadableMesh)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        int32_t options;
        bool convex;
    };
    // Either reason is enough alone. The mirrored cases keep the default options 14, while the
    // others have a harmless scale but options 6 or 15, which do not match the shared kit mesh.
    const Case cases[] = {
        {"mirrored", {-1, 1, 1}, 14, false}, {"mirrored convex", {-1, 1, 1}, 14, true},
        {"options 6", {1, 1, 1}, 6, false},  {"options 6 convex", {2, 2, 2}, 6, true},
        {"options 15", {1, 1, 1}, 15, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = MakeWedge();
        Transform* t = MakeObject(c.name, Vector3f(0, 0, 0), c.scale);
        auto* collider = Make<MeshCollider>();
        collider->Reset();
        ASSERT_TRUE(GameObjectAddComponentInternal(t->GetGameObject(), collider));
        collider->SetConvex(c.convex);
        // Set before the mesh. With the mesh first, a build under the default options could fill
        // the mesh's shared slots, which are expected to stay null below.
        collider->SetCookingOptions(c.options);
        collider->SetSharedMesh(PPtr<Mesh>(mesh));
        collider->AwakeFromLoad(kAwakeFromCode);
        ASSERT_NE(collider->GetShape(), nullptr);
        EXPECT_FALSE(collider->UsesSharedMesh());
        EXPECT_EQ(mesh->m_CollisionData.triangleMesh, nullptr);
        EXPECT_EQ(mesh->m_CollisionData.convexMesh, nullptr);
        const PhysicsKit::KitGeometry& geometry = collider->GetShape()->getGeometry();
        // The scale is already in the vertices of a private mesh, so the geometry must not apply
        // it again. For the hull at scale 2 the wedge's x = 1 is stored as 2; a geometry scale of
        // 2 on top would put it at 4.
        EXPECT_EQ(geometry.scale.x, 1.0f);
        EXPECT_EQ(geometry.scale.y, 1.0f);
        EXPECT_EQ(geometry.scale.z, 1.0f);
        // Only the shape holds the private mesh.
        EXPECT_EQ(ShapeMesh(*collider)->getReferenceCount(), 1u);

        // The same collider over a mesh that cannot be read: the error and no shape.
        Mesh* locked = MakeWedge("locked");
        locked->m_IsReadable = false;
        LogCapture capture;
        // The collider had a working shape for the previous mesh. It is removed all the same,
        // since keeping it would leave the collider colliding as a mesh it no longer refers to.
        collider->SetSharedMesh(PPtr<Mesh>(locked));
        EXPECT_EQ(collider->GetShape(), nullptr);
        const std::string expected = std::string("This MeshCollider (GameObject: '") + c.name +
                                     "' Mesh: 'locked') requires the mesh to be marked as readable in order "
                                     "to be usable with the given transform.";
        EXPECT_EQ(CountMessages(capture, expected), 1u);
    }
}

TEST_F(MeshColliderTest, AnUnreadableMeshStillServesSharedColliders)
{
    Mesh* mesh = MakeWedge("locked");
    // Bake first (as loading does), then lock the positions away.
    ASSERT_NE(mesh->m_CollisionData.GetTriangleMesh(*mesh), nullptr);
    // A positive, unskewed scale with default options is served by the kit mesh cooked above, so
    // the positions are not needed again. Locking before that first cook would test something
    // else.
    mesh->m_IsReadable = false;
    LogCapture capture;
    MeshCollider* collider = AddMeshCollider(*MakeObject("ok", Vector3f(0, 0, 0), Vector3f(1, 3, 1)), mesh);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_TRUE(collider->UsesSharedMesh());
    EXPECT_TRUE(capture.entries().empty());
}

TEST_F(MeshColliderTest, ConcaveMeshesOnADynamicBodyWaitForItToBeKinematic)
{
    Mesh* mesh = MakeWedge();
    Transform* t = MakeObject("ramp");
    Rigidbody* body = AddBody(*t);
    MeshCollider* collider = AddMeshCollider(*t, mesh);
    EXPECT_EQ(collider->GetShape(), nullptr);
    // The link to the body is made even though no shape could be built. It is how a later change
    // of the body's kinematic state reaches this collider.
    EXPECT_TRUE(collider->IsLinkedToBody());
    ASSERT_TRUE(collider->HasPendingDeferredError());
    EXPECT_STREQ(collider->GetDeferredErrorText(), kConcaveNonKinematicError);

    LogCapture capture;
    // Deferred errors wait on the collider until the manager logs them. Logging also clears the
    // pending flag, so the same problem is not reported again on the next call.
    manager->LogDeferredMessages();
    EXPECT_EQ(CountMessages(capture, kConcaveNonKinematicError), 1u);
    EXPECT_FALSE(collider->HasPendingDeferredError());

    // No call is made on the collider: the change on the body alone makes it build its triangle
    // mesh shape.
    body->SetIsKinematic(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->getGeometry().type, PhysicsKit::KitGeometryType::kTriangleMesh);
    EXPECT_FALSE(collider->HasPendingDeferredError());
    EXPECT_EQ(collider->GetAttachedRigidbodySlot(), body);

    // Back to dynamic: the shape goes again with the error queued.
    body->SetIsKinematic(false);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_TRUE(collider->HasPendingDeferredError());
    // A convex hull is fine on a dynamic body.
    collider->SetConvex(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetShape()->getGeometry().type, PhysicsKit::KitGeometryType::kConvexMesh);
    EXPECT_FALSE(collider->HasPendingDeferredError());
}

// A trigger has to be convex, and each setter guards its own half of that rule. The refused call
// logs the error and leaves both the setting and the existing shape as they were, so the forbidden
// pair can only come in through stored data, which the next test covers.
TEST_F(MeshColliderTest, ConcaveTriggersAreRefused)
{
    Mesh* mesh = MakeWedge();
    MeshCollider* convex = AddMeshCollider(*MakeObject("convex"), mesh, true);
    convex->SetIsTriggerSlot(true);
    ASSERT_TRUE(convex->GetIsTriggerSlot());
    {
        LogCapture capture;
        convex->SetConvex(false);
        EXPECT_EQ(CountMessages(capture, kConcaveTriggerSetterError), 1u);
        EXPECT_TRUE(convex->GetConvex());
        ASSERT_NE(convex->GetShape(), nullptr);
        EXPECT_EQ(convex->GetShape()->getGeometry().type, PhysicsKit::KitGeometryType::kConvexMesh);
    }
    MeshCollider* concave = AddMeshCollider(*MakeObject("concave"), mesh, false);
    {
        LogCapture capture;
        // The mirror image of the case above: here convexity is already off, so it is the trigger
        // flag that is turned down.
        concave->SetIsTriggerSlot(true);
        EXPECT_EQ(CountMessages(capture, kConcaveTriggerSetterError), 1u);
        EXPECT_FALSE(concave->GetIsTriggerSlot());
        EXPECT_NE(concave->GetShape(), nullptr);
    }
}

TEST_F(MeshColliderTest, StoredVersionTwoInflatesAndAStoredConcaveTriggerIsDeferred)
{
    Mesh* mesh = MakeWedge();
    auto* old = Make<OldMeshCollider>();
    old->MakeTrigger(true);
    old->mesh = PPtr<Mesh>(mesh);
    TypeTree oldTree;
    BuildObjectTypeTree(*old, oldTree, 0);
    // The tree was built from OldMeshCollider and carries that name at its root. Renaming the root
    // makes the bytes pass for a stored MeshCollider of version 2.
    TypeTreeSetTypeName(oldTree, TypeTreeRoot(oldTree), "MeshCollider");
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*old, data, 0));

    struct Case
    {
        bool inflate;
        int32_t before;
        int32_t after;
    };
    // A set inflate flag turns on the lowest option bit: 14 becomes 15 and 6 becomes 7. A cleared
    // flag changes nothing, so 14 stays 14 and 7 keeps its bit.
    const Case cases[] = {{true, 14, 15}, {false, 14, 14}, {true, 6, 7}, {false, 7, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        old->inflate = c.inflate;
        // Emptied before each write so that the buffer, whose size is handed to the reader, holds
        // this case's object alone.
        data.clear();
        ASSERT_TRUE(WriteObjectToMemory(*old, data, 0));
        Transform* t = MakeObject("stored");
        auto* collider = Make<MeshCollider>();
        collider->Reset();
        // The old form has no options field, so the value set here survives the read and is what
        // the inflate flag gets combined with.
        collider->SetCookingOptions(c.before);
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(oldTree), &backend, 0, int64_t(data.size()), 0,
                           kMemBaseObject);
        TypeTreeReaderTransferObject(reader, *collider);
        EXPECT_FALSE(reader.IsFailed());
        EXPECT_EQ(collider->GetCookingOptions(), c.after);
        // The NaN skin width takes the floor.
        collider->CheckConsistency();
        EXPECT_EQ(collider->GetSkinWidth(), kMinMeshSkinWidth);
        EXPECT_EQ(collider->GetSharedMesh(), PPtr<Mesh>(mesh));
        EXPECT_TRUE(collider->GetIsTriggerSlot());
        // Read first, as loading does: the stored block carries the owner too.
        ASSERT_TRUE(GameObjectAddComponentInternal(t->GetGameObject(), collider));
        // Loading cannot refuse a value as the setters do. The concave trigger is accepted as
        // data, gets no shape, and leaves an error with its own text for the manager to log later.
        collider->AwakeFromLoad(kAwakeAfterLoading);
        EXPECT_EQ(collider->GetShape(), nullptr);
        EXPECT_TRUE(collider->HasPendingDeferredError());
        EXPECT_STREQ(collider->GetDeferredErrorText(), kConcaveTriggerError);
    }
}

TEST_F(MeshColliderTest, SkinWidthClampsAndRebuildsOnlyAnInflatedHull)
{
    // One step below the largest finite float. Infinity is stored as this value, so later
    // arithmetic starts from a finite width.
    const float kMax = 3.4028233e38f;
    struct Case
    {
        float value;
        float stored;
    };
    // Zero, negative and NaN widths end at the floor of 1e-20, and 0.5 passes through. NaN is
    // false in every ordered comparison, so a clamp that merely asks whether the value is below
    // the minimum would let it through.
    const Case cases[] = {{0.0f, 1.0e-20f},
                          {-3.0f, 1.0e-20f},
                          {std::numeric_limits<float>::quiet_NaN(), 1.0e-20f},
                          {0.5f, 0.5f},
                          {std::numeric_limits<float>::infinity(), kMax}};
    Mesh* mesh = MakeWedge();
    MeshCollider* concave = AddMeshCollider(*MakeObject("concave"), mesh);
    MeshCollider* inflated = AddMeshCollider(*MakeObject("inflated"), mesh, true);
    // Option 15 turns inflation on, which makes the skin width part of the hull's cooked form. For
    // the other collider the width is just a stored number.
    inflated->SetCookingOptions(15);
    ASSERT_NE(concave->GetShape(), nullptr);
    ASSERT_NE(inflated->GetShape(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        PhysicsKit::KitShape* concaveShape = concave->GetShape();
        // The shape pointer must stay the same: without inflation a new width has no effect on the
        // kit mesh, so a rebuild would be wasted work.
        concave->SetSkinWidth(c.value);
        EXPECT_EQ(concave->GetSkinWidth(), c.stored);
        EXPECT_EQ(concave->GetShape(), concaveShape);
    }
    // The inflated hull rebuilds when the width differs from its shape's, and not for the same width.
    inflated->SetSkinWidth(0.25f);
    // Taken after the first call with 0.25, which replaced the default width of 0.01. The second
    // call with 0.25 must then leave this very shape in place.
    PhysicsKit::KitShape* built = inflated->GetShape();
    ASSERT_NE(built, nullptr);
    inflated->SetSkinWidth(0.25f);
    EXPECT_EQ(inflated->GetShape(), built);
    EXPECT_FALSE(inflated->UsesSharedMesh());
}

TEST_F(MeshColliderTest, ChangedMeshDataWaitsForTheRebuildThenCooksPrivately)
{
    Mesh* mesh = MakeWedge();
    MeshCollider* collider = AddMeshCollider(*MakeObject("ramp"), mesh);
    ASSERT_NE(collider->GetShape(), nullptr);
    ASSERT_TRUE(collider->UsesSharedMesh());
    PhysicsKit::KitShape* before = collider->GetShape();
    PhysicsKit::KitRefCounted* shared = ShapeMesh(*collider);
    EXPECT_FALSE(mesh->m_CollisionData.isDirty);

    std::vector<Vector3f> moved = WedgePositions();
    for (Vector3f& p : moved)
        p.y *= 2.0f;
    // Editing the vertices only marks the data dirty. The collider reports that it needs a
    // rebuild, but its shape and kit mesh stay in use with the old heights until something
    // triggers that rebuild.
    MeshSetVertices(*mesh, moved.data(), uint32_t(moved.size()));
    EXPECT_TRUE(mesh->m_CollisionData.isDirty);
    EXPECT_TRUE(collider->NeedsRebuild());
    EXPECT_EQ(collider->GetShape(), before);
    EXPECT_EQ(ShapeMesh(*collider), shared);

    // Setting the mesh it already has works as the rebuild request, because the collider is out of
    // date at this point. When nothing has changed, the same call returns without touching the
    // shape, as checked further down.
    collider->SetSharedMesh(PPtr<Mesh>(mesh));
    ASSERT_NE(collider->GetShape(), nullptr);
    // The shared kit mesh still has the old heights, 1 at the top edge where the mesh now has 2.
    // The collider therefore cooks its own instead of reusing it.
    EXPECT_FALSE(collider->UsesSharedMesh());
    EXPECT_NE(ShapeMesh(*collider), shared);
    EXPECT_FALSE(collider->NeedsRebuild());
    // The same mesh again without a change does nothing.
    PhysicsKit::KitShape* rebuilt = collider->GetShape();
    collider->SetSharedMesh(PPtr<Mesh>(mesh));
    EXPECT_EQ(collider->GetShape(), rebuilt);

    // A mesh without any kit mesh never becomes dirty.
    Mesh* fresh = MakeWedge("fresh");
    MeshSetVertices(*fresh, moved.data(), uint32_t(moved.size()));
    // Dirty means that cooked data no longer matches the vertices. With nothing cooked there is
    // nothing out of date, and the first use will cook from the current positions.
    EXPECT_FALSE(fresh->m_CollisionData.isDirty);
}

TEST_F(MeshColliderTest, DeletingTheMeshRemovesTheShape)
{
    Mesh* mesh = MakeWedge();
    MeshCollider* collider = AddMeshCollider(*MakeObject("ramp"), mesh);
    ASSERT_NE(collider->GetShape(), nullptr);
    ASSERT_NE(mesh->m_CollisionData.triangleMesh, nullptr);
    // The colliders linked to the mesh are told before its data goes: the shape is dropped and the
    // link undone, so no collider is left pointing at a deleted mesh.
    mesh->MainThreadCleanup();
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->IsLinkedToMesh());
    EXPECT_EQ(mesh->m_CollisionData.triangleMesh, nullptr);
}

TEST_F(MeshColliderTest, ScaleChangesSwapTheKitMeshInPlace)
{
    Mesh* mesh = MakeWedge();
    Transform* t = MakeObject("ramp", Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    MeshCollider* collider = AddMeshCollider(*t, mesh, true);
    PhysicsKit::KitShape* shape = collider->GetShape();
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(collider->UsesSharedMesh());

    // Non-uniform and mirrored, so the scale has to be baked into a private hull. The shape object
    // itself is kept and only its geometry is replaced, which leaves pointers to the shape valid.
    t->SetLocalScale(Vector3f(-1, 1, 1));
    collider->ScaleChangedSlot();
    EXPECT_EQ(collider->GetShape(), shape);
    EXPECT_FALSE(collider->UsesSharedMesh());
    PhysicsKit::KitRefCounted* privateMesh = ShapeMesh(*collider);
    EXPECT_NE(privateMesh, static_cast<PhysicsKit::KitRefCounted*>(mesh->m_CollisionData.convexMesh));
    EXPECT_EQ(privateMesh->getReferenceCount(), 1u);
    EXPECT_EQ(shape->getGeometry().scale.x, 1.0f);

    // Back to a scale the geometry can carry: the collider returns to the hull still held by the
    // mesh and drops its private one.
    t->SetLocalScale(Vector3f(1, 3, 1));
    collider->ScaleChangedSlot();
    EXPECT_TRUE(collider->UsesSharedMesh());
    EXPECT_EQ(ShapeMesh(*collider),
              static_cast<PhysicsKit::KitRefCounted*>(mesh->m_CollisionData.convexMesh));
    EXPECT_FLOAT_EQ(shape->getGeometry().scale.y, 3.0f);

    // Without a usable kit mesh the old shape stays, with the warning.
    mesh->m_IsReadable = false;
    // The mirror calls for a private hull again, but the positions can no longer be read. Unlike a
    // change of mesh, which removes the shape, a failed scale change keeps the last good geometry,
    // here still with y scale 3.
    t->SetLocalScale(Vector3f(-2, 1, 1));
    LogCapture capture;
    collider->ScaleChangedSlot();
    EXPECT_EQ(CountMessages(capture, kMeshScaleFailedWarning), 1u);
    EXPECT_EQ(collider->GetShape(), shape);
    EXPECT_FLOAT_EQ(shape->getGeometry().scale.y, 3.0f);
}

TEST_F(MeshColliderTest, AColliderWithoutAShapeRetriesOnPoseChanges)
{
    Mesh* empty = MakeMesh("empty", {}, {});
    Transform* t = MakeObject("later");
    MeshCollider* collider = AddMeshCollider(*t, empty);
    EXPECT_EQ(collider->GetShape(), nullptr);
    // A collider without a shape uses the pose change as a chance to try again. With no triangles
    // in the mesh the attempt yields nothing and must simply leave it without a shape.
    collider->PoseChangedSlot(false);
    EXPECT_EQ(collider->GetShape(), nullptr);
    // The mesh gains triangles; the next pose change builds the shape.
    MeshSetVertices(*empty, WedgePositions().data(), uint32_t(WedgePositions().size()));
    const std::vector<uint32_t> indices = WedgeIndices();
    // The vertices have to be in place first, because indices are checked against the current
    // vertex count and an index of 5 needs all six points.
    ASSERT_TRUE(MeshSetTriangles(*empty, indices.data(), uint32_t(indices.size()), 0,
                                 MeshTopology::kTriangles, 0, 0));
    collider->PoseChangedSlot(false);
    EXPECT_NE(collider->GetShape(), nullptr);
}

TEST_F(MeshColliderTest, CollisionDataRefusesIndicesPastTheVertices)
{
    Mesh* mesh = MakeWedge("edited");
    // Indices that reach past the vertices (the editing calls refuse them, so the record is written
    // as a faulty stored mesh would leave it).
    mesh->GetWritableSharedData().subMeshes[0].baseVertex = 4;
    dynamic_array<int32_t> triangles(kMemPhysics);
    MeshGetAllTriangles(*mesh, triangles);
    ASSERT_FALSE(triangles.empty());
    bool outside = false;
    // Confirms that the fixture really holds a bad index. Without this check the refusal below
    // could pass for some unrelated reason.
    for (int32_t index : triangles)
        outside = outside || index >= int32_t(mesh->GetVertexCount());
    ASSERT_TRUE(outside) << "the fixture must hold an index past the vertices";

    dynamic_array<Vector3f> vertices(kMemPhysics);
    dynamic_array<uint32_t> indices(kMemPhysics);
    dynamic_array<int32_t> remap(kMemPhysics);
    LogCapture capture;
    // The refusal is complete: the call returns false, logs one message with the mesh's name in
    // quotes, and leaves the index list empty, so a caller cannot cook a partial mesh.
    EXPECT_FALSE(GetCollisionMeshData(*mesh, vertices, indices, remap, false));
    EXPECT_EQ(CountMessages(capture, "\"edited\""), 1u);
    EXPECT_TRUE(indices.empty());
    // Nothing is cooked from it, and a collider over it has no shape.
    MeshCollider* collider = AddMeshCollider(*MakeObject("edited"), mesh);
    EXPECT_EQ(collider->GetShape(), nullptr);
}

TEST_F(MeshColliderTest, ResetTakesTheMeshFiltersMeshWhenNoneIsSet)
{
    // Without a mesh filter class the reset keeps an empty mesh; the filter's reach is a service the
    // renderer module provides, stood in for here.
    static int32_t filterMesh = 0;
    // The first member names the component type to look for, and Rigidbody takes the filter's
    // place here. The lambdas capture nothing, as plain function pointers require, so the mesh id
    // reaches them through the static variable.
    static const MeshFilterServices services = {
        Rigidbody::GetClassRuntimeType(), [](const Object&) { return filterMesh; }, [](Object&, int32_t) {}};
    const MeshFilterServices* saved = GetMeshFilterServices();
    ASSERT_TRUE(SetMeshFilterServices(&services));
    Mesh* mesh = MakeWedge();
    filterMesh = mesh->GetInstanceID();
    Transform* t = MakeObject("filtered");
    // This body plays two parts: it is the component the reset finds as the filter, and being
    // kinematic it lets a concave mesh have a shape.
    AddBody(*t)->SetIsKinematic(true);
    auto* collider = Make<MeshCollider>();
    // Added before the reset, since the filter is looked up on the collider's own game object.
    ASSERT_TRUE(GameObjectAddComponentInternal(t->GetGameObject(), collider));
    collider->Reset();
    EXPECT_EQ(collider->GetSharedMesh(), PPtr<Mesh>(mesh));
    EXPECT_NE(collider->GetShape(), nullptr);
    // A mesh already set is kept.
    Mesh* other = MakeWedge("other");
    collider->SetSharedMesh(PPtr<Mesh>(other));
    collider->Reset();
    EXPECT_EQ(collider->GetSharedMesh(), PPtr<Mesh>(other));
    SetMeshFilterServices(saved);
}

// Needs no fixture, as the answer depends only on the classification bits and the matrix passed
// in.
TEST(MeshScaleBakingTest, OnlyNonUniformScalesWithAMirrorOrASkewAreBaked)
{
    struct Case
    {
        const char* name;
        uint32_t classification;
        float diagonal[3];
        float offDiagonal; // placed at row 0, column 1
        bool baked;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Baking needs bit 2 (non-uniform) together with either bit 4 (mirrored) or an off-diagonal
    // value beyond 0.01 in size. So 2 | 4 = 6 is baked and 1 | 4 = 5 is not; 0.01 itself is
    // tolerated and 0.0101 is not. NaN must count as skewed, so the comparison has to fail towards
    // baking.
    const Case cases[] = {
        {"uniform", 1, {2, 2, 2}, 0.0f, false},
        {"stretched", 2, {1, 3, 1}, 0.0f, false},
        {"mirrored", 2 | 4, {-1, 1, 1}, 0.0f, true},
        {"mirrored but uniform", 1 | 4, {-1, -1, -1}, 0.0f, false},
        {"slight skew", 2, {1, 3, 1}, 0.01f, false},
        {"skewed", 2, {1, 3, 1}, 0.0101f, true},
        {"skewed the other way", 2, {1, 3, 1}, -0.02f, true},
        {"skew without non-uniform bit", 1, {1, 1, 1}, 0.5f, false},
        {"not a number", 2, {1, 3, 1}, nan, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix3x3f m;
        Matrix3x3fSetIdentity(m);
        for (int i = 0; i < 3; ++i)
            m.Get(i, i) = c.diagonal[i];
        m.Get(0, 1) = c.offDiagonal;
        EXPECT_EQ(MeshScaleNeedsBaking(c.classification, m), c.baked);
    }
}

TEST_F(MeshColliderTest, MeshCollidersAreDescribedByTheirWorldScaleWithoutRotation)
{
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    Mesh* mesh = MakeWedge();
    Transform* t = MakeObject("ramp", Vector3f(1, 2, 3), Vector3f(2, 3, -4));
    // A quarter turn about y. If the rotation leaked into the reported size, the x and z values, 2
    // and -4, would trade places.
    t->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    MeshCollider* collider = AddMeshCollider(*t, mesh);
    ColliderGeometryDescription d;
    ASSERT_TRUE(physics->GetColliderGeometryDescription(collider, d));
    EXPECT_EQ(d.kind, ColliderGeometryKind::kMesh);
    EXPECT_EQ(d.mesh, mesh);
    EXPECT_EQ(d.collider, collider);
    EXPECT_NEAR(d.centre[0], 1.0f, 1e-5f);
    EXPECT_NEAR(d.centre[1], 2.0f, 1e-5f);
    EXPECT_NEAR(d.centre[2], 3.0f, 1e-5f);
    EXPECT_NEAR(d.size[0], 2.0f, 1e-4f);
    EXPECT_NEAR(d.size[1], 3.0f, 1e-4f);
    // The sign has to survive. This scale is non-uniform and mirrored, so the shape's own geometry
    // scale is 1 and the size must come from the transform instead.
    EXPECT_NEAR(d.size[2], -4.0f, 1e-4f);
    const Quaternionf world = t->GetRotation();
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1. The x and z terms are left out because they are zero for a turn about y.
    EXPECT_NEAR(std::fabs(d.rotation[1] * world.y + d.rotation[3] * world.w), 1.0f, 1e-5f);
    EXPECT_EQ(physics->GetMeshColliderMeshInstanceID(*collider), mesh->GetInstanceID());

    // Without a mesh there is nothing to describe.
    MeshCollider* empty = AddMeshCollider(*MakeObject("empty"), nullptr);
    // Cleared first, so that the null collider below shows that the failed call filled in nothing,
    // rather than showing values left from the call above.
    d = ColliderGeometryDescription();
    EXPECT_FALSE(physics->GetColliderGeometryDescription(empty, d));
    EXPECT_EQ(d.collider, nullptr);
    EXPECT_EQ(physics->GetMeshColliderMeshInstanceID(*empty), 0);
}

TEST_F(MeshColliderTest, BakedBytesBecomeTheSharedKitMeshesThroughTheModule)
{
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    Mesh* source = MakeWedge("source");
    dynamic_array<uint8_t> triangle(kMemTempAlloc), convex(kMemTempAlloc);
    // The second argument picks the kind: 0 gives the triangle mesh bytes and 1 the convex hull
    // bytes, matching the order in which they are adopted below.
    physics->BakeMeshData(*source, 0, false, false, triangle);
    physics->BakeMeshData(*source, 1, false, false, convex);
    ASSERT_FALSE(triangle.empty());
    ASSERT_FALSE(convex.empty());

    Mesh* mesh = MakeWedge("baked");
    ASSERT_TRUE(mesh->m_CollisionData.AdoptBakedData(triangle, convex));
    void* sharedTriangle = mesh->m_CollisionData.triangleMesh;
    void* sharedConvex = mesh->m_CollisionData.convexMesh;
    ASSERT_NE(sharedTriangle, nullptr);
    ASSERT_NE(sharedConvex, nullptr);
    // The colliders take the baked meshes instead of cooking their own.
    MeshCollider* concave = AddMeshCollider(*MakeObject("concave"), mesh, false);
    MeshCollider* hull = AddMeshCollider(*MakeObject("hull", Vector3f(5, 0, 0)), mesh, true);
    ASSERT_NE(concave->GetShape(), nullptr);
    ASSERT_NE(hull->GetShape(), nullptr);
    // Pointer equality proves that the baked mesh itself is used; a freshly cooked one would have
    // the same form but another address.
    EXPECT_EQ(ShapeMesh(*concave), static_cast<PhysicsKit::KitRefCounted*>(sharedTriangle));
    EXPECT_EQ(ShapeMesh(*hull), static_cast<PhysicsKit::KitRefCounted*>(sharedConvex));

    // Bytes that are no kit mesh leave no mesh (the kit's error is logged) and the next use cooks.
    Mesh* broken = MakeWedge("broken");
    dynamic_array<uint8_t> garbage(kMemTempAlloc);
    garbage.resize(16, 0x5A);
    {
        LogCapture capture;
        // The result is true even for garbage: it says that the module took the bytes, not that
        // they were usable. Whether a kit mesh came out of them shows only in the two pointers.
        ASSERT_TRUE(broken->m_CollisionData.AdoptBakedData(garbage, garbage));
        EXPECT_FALSE(capture.entries().empty());
    }
    EXPECT_EQ(broken->m_CollisionData.triangleMesh, nullptr);
    EXPECT_EQ(broken->m_CollisionData.convexMesh, nullptr);
    EXPECT_NE(broken->m_CollisionData.GetTriangleMesh(*broken), nullptr);

    // Without the module the bytes are refused (the reader then warns) and nothing is kept.
    RemovePhysicsModuleInterface();
    Mesh* alone = MakeWedge("alone");
    // Nothing can turn the bytes into kit meshes now, so the call fails. Two empty arrays still
    // succeed, since they ask for no work.
    EXPECT_FALSE(alone->m_CollisionData.AdoptBakedData(triangle, convex));
    EXPECT_EQ(alone->m_CollisionData.triangleMesh, nullptr);
    dynamic_array<uint8_t> none(kMemTempAlloc);
    EXPECT_TRUE(alone->m_CollisionData.AdoptBakedData(none, none));
    // Put back because TearDown removes the interface itself and expects to find the state that
    // SetUp left.
    InstallPhysicsModuleInterface();
}
