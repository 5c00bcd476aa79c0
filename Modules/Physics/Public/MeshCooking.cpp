/*
 * Turns an engine mesh into kit collision meshes, either directly or through cooked bytes. Every
 * route from a source mesh starts with GetCollisionMeshData, which copies, checks and welds the
 * geometry; Extract then applies the transform, and the kit's cooking interface does the rest. The
 * cooking parameters are state held by the cooker, so an operation that changes them does so under
 * a CookingParamsScope that puts them back. Failure is reported as false, null or an empty byte
 * array.
 */
#include "Modules/Physics/Public/MeshCooking.h"

#include "Modules/Physics/Public/MemoryStream.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/VertexWelding.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"

namespace
{
const char kConvexFailure[] = "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely "
                              "have too many smooth surface "
                              "regions. Please reduce the surface smoothness of the source mesh. "
                              "Alternatively turn on Inflate Mesh and "
                              "increase the Skin Width sufficiently for this mesh.";

// The finished text goes through "%s" rather than serving as the format, so a percent sign in an
// object or mesh name is printed as it is.
void LogNotAccessible(const Mesh& mesh)
{
    Object* owner = mesh.m_OwnerInstanceID != 0 ? ObjectFromInstanceID(mesh.m_OwnerInstanceID) : nullptr;
    core::string text =
        "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. ";
    text += GetHierarchyPathDescription(owner);
    text += ", Mesh asset path \"\" Mesh name \"";
    text += mesh.GetName();
    text += "\"";
    ErrorStringObject(mesh.GetInstanceID(), "%s", text.c_str());
}

// Owns the arrays that the kit descriptors point into, so it must outlive the cooking call that
// uses them.
struct ExtractedMesh
{
    dynamic_array<Vector3f> vertices{kMemPhysics};
    dynamic_array<uint32_t> indices{kMemPhysics};
    dynamic_array<int32_t> remap{kMemPhysics};
};

// Welding happens before the transform, so which vertices merge depends on the mesh's own
// positions and not on the scale. Flags of 0 leave the matrix unused, whatever it holds.
bool Extract(const Mesh& mesh, const Matrix4x4f& transform, uint32_t transformFlags, ExtractedMesh& out)
{
    if (!GetCollisionMeshData(mesh, out.vertices, out.indices, out.remap, false))
        return false;
    if (transformFlags != 0)
    {
        for (Vector3f& v : out.vertices)
            v = transform.MultiplyPoint3(v);
    }
    return true;
}

// The descriptor holds pointers into the given mesh, not copies. A stride of 12 bytes is three
// floats per point or three 32-bit indices per triangle: 36 indices give 12 triangles. The winding
// flag becomes a kit flag, and the index list itself stays as it is.
PhysicsKit::KitTriangleMeshDesc TriangleDesc(const ExtractedMesh& mesh, uint32_t transformFlags)
{
    PhysicsKit::KitTriangleMeshDesc desc;
    desc.points = {mesh.vertices.data(), uint32_t(mesh.vertices.size()), 12};
    desc.triangles = {mesh.indices.data(), uint32_t(mesh.indices.size() / 3), 12};
    desc.flags = (transformFlags & kMeshTransformFlipWinding) != 0 ? uint32_t(PhysicsKit::kFlipNormals) : 0u;
    desc.convexEdgeThreshold = 0.001f;
    return desc;
}

// Installs a copy of the cooking parameters for one operation and restores the saved ones after.
class CookingParamsScope
{
public:
    explicit CookingParamsScope(PhysicsKit::KitCooking& cooking)
        : m_Cooking(cooking), m_Saved(cooking.getParams())
    {
    }
    // Runs on every way out of the enclosing function, early failures included. The scope must
    // therefore be created before the changed parameters are set.
    ~CookingParamsScope() { m_Cooking.setParams(m_Saved); }
    CookingParamsScope(const CookingParamsScope&) = delete;
    CookingParamsScope& operator=(const CookingParamsScope&) = delete;
    // Callers edit this copy, so any parameter they do not touch keeps the cooker's current value.
    PhysicsKit::KitCookingParams Copy() const { return m_Saved; }

private:
    PhysicsKit::KitCooking& m_Cooking;
    PhysicsKit::KitCookingParams m_Saved;
};
} // namespace

