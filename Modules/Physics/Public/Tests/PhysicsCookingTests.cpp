// Mesh cooking from engine meshes: direct creation, baked bytes and their checks, the collision
// data extraction and the fast cooker.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Modules/Physics/Public/MeshCooking.h"
#include "Modules/Physics/Public/Tests/PhysicsTestSupport.h"
#include "PhysicsKit/KitMesh.h"
#include "Tests/LogCapture.h"

using PhysicsCookingTest = PhysicsModuleTest;

namespace
{
// Matrix4x4fSetIdentity fills its argument in place; this wrapper lets a test pass an identity
// matrix directly within a call.
Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}

// Compares the floats exactly, since restored parameters should be the same values and not merely
// close ones. Only these four fields are compared, so a change to another one would go unnoticed.
bool SameParams(const PhysicsKit::KitCookingParams& a, const PhysicsKit::KitCookingParams& b)
{
    return a.targetPlatform == b.targetPlatform && a.skinWidth == b.skinWidth &&
           a.meshPreprocessParams == b.meshPreprocessParams && a.meshCookingHint == b.meshCookingHint;
}
} // namespace

// The cube has 24 vertices, four for each of its six faces, but only 8 distinct corners. Welding
// leaves 8 and fills the remap table with one entry per source vertex. The last argument set to
// true skips that, and all 24 stay.
TEST_F(PhysicsCookingTest, CollisionMeshDataWeldsUnlessSkipped)
{
    Mesh* cube = MakeCube();
    dynamic_array<Vector3f> vertices(kMemPhysics);
    dynamic_array<uint32_t> indices(kMemPhysics);
    dynamic_array<int32_t> remap(kMemPhysics);
    ASSERT_TRUE(GetCollisionMeshData(*cube, vertices, indices, remap, false));
    EXPECT_EQ(vertices.size(), 8u);
    // Twelve triangles of three indices; welding changes which vertices they name, not how many
    // there are.
    EXPECT_EQ(indices.size(), 36u);
    EXPECT_EQ(remap.size(), 24u);
    for (uint32_t index : indices)
        EXPECT_LT(index, 8u);
    ASSERT_TRUE(GetCollisionMeshData(*cube, vertices, indices, remap, true));
    EXPECT_EQ(vertices.size(), 24u);

    cube->m_IsReadable = false;
    // Started after the successful calls, so the single expected entry belongs to the unreadable
    // mesh.
    LogCapture capture;
    EXPECT_FALSE(GetCollisionMeshData(*cube, vertices, indices, remap, false));
    const std::vector<CapturedLogEntry> entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "CollisionMeshData couldn't be created because the mesh has been marked as "
                                  "non-accessible. , Mesh asset path \"\" Mesh name \"cube\"");
    EXPECT_EQ(entries[0].instanceId, cube->GetInstanceID());
}

TEST_F(PhysicsCookingTest, TriangleAndConvexMeshesFromSourceRestoreTheParameters)
{
    Mesh* cube = MakeCube();
    // A copy by value, so it stays as it was even when the cooker's own parameters are changed
    // during the calls below.
    const PhysicsKit::KitCookingParams before = GetPhysicsCooking()->getParams();
    // The static cast is not checked at run time, so the type must agree with the kind passed in
    // the call. The caller owns the result and has to release it.
    auto* triangles = static_cast<PhysicsKit::KitTriangleMesh*>(CreateMeshFromSource(
        *cube, CollisionMeshKind::kTriangleMesh, kCookingEnableMeshCleaning, Identity(), 0, 0.01f));
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->getNbVertices(), 8u);
    EXPECT_EQ(triangles->getNbTriangles(), 12u);
    EXPECT_TRUE(SameParams(GetPhysicsCooking()->getParams(), before));
    triangles->release();

    Matrix4x4f scale = Identity();
    // Element 0 scales x alone, so the largest x goes from 1 to 2 while y stays at 1.
    scale.m_Data[0] = 2.0f;
    auto* hull = static_cast<PhysicsKit::KitConvexMesh*>(
        CreateMeshFromSource(*cube, CollisionMeshKind::kConvex, 0, scale, 1, 0.01f));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 8u);
    EXPECT_NEAR(hull->getLocalBounds().maximum.x, 2.0f, 1e-5f) << "the transform flags apply the matrix";
    EXPECT_NEAR(hull->getLocalBounds().maximum.y, 1.0f, 1e-5f);
    EXPECT_TRUE(SameParams(GetPhysicsCooking()->getParams(), before));
    hull->release();
}

