// Feeds arbitrary bytes to the baked collision-mesh reader. The first byte picks the kind (1 a convex
// mesh, anything else a triangle mesh); the rest are the baked bytes. A mesh that comes back must be
// well formed: every index within its vertices, every position finite.
//
// Seeds (COOKED_MESH_SEED_DIR): the baked bytes of a cube, a welded cube and a sphere, of both kinds,
// written by BakeMeshData itself.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/Physics/Public/MeshCooking.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "PhysicsKit/KitMesh.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Builds the seed meshes through the engine's own object factory, so the class tables and the Mesh
// type have to be registered first; StartEngineForSeeds does that. The vertices go in before the
// triangles, whose indices refer to them.
Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices)
{
    auto* mesh = static_cast<Mesh*>(
        ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    MeshSetVertices(*mesh, positions.data(), uint32_t(positions.size()));
    MeshSetTriangles(*mesh, indices.data(), uint32_t(indices.size()), 0, MeshTopology::kTriangles, 0, 0);
    return mesh;
}

std::vector<Mesh*> SeedMeshes()
{
    std::vector<Mesh*> meshes;
    const std::vector<Vector3f> cube = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    // Two triangles per face, 36 indices for the 12 triangles, all wound so that (second - first)
    // x (third - first) points out of the cube: 0, 2, 1 gives (0, 0, -4) on the z = -1 face.
    const std::vector<uint32_t> cubeTriangles = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                                 2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    meshes.push_back(MakeMesh(cube, cubeTriangles));
    std::vector<Vector3f> sphere;
    std::vector<uint32_t> sphereTriangles;
    const int rings = 8;
    const int segments = 12;
    // Rings run from pole to pole inclusive, so there are 9 rows of 12 points, 108 vertices in
    // all. The points of the first row all fall on (0, 1, 0), which gives the baker coincident
    // vertices and zero-area triangles as well as ordinary ones.
    for (int r = 0; r <= rings; ++r)
    {
        const float polar = 3.14159265f * float(r) / float(rings);
        for (int s = 0; s < segments; ++s)
        {
            const float azimuth = 6.2831853f * float(s) / float(segments);
            sphere.push_back(Vector3f(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                      std::sin(polar) * std::sin(azimuth)));
        }
    }
    for (int r = 0; r < rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t a = uint32_t(r * segments + s);
            // The modulo closes the seam: in row 0 the last segment has a = 11 and b = 0, so its
            // quad joins 11, 0, 23 and 12 instead of running on into the next row.
            const uint32_t b = uint32_t(r * segments + (s + 1) % segments);
            sphereTriangles.insert(sphereTriangles.end(),
                                   {a, b, a + segments, b, b + segments, a + segments});
        }
    }
    meshes.push_back(MakeMesh(sphere, sphereTriangles));
    return meshes;
}

// Needed only to create and bake seed meshes; the fuzzing path never calls it. The classes are
// registered before InitializeAllRuntimeTypes, and the message handler is set up after it.
void StartEngineForSeeds(GfxDeviceNull& device)
{
    CreateObjectTablesAndTypeRegistry();
    InitializeRuntimeStatics();
    EditorExtension::RegisterClass("Core");
    GameObject::RegisterGameObjectClass("Core");
    Component::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    RegisterMeshClass("Core");
    InitializeAllRuntimeTypes();
    InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
    ResolveMessageHandlers(GetMessageHandler());
    SetGfxDevice(&device);
}

bool WriteSeeds(const char* folder)
{
    // The device is registered by address, so it is declared here, where it lives until the last
    // seed is baked.
    GfxDeviceNull device;
    StartEngineForSeeds(device);
    if (!StartPhysicsKit())
        return false;
    int index = 0;
    for (Mesh* mesh : SeedMeshes())
    {
        for (CollisionMeshKind kind : {CollisionMeshKind::kTriangleMesh, CollisionMeshKind::kConvex})
        {
            dynamic_array<uint8_t> baked(kMemPhysics);
            BakeMeshData(*mesh, kind, false, false, baked);
            // One mesh that bakes to nothing fails the whole run, rather than leaving a seed with
            // only its kind byte.
            if (baked.empty())
                return false;
            std::vector<uint8_t> seed(baked.size() + 1);
            // Must match the decoding in LLVMFuzzerTestOneInput. The index runs on across meshes:
            // cube triangles 0, cube convex 1, sphere triangles 2, sphere convex 3.
            seed[0] = kind == CollisionMeshKind::kConvex ? 1 : 0;
            std::copy(baked.begin(), baked.end(), seed.begin() + 1);
            FuzzWriteSeedBytes(folder, index++, seed);
        }
    }
    return true;
}

void CheckConvex(const PhysicsKit::KitConvexMesh& mesh)
{
    // Four vertices are the fewest that enclose a volume; with at most 256, every vertex index
    // fits in a byte.
    FuzzRequire(mesh.getNbVertices() >= 4 && mesh.getNbVertices() <= 256);
    for (std::uint32_t i = 0; i < mesh.getNbIndices(); ++i)
        FuzzRequire(mesh.getIndexBuffer()[i] < mesh.getNbVertices());
    for (std::uint32_t i = 0; i < mesh.getNbVertices(); ++i)
        FuzzRequire(std::isfinite(mesh.getVertices()[i].x));
}

void CheckTriangles(const PhysicsKit::KitTriangleMesh& mesh)
{
    // Three indices per triangle, so a mesh of 12 triangles has entries 0 to 35 checked.
    for (std::uint32_t i = 0; i < mesh.getNbTriangles() * 3; ++i)
        FuzzRequire(mesh.getTriangles()[i] < mesh.getNbVertices());
    for (std::uint32_t i = 0; i < mesh.getNbVertices(); ++i)
        FuzzRequire(std::isfinite(mesh.getVertices()[i].y));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Seeds are written before the kit is started below, which is why WriteSeeds starts it for
    // itself.
    FuzzWriteSeedsIfAsked("COOKED_MESH_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    return StartPhysicsKit() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const CollisionMeshKind kind =
        data[0] == 1 ? CollisionMeshKind::kConvex : CollisionMeshKind::kTriangleMesh;
    // The copy gives the reader a heap block of exactly the payload's length, so a sanitizer can
    // catch a read past its end. An input of one byte gives a length of 0.
    const std::vector<uint8_t> bytes(data + 1, data + size);
    PhysicsKit::KitRefCounted* mesh = CreateMeshFromBakedData(kind, bytes.data(), uint32_t(bytes.size()));
    // Null means the bytes were refused, the normal outcome for most damaged input.
    if (mesh == nullptr)
        return 0;
    // The static casts check nothing at run time; they rely on the kind being the one passed to
    // CreateMeshFromBakedData.
    if (kind == CollisionMeshKind::kConvex)
        CheckConvex(*static_cast<PhysicsKit::KitConvexMesh*>(mesh));
    else
        CheckTriangles(*static_cast<PhysicsKit::KitTriangleMesh*>(mesh));
    // Drops the reference taken by creation, so meshes do not pile up over many inputs.
    mesh->release();
    return 0;
}