// Callers may use the arrays only when the result is true. The vertex count is tested before
// readability, so an empty mesh that is also unreadable logs nothing.
bool GetCollisionMeshData(const Mesh& mesh, dynamic_array<Vector3f>& vertices,
                          dynamic_array<uint32_t>& indices, dynamic_array<int32_t>& remap, bool skipWeld)
{
    const uint32_t count = mesh.GetVertexCount();
    if (count == 0)
        return false;
    if (!mesh.m_IsReadable)
    {
        LogNotAccessible(mesh);
        return false;
    }
    vertices.resize_uninitialized(count);
    if (!MeshExtractVertices(mesh, vertices.data()))
        return false;
    dynamic_array<int32_t> triangles(kMemPhysics);
    MeshGetAllTriangles(mesh, triangles);
    indices.resize_uninitialized(triangles.size());
    // Every index is checked before welding, which works on the same list. With 8 vertices, 0 to 7
    // pass; -1 is caught by the signed test before the cast could turn it into a large positive
    // number.
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        // A script may leave indices past the vertices; the kit would read outside the positions.
        if (triangles[i] < 0 || uint32_t(triangles[i]) >= count)
        {
            ErrorStringObject(mesh.GetInstanceID(),
                              "CollisionMeshData couldn't be created because the mesh \"%s\" has index %d at "
                              "position %zu, outside its %u vertices.",
                              mesh.GetName(), triangles[i], i, count);
            // Stops at the first bad index and empties all three arrays, so no partly converted
            // list is left behind.
            vertices.clear();
            indices.clear();
            remap.clear();
            return false;
        }
        indices[i] = uint32_t(triangles[i]);
    }
    // With skipWeld the remap stays empty, which means the vertices keep their original numbering.
    remap.clear();
    if (!skipWeld)
        WeldVertexPositions(vertices, indices, remap);
    return true;
}

// Cooks with whatever parameters the cooker holds at the time, so callers must install theirs
// first. Only a convex failure is logged here; a triangle mesh failure just gives false.
bool CookMeshFromSource(const Mesh& mesh, CollisionMeshKind kind, bool inflate, const Matrix4x4f& transform,
                        uint32_t transformFlags, PhysicsKit::KitOutputStream& stream)
{
    PhysicsKit::KitCooking* cooking = GetPhysicsCooking();
    ExtractedMesh extracted;
    if (cooking == nullptr || !Extract(mesh, transform, transformFlags, extracted))
        return false;
    if (kind == CollisionMeshKind::kConvex)
    {
        // Only points are passed: the kit computes the hull from them, so triangles and their
        // winding play no part.
        PhysicsKit::KitConvexMeshDesc desc;
        desc.points = {extracted.vertices.data(), uint32_t(extracted.vertices.size()), 12};
        desc.flags =
            inflate ? PhysicsKit::kComputeConvex | PhysicsKit::kInflateConvex : PhysicsKit::kComputeConvex;
        desc.vertexLimit = 256;
        if (!cooking->cookConvexMesh(desc, stream))
        {
            ErrorStringObject(mesh.GetInstanceID(), kConvexFailure, mesh.GetName());
            return false;
        }
        return true;
    }
    return cooking->cookTriangleMesh(TriangleDesc(extracted, transformFlags), stream);
}

