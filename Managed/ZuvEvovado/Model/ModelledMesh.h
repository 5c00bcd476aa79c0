#pragma once
// ModelledMesh: the bridge between a modelled object's editable model (its EditableMesh) and the
// engine mesh its MeshFilter draws. BuildEngineMesh writes positions, the first UV set and the
// submeshes with their materials; UpdateMeshData brings the derived channels up to date in a fixed
// order (UVs, colours, normals, tangents, colliders) whatever the order of the bits asked for;
// VerifyOnLoad repairs a missing or unusable engine mesh when the component wakes; CheckMesh tells
// a mesh made for another object, or one without lightmap UVs; DetachSharedData gives the object
// its own copy of everything.
//
// The engine mesh is named "ModelledMesh-" and the decimal instance ID of the component's game
// object. BuildEngineMesh keeps the filter's mesh, uncleared, while its vertex count equals the
// model's, so the mesh object survives edits that keep the count; otherwise it clears it (keeping
// its layout) or makes a new one. The model's face indexes are checked against the positions
// before the mesh is touched, so a bad model never half-writes the mesh.
//
// ProjectUVs re-projects the first UV set by projection group (the compiler's grouping and
// projection): the whole model, or some faces and the rest of their positive projection groups.
// Its working array is the model's UV0 when it fits the vertex count, else the engine mesh's first
// UV set when that fits, else a zero array, in which case every face's locked flag is cleared and
// every face projected. It stores UV0 and writes UV sets 0, 2 and 3 (the last two when they fit).
//
// Colliders are fitted to the recalculated bounds by exact type (box, sphere, capsule, wheel, mesh);
// a collider of any other type, or any collider while the component has manual colliders, is left
// alone.
//
// Errors reach the caller as managed exceptions: a component without a MeshFilter (or a
// MeshRenderer where the renderer is needed) is NullReferenceException, a face index outside the
// positions IndexOutOfRangeException, raised before the engine mesh changes.
//
// Threads: the main thread (engine meshes and components).

#include <cstdint>
#include <span>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"

namespace RazezAraruz
{
struct Mesh;
} // namespace RazezAraruz

namespace ZuvEvovado
{
struct EditableMesh;

// The refresh steps UpdateMeshData runs, as bits.
enum class MeshDataSteps : std::int32_t
{
    None = 0,
    StepUVs = 1,
    StepColors = 2,
    StepNormals = 4,
    StepTangents = 8,
    StepColliders = 16,
    AllSteps = 255,
};
constexpr MeshDataSteps operator|(MeshDataSteps a, MeshDataSteps b)
{
    return static_cast<MeshDataSteps>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

// What CheckMesh found.
enum class MeshCheckResult : std::int32_t
{
    Rebuilt = 0,
    IdMismatch = 1,
    MissingSecondaryUVs = 2,
    Valid = 3,
};

// The text of a check result ("Rebuilt", "IdMismatch", "MissingSecondaryUVs", "Valid").
const char* MeshCheckResultName(MeshCheckResult result);

struct ModelledMesh
{
    // The MeshFilter's shared mesh (none when it has none).
    static RazezAraruz::Mesh* GetMesh(EditableMesh& model);
    static void SetMesh(EditableMesh& model, RazezAraruz::Mesh* mesh);

    static void BuildEngineMesh(EditableMesh& model, MeshTopology preferred = MeshTopology::Triangles);
    static void UpdateMeshData(EditableMesh& model, MeshDataSteps steps = MeshDataSteps::AllSteps);
    // Colours (all white when they do not fit the vertex count, which are then stored) into the mesh.
    static void UpdateColors(EditableMesh& model);
    // The engine's normals averaged across coincident vertices of one smoothing group.
    static void UpdateNormals(EditableMesh& model);
    // The model's tangents when they fit the vertex count, else tangents computed from the mesh.
    static void UpdateTangents(EditableMesh& model);
    static void UpdateColliders(EditableMesh& model);
    // The engine mesh's normals when they fit the model, else normals computed from the faces and
    // smoothed as UpdateNormals does.
    static std::vector<RazezAraruz::Vector3> NormalsForModel(EditableMesh& model);

    static void ProjectUVs(EditableMesh& model);
    static void ProjectUVs(EditableMesh& model, std::span<MeshFace* const> faces);

    // The wake-up repair: a rebuild when the mesh is missing, has no normals of its vertex count or
    // a zero first normal (a mesh in a static batch, or a valid one, is left alone).
    static void VerifyOnLoad(EditableMesh& model);
    static MeshCheckResult CheckMesh(EditableMesh& model);
    static void DetachSharedData(EditableMesh& model);
    // The destruction hook. It acts only inside the editor while not playing, which a player never
    // is, so here it does nothing (and nothing at all when the component keeps its mesh).
    static void OnDestroyHook(EditableMesh& model);
};
} // namespace ZuvEvovado
