// The described meshes made as objects through the mesh's own editing operations (the reading and
// checking is PlayerDataMeshes.cpp); each is stored through the mesh's own streamed write.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicsModuleInterface.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBlendShaping.h"
#include "Runtime/Graphics/Mesh/MeshBoneWeights.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Tools/PlayerDataBuilder/PlayerDataMeshes.h"

namespace
{
// Rounds to the nearest step, halves upwards: 0.5 gives 127.5 and is stored as 128. The value must
// lie in 0 to 1, which the description reader enforces for colours; anything larger would wrap in
// the cast.
uint8_t ColorByte(float value)
{
    return uint8_t(std::lround(value * 255.0f));
}

// An empty path is stored as 0 instead of being hashed, so an empty root bone ends up as 0.
uint32_t PathHash(const std::string& path)
{
    return path.empty() ? 0u : BlendShapeNameHash(path.data(), path.size());
}

Vector3f ToVector(const std::array<float, 3>& v)
{
    return Vector3f(v[0], v[1], v[2]);
}

// The skin: bind poses (given row by row), the weights and the bones' path hashes.
bool FillSkin(const DescribedMesh& described, Mesh& mesh, std::string& error)
{
    if (!described.bindposes.empty())
    {
        std::vector<Matrix4x4f> poses(described.bindposes.size());
        // Each pose is a flat list of 16 numbers, so row 1, column 2 is number 6. Going through
        // Get keeps this loop independent of how the matrix lays out its elements.
        for (size_t b = 0; b < poses.size(); ++b)
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    poses[b].Get(row, column) = described.bindposes[b][size_t(row * 4 + column)];
        MeshSetBindposes(mesh, poses.data(), uint32_t(poses.size()));
    }
    if (!described.boneWeights.empty())
    {
        // The weights arrive already normalised and sorted largest first from the reader, with
        // unused slots at weight 0 and bone 0, so they are copied slot by slot.
        std::vector<BoneWeights4> weights(described.boneWeights.size());
        for (size_t v = 0; v < weights.size(); ++v)
            for (int i = 0; i < 4; ++i)
            {
                weights[v].weight[i] = described.boneWeights[v].weights[i];
                weights[v].boneIndex[i] = described.boneWeights[v].bones[i];
            }
        if (!MeshSetBoneWeights(mesh, weights.data(), uint32_t(weights.size())))
        {
            error = described.where + ".boneWeights: the mesh did not take the weights";
            return false;
        }
        // Done after the weights are set, since it concerns the storage of the indices they have
        // just brought in.
        if (described.floatBoneIndices &&
            !MeshSetChannelFormat(mesh, VertexChannel::kBlendIndices, VertexFormat::kFloat, 4))
        {
            error = described.where + ".boneIndexFormat: the mesh could not store its bone indices as floats";
            return false;
        }
    }
    // Rebuilt from empty in the described order, so that hash b belongs to bind pose b; the reader
    // demands equal counts whenever bones are named.
    mesh.m_BoneNameHashes.clear();
    for (const std::string& bone : described.bones)
        mesh.m_BoneNameHashes.push_back(PathHash(bone));
    mesh.m_RootBoneNameHash = PathHash(described.rootBone);
    return true;
}

// The blend shapes: one channel a shape, one stored frame a described frame, holding the vertices
// whose deltas are not all zero.
void FillBlendShapes(const DescribedMesh& described, Mesh& mesh)
{
    // Frames, their full weights and their vertices sit in lists common to all shapes, and
    // channels and frames refer to them by start and count. Clearing first makes those starts
    // begin at 0.
    BlendShapeData& shapes = mesh.m_Shapes;
    shapes.Clear();
    for (const DescribedBlendShape& shape : described.blendShapes)
    {
        MeshBlendShapeChannel channel;
        channel.name = shape.name.c_str();
        channel.nameHash = BlendShapeNameHash(shape.name.data(), shape.name.size());
        // Taken before this shape's frames are appended, so it is the index of its first one. A
        // shape of two frames followed by a shape of one gives start 0, count 2, then start 2,
        // count 1.
        channel.frameIndex = int32_t(shapes.shapes.size());
        channel.frameCount = int32_t(shape.frames.size());
        for (const DescribedBlendShapeFrame& frame : shape.frames)
        {
            MeshBlendShape stored;
            stored.firstVertex = uint32_t(shapes.vertices.size());
            stored.hasNormals = !frame.normals.empty();
            stored.hasTangents = !frame.tangents.empty();
            for (size_t v = 0; v < frame.vertices.size(); ++v)
            {
                BlendShapeVertex delta;
                delta.vertex = ToVector(frame.vertices[v]);
                delta.normal = stored.hasNormals ? ToVector(frame.normals[v]) : Vector3f(0, 0, 0);
                delta.tangent = stored.hasTangents ? ToVector(frame.tangents[v]) : Vector3f(0, 0, 0);
                // Unchanged vertices are left out, so the place in the list no longer tells which
                // mesh vertex a delta moves; it is recorded here.
                delta.index = uint32_t(v);
                const Vector3f zero(0, 0, 0);
                // One nonzero part is enough to keep the vertex, so a frame that only turns a
                // normal is not lost.
                if (delta.vertex != zero || delta.normal != zero || delta.tangent != zero)
                    shapes.vertices.push_back(delta);
            }
            // With 10 deltas stored before and two vertices changed in this frame, firstVertex is
            // 10 and vertexCount 2.
            stored.vertexCount = uint32_t(shapes.vertices.size()) - stored.firstVertex;
            // Stored even when no vertex changed, so that frameCount holds and the weight pushed
            // next keeps the same index as its frame.
            shapes.shapes.push_back(stored);
            shapes.fullWeights.push_back(frame.weight);
        }
        shapes.channels.push_back(channel);
    }
}

// Fills the mesh in dependency order: index format, positions, per-vertex channels, sub-meshes,
// skin, blend shapes, then bounds. It relies on the reader's checks that each given channel has
// one entry per vertex. A false return leaves the mesh partly filled.
bool FillMesh(const DescribedMesh& described, Mesh& mesh, std::string& error)
{
    mesh.SetName(described.name.c_str());
    const uint32_t count = uint32_t(described.vertices.size());
    // The index format first: 32-bit indices must not pass through a 16-bit buffer.
    MeshSetIndexFormat(mesh, described.indexFormat == 32 ? IndexFormat::kUInt32 : IndexFormat::kUInt16);
    std::vector<Vector3f> positions(count);
    for (uint32_t i = 0; i < count; ++i)
        positions[i] = Vector3f(described.vertices[i][0], described.vertices[i][1], described.vertices[i][2]);
    MeshSetVertices(mesh, positions.data(), count);
    // The count read back is how a refused vertex list is noticed; the channels below all pass the
    // same count and need it to match.
    if (mesh.GetVertexCount() != count)
    {
        error = described.where + ".vertices: the mesh could not hold " + std::to_string(count) + " vertices";
        return false;
    }
    // An empty list means the description gave none, and the channel is then not set at all. The
    // other channels follow the same rule.
    if (!described.normals.empty())
    {
        std::vector<Vector3f> normals(count);
        for (uint32_t i = 0; i < count; ++i)
            normals[i] = Vector3f(described.normals[i][0], described.normals[i][1], described.normals[i][2]);
        MeshSetNormals(mesh, normals.data(), count);
    }
    if (!described.tangents.empty())
    {
        std::vector<Vector4f> tangents(count);
        for (uint32_t i = 0; i < count; ++i)
            tangents[i] = Vector4f(described.tangents[i][0], described.tangents[i][1],
                                   described.tangents[i][2], described.tangents[i][3]);
        MeshSetTangents(mesh, tangents.data(), count);
    }
    if (!described.colors.empty())
    {
        std::vector<ColorRGBA32> colors(count);
        for (uint32_t i = 0; i < count; ++i)
            colors[i] = ColorRGBA32(ColorByte(described.colors[i][0]), ColorByte(described.colors[i][1]),
                                    ColorByte(described.colors[i][2]), ColorByte(described.colors[i][3]));
        MeshSetColors32(mesh, colors.data(), count);
    }
    // Each set is handed over as a plain run of floats, two per vertex, starting at the first
    // entry, so the list must not be empty.
    for (int set = 0; set < 4; ++set)
        if (!described.uv[set].empty())
            MeshSetUv(mesh, set, described.uv[set].front().data(), 2, count);
    // The sub-meshes have to exist before the loop fills them by index.
    MeshSetSubMeshCount(mesh, uint32_t(described.subMeshes.size()), false);
    for (size_t s = 0; s < described.subMeshes.size(); ++s)
    {
        const DescribedSubMesh& subMesh = described.subMeshes[s];
        if (!MeshSetTriangles(mesh, subMesh.indices.data(), uint32_t(subMesh.indices.size()), uint32_t(s),
                              MeshTopology(subMesh.topology), 0, 0))
        {
            error = described.where + ".subMeshes[" + std::to_string(s) + "]: the indices could not be set";
            return false;
        }
    }
    if (!FillSkin(described, mesh, error))
        return false;
    FillBlendShapes(described, mesh);
    // Left until the geometry and the blend shapes are in place, so that the bounds are not taken
    // from a half-filled mesh.
    MeshRecalculateBounds(mesh);
    // The reader limits this to 0 to 3, so the narrowing loses nothing.
    mesh.m_MeshCompression = uint8_t(described.compression);
    mesh.m_IsReadable = described.readable;
    return true;
}

// The physics module the meshes are baked with: the one the process runs, else the kit and the
// module started for the bake and stopped again when the scope ends.
class BakingPhysics
{
public:
    // Three cases: an interface already present leaves both flags false; a running kit without one
    // gets just the interface; otherwise the kit is started too. If the kit does not start,
    // nothing is undone later and BakeCollision reports the absent module.
    BakingPhysics()
    {
        if (GetIPhysics() != nullptr)
            return;
        const bool kitRan = GetPhysicsSDK() != nullptr;
        if (!kitRan && !StartPhysicsKit())
            return;
        m_StoppedAtEnd = !kitRan;
        InstallPhysicsModuleInterface();
        m_RemovedAtEnd = true;
    }
    ~BakingPhysics()
    {
        // Undone in the reverse of the starting order, the interface before the kit beneath it,
        // and only for what the constructor itself brought up.
        if (m_RemovedAtEnd)
            RemovePhysicsModuleInterface();
        if (m_StoppedAtEnd)
            StopPhysicsKit();
    }
    // A copy would carry the flags along and shut the same module down twice.
    BakingPhysics(const BakingPhysics&) = delete;
    BakingPhysics& operator=(const BakingPhysics&) = delete;

private:
    bool m_StoppedAtEnd = false;
    bool m_RemovedAtEnd = false;
};

// "bakeCollision": the kinds asked for cooked now through the physics module into the bytes the mesh
// stores. A kind the module cannot cook (a hull of a flat mesh, say: the module logs why) fails the
// build rather than storing a mesh whose colliders would silently cook at load.
bool BakeCollision(const DescribedMesh& described, Mesh& mesh, std::string& error)
{
    // Comes before the module lookup, so a mesh that bakes nothing succeeds without physics.
    if (!described.bakeTriangles && !described.bakeConvex)
        return true;
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
    {
        error = described.where + ".bakeCollision: no physics module could be started to bake it";
        return false;
    }
    // Each row ties a request to the mesh's own byte array by reference, so cooking writes
    // straight into the mesh although the rows are const.
    const struct
    {
        bool asked;
        int32_t kind;
        dynamic_array<uint8_t>& bytes;
        const char* name;
    } kinds[] = {{described.bakeTriangles, 0, mesh.m_BakedTriangleCollisionMesh, "triangle"},
                 {described.bakeConvex, 1, mesh.m_BakedConvexCollisionMesh, "convex"}};
    for (const auto& bake : kinds)
    {
        if (!bake.asked)
            continue;
        physics->BakeMeshData(mesh, bake.kind, false, false, bake.bytes);
        // Empty bytes are the sign of failure here; the call's outcome is not reported in any
        // other way this function looks at.
        if (bake.bytes.empty())
        {
            error =
                described.where + ".bakeCollision: the " + bake.name + " collision mesh could not be cooked";
            return false;
        }
    }
    return true;
}
} // namespace