// A convex mesh is cooked into a temporary stream and created from it, while a triangle mesh is
// created directly without cooked bytes in between. The caller owns the returned reference.
PhysicsKit::KitRefCounted* CreateMeshFromSource(const Mesh& mesh, CollisionMeshKind kind,
                                                uint32_t cookingOptions, const Matrix4x4f& transform,
                                                uint32_t transformFlags, float skinWidth)
{
    PhysicsKit::KitCooking* cooking = GetPhysicsCooking();
    PhysicsKit::KitPhysics* physics = GetPhysicsSDK();
    if (cooking == nullptr || physics == nullptr)
        return nullptr;
    MemoryStream stream(kMemTempAlloc);
    CookingParamsScope scope(*cooking);
    PhysicsKit::KitCookingParams params = scope.Copy();
    params.skinWidth = skinWidth;
    // For the default options 14, which is 8 + 4 + 2, bits 1 and 2 are set and bit 0 is clear:
    // simulation performance is preferred, cleaning is on and there is no inflation.
    params.meshCookingHint = (cookingOptions & kCookingForFasterSimulation) != 0
                                 ? PhysicsKit::KitMeshCookingHint::kSimulationPerformance
                                 : PhysicsKit::KitMeshCookingHint::kCookingPerformance;
    // The sense is inverted: the option enables cleaning while the kit's bit disables it. Both
    // branches write the bit, so the cooker's earlier setting does not leak through.
    if ((cookingOptions & kCookingEnableMeshCleaning) != 0)
        params.meshPreprocessParams &= ~uint32_t(PhysicsKit::kDisableCleanMesh);
    else
        params.meshPreprocessParams |= PhysicsKit::kDisableCleanMesh;
    cooking->setParams(params);
    if (kind == CollisionMeshKind::kConvex)
    {
        const bool inflate = (cookingOptions & kCookingInflateConvexMesh) != 0;
        if (!CookMeshFromSource(mesh, kind, inflate, transform, transformFlags, stream))
            return nullptr;
        return physics->createConvexMesh(stream);
    }
    ExtractedMesh extracted;
    if (!Extract(mesh, transform, transformFlags, extracted))
        return nullptr;
    return cooking->createTriangleMesh(TriangleDesc(extracted, transformFlags), *physics);
}

// Unlike CreateMeshFromSource, this takes no cooking options or skin width; those parameters stay
// as the cooker has them.
void BakeMeshData(const Mesh& mesh, CollisionMeshKind kind, bool inflate, bool alternativeTarget,
                  dynamic_array<uint8_t>& bytes)
{
    PhysicsKit::KitCooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
    {
        bytes.clear();
        return;
    }
    CookingParamsScope scope(*cooking);
    PhysicsKit::KitCookingParams params = scope.Copy();
    params.targetPlatform = alternativeTarget ? 2 : 0;
    cooking->setParams(params);
    MemoryStream stream(kMemTempAlloc);
    // Baked data is cooked in the mesh's own space, with no scale in it; flags of 0 mean the
    // identity matrix is not even applied.
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    if (CookMeshFromSource(mesh, kind, inflate, identity, 0, stream))
        bytes.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    else
        bytes.clear();
}

// Needs only the physics SDK and no cooker, since the cooking is already done. The kind must match
// the one the bytes were baked with.
PhysicsKit::KitRefCounted* CreateMeshFromBakedData(CollisionMeshKind kind, const void* bytes, uint32_t size)
{
    PhysicsKit::KitPhysics* physics = GetPhysicsSDK();
    if (physics == nullptr)
        return nullptr;
    MemoryStream stream(bytes, size, kMemPhysics);
    if (kind == CollisionMeshKind::kConvex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

// These are starting values. An operation that needs others sets them temporarily, as
// CreateMeshFromSource does with skin width, cooking hint and cleaning.
PhysicsKit::KitCooking* CreateFastCooker(PhysicsKit::KitFoundation* foundation)
{
    if (foundation == nullptr)
    {
        WarningString("Could not initialize FastCooker because PxFoundation is null.");
        return nullptr;
    }
    PhysicsKit::KitCookingParams params;
    params.targetPlatform = 3;
    params.skinWidth = 0.025f;
    params.areaTestEpsilon = 0.06f;
    // Keeps the table that leads from cooked triangles back to the source triangles, as cooking
    // may reorder them.
    params.suppressTriangleMeshRemapTable = false;
    params.buildTriangleAdjacencies = false;
    params.scale = PhysicsKit::KitTolerancesScale{1.0f, 1000.0f, 10.0f};
    // With no bits set, kDisableCleanMesh is clear, so mesh cleaning is on unless an operation
    // turns it off.
    params.meshPreprocessParams = 0;
    params.meshCookingHint = PhysicsKit::KitMeshCookingHint::kCookingPerformance;
    params.meshSizePerformanceTradeOff = 0.55f;
    return PhysicsKit::KitCreateCooking(PhysicsKit::kKitVersion, *foundation, params);
}

// Takes the pointer by reference and sets it to null, so a second call does nothing and the caller
// keeps no dangling pointer.
void ReleaseCooker(PhysicsKit::KitCooking*& cooker)
{
    if (cooker != nullptr)
    {
        cooker->release();
        cooker = nullptr;
    }
}