// All four points have y = 0, so there is no volume for a hull. The same mesh succeeds once the
// inflate flag is passed.
TEST_F(PhysicsCookingTest, FlatMeshGivesTheConvexErrorUnlessInflated)
{
    Mesh* flat =
        MakeMesh("flat", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1)},
                 {0, 1, 2, 0, 2, 3});
    {
        LogCapture capture;
        EXPECT_EQ(CreateMeshFromSource(*flat, CollisionMeshKind::kConvex, 0, Identity(), 0, 0.01f), nullptr);
        ASSERT_EQ(
            capture.Count("Failed to create Convex Mesh from source mesh \"flat\". Source mesh is likely "
                          "have too many smooth surface regions."),
            1u);
        for (const CapturedLogEntry& e : capture.entries())
        {
            // Tests for the prefix only. Cooking may log other entries as well, and their instance
            // IDs are not checked.
            if (e.message.rfind("Failed", 0) == 0)
            {
                EXPECT_EQ(e.instanceId, flat->GetInstanceID());
            }
        }
    }
    // A new capture, since the first one has seen the errors of the failed attempt.
    LogCapture capture;
    PhysicsKit::KitRefCounted* inflated = CreateMeshFromSource(
        *flat, CollisionMeshKind::kConvex, kCookingInflateConvexMesh, Identity(), 0, 0.05f);
    ASSERT_NE(inflated, nullptr);
    EXPECT_TRUE(capture.entries().empty());
    inflated->release();
}

TEST_F(PhysicsCookingTest, BakedBytesRoundTripAndBadBytesGiveOneError)
{
    Mesh* cube = MakeCube();
    for (CollisionMeshKind kind : {CollisionMeshKind::kTriangleMesh, CollisionMeshKind::kConvex})
    {
        dynamic_array<uint8_t> bytes(kMemPhysics);
        BakeMeshData(*cube, kind, false, false, bytes);
        // Guards the byte accesses below: the header comparison, the cut by three bytes and the
        // overwritten first byte.
        ASSERT_GT(bytes.size(), 8u);
        EXPECT_EQ(std::memcmp(bytes.data(), "PKM1", 4), 0);
        PhysicsKit::KitRefCounted* mesh = CreateMeshFromBakedData(kind, bytes.data(), uint32_t(bytes.size()));
        ASSERT_NE(mesh, nullptr);
        mesh->release();
        LogCapture capture;
        // Only the size passed is shortened; the buffer stays whole for the next check.
        EXPECT_EQ(CreateMeshFromBakedData(kind, bytes.data(), uint32_t(bytes.size() - 3)), nullptr);
        EXPECT_EQ(capture.Count("[Physics.PhysX] cooked mesh"), 1u);
        bytes[0] = 'X';
        EXPECT_EQ(CreateMeshFromBakedData(kind, bytes.data(), uint32_t(bytes.size())), nullptr);
        EXPECT_EQ(CreateMeshFromBakedData(kind, nullptr, 0), nullptr);
        // Three bad inputs, namely cut short, wrong first byte and null with size 0, give one
        // entry each.
        EXPECT_EQ(capture.entries().size(), 3u);
    }
    Mesh* flat = MakeMesh("flat", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)}, {0, 1, 2});
    dynamic_array<uint8_t> bytes(kMemPhysics);
    // Filled beforehand, so an empty array afterwards shows that the failed bake cleared it and
    // not that it was never touched.
    bytes.resize(64, 7);
    LogCapture capture;
    BakeMeshData(*flat, CollisionMeshKind::kConvex, false, true, bytes);
    EXPECT_TRUE(bytes.empty()) << "a failed bake frees the output";
    // The shared cooker must hold platform 3 after a bake that failed, too.
    EXPECT_EQ(GetPhysicsCooking()->getParams().targetPlatform, 3u);
}

TEST_F(PhysicsCookingTest, FastCookerNeedsAFoundation)
{
    LogCapture capture;
    EXPECT_EQ(CreateFastCooker(nullptr), nullptr);
    EXPECT_EQ(capture.Count("Could not initialize FastCooker because PxFoundation is null."), 1u);
    PhysicsKit::KitCooking* cooker = CreateFastCooker(GetPhysicsFoundation());
    ASSERT_NE(cooker, nullptr);
    EXPECT_EQ(cooker->getParams().meshCookingHint, PhysicsKit::KitMeshCookingHint::kCookingPerformance);
    EXPECT_EQ(cooker->getParams().targetPlatform, 3u);
    // Takes the pointer by reference and sets it to null, so the variable cannot be used again by
    // mistake.
    ReleaseCooker(cooker);
    EXPECT_EQ(cooker, nullptr);
}