// Path IDs are handed out consecutively in list order: starting from 10, three meshes get 10, 11
// and 12. The first failure ends the run, and what was made and listed before it stays, so the
// caller has to discard it.
bool MakeDescribedMeshes(const std::vector<DescribedMesh>& meshes, const MakeFileObject& make,
                         int64_t nextPathID, std::vector<std::pair<std::string, int64_t>>& listed,
                         std::string& error)
{
    // One physics module serves every mesh that bakes (started here only when one does).
    const bool bakes = std::any_of(meshes.begin(), meshes.end(),
                                   [](const DescribedMesh& described)
                                   { return described.bakeTriangles || described.bakeConvex; });
    // Lives until the function returns, by success or failure, so the module outlasts the last
    // bake and is not restarted for each mesh.
    std::optional<BakingPhysics> baking;
    if (bakes)
        baking.emplace();
    for (const DescribedMesh& described : meshes)
    {
        const int64_t pathID = nextPathID++;
        auto* mesh = static_cast<Mesh*>(make(Mesh::GetClassRuntimeType(), pathID));
        if (mesh == nullptr)
        {
            error = described.where + ": the mesh could not be made";
            return false;
        }
        // Cooking reads the finished mesh, so it runs after the fill; the short circuit skips it
        // when the fill fails.
        if (!FillMesh(described, *mesh, error) || !BakeCollision(described, *mesh, error))
            return false;
        listed.emplace_back(described.path, pathID);
    }
    return true;
}
