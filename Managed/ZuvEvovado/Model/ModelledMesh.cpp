/*
 * Turns the editable model held by a component into the engine mesh its filter draws, and keeps
 * that mesh, its materials and the fitted colliders in step with the model. The model's data is
 * the source: building writes positions, UV0 and submeshes, and the refresh steps then derive the
 * remaining channels, storing UVs and replacement colours back into the model. A build must come
 * before a refresh on an object without a mesh, because the refresh steps raise when they find
 * none. Loading, checking and detaching are built from that same pair of calls. Two callbacks are
 * registered during static initialisation, so waking components and smoothing by angle reach this
 * code through function pointers.
 */
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Managed/ZuvEvovado/Model/ModelArrays.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Topology/SmoothGrouping.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

constexpr const char* kFaceIndexMessage = "A face names a vertex the model does not have.";
// Vector equality: the squared length of the difference below this.
constexpr float kVectorEqualitySquared = 9.9999994e-11f;

// True when the two values share a bit: steps 12 (normals and tangents) tested with 4 gives 4, so
// normals run, while 12 tested with 1 gives 0 and the UVs are skipped.
bool Has(MeshDataSteps steps, MeshDataSteps step)
{
    return (static_cast<std::int32_t>(steps) & static_cast<std::int32_t>(step)) != 0;
}

// The lookups below raise instead of returning null, so their callers can use the references
// without testing them.
RazezAraruz::GameObject& OwnerOf(EditableMesh& model)
{
    RazezAraruz::GameObject* owner = model.get_gameObject();
    if (!RazezAraruz::Object::op_Implicit(owner))
        RaiseMissingObject();
    return *owner;
}

RazezAraruz::MeshFilter& FilterOf(EditableMesh& model)
{
    auto* filter = OwnerOf(model).GetComponent<RazezAraruz::MeshFilter>();
    if (!RazezAraruz::Object::op_Implicit(filter))
        RaiseMissingObject();
    return *filter;
}

RazezAraruz::MeshRenderer& RendererOf(EditableMesh& model)
{
    auto* renderer = OwnerOf(model).GetComponent<RazezAraruz::MeshRenderer>();
    if (!RazezAraruz::Object::op_Implicit(renderer))
        RaiseMissingObject();
    return *renderer;
}

// For the refresh steps, which change an existing mesh and do not make one. GetMesh returning
// null, for a filter with no mesh, becomes an exception here.
Mesh& MeshOrRaise(EditableMesh& model)
{
    Mesh* mesh = ModelledMesh::GetMesh(model);
    if (mesh == nullptr)
        RaiseMissingObject();
    return *mesh;
}

// The managed object is allocated first and constructed second; it is usable only after both. The
// mesh belongs to no filter yet, so the caller has to assign it.
Mesh* NewMesh()
{
    auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
    mesh->Construct();
    return mesh;
}

// Every face index names a position; checked before the engine mesh changes.
void CheckFaceIndexes(const EditableMeshData& data)
{
    // Valid indexes run from 0 to count - 1: with 4 positions 3 passes and 4 raises, and with no
    // positions any index raises. A face without an index array is passed over.
    const std::size_t count = data.positions.size();
    for (const MeshFace& face : data.faces)
        if (face.Indexes() != nullptr)
            for (const std::int32_t index : *face.Indexes())
                if (index < 0 || static_cast<std::size_t>(index) >= count)
                    RaiseIndexError(kFaceIndexMessage);
}

// Null stands for no material: for the reserved id, for an id that finds no live object, and for
// one that finds an object of another class. The class test has to come before the cast, since an
// instance ID can belong to any kind of object.
RazezAraruz::Material* MaterialOf(MaterialId id)
{
    if (id == kNoMaterial)
        return nullptr;
    RazezAraruz::Object* object = RazezAraruz::Object::FindObjectFromInstanceID(id);
    if (!RazezAraruz::Object::op_Implicit(object) ||
        !scripting::ClassIsSubclassOf(scripting::ObjectGetClass(object),
                                      RazezAraruz::Material::ManagedClass(), false))
        return nullptr;
    return static_cast<RazezAraruz::Material*>(object);
}

MaterialId DefaultMaterialId()
{
    RazezAraruz::Material* material = StandardMaterials::DefaultMaterial();
    return RazezAraruz::Object::op_Implicit(material) ? material->GetInstanceID() : kNoMaterial;
}

// "-12", " 7 ": a decimal 32-bit number with blanks around it and an optional sign; 0 otherwise.
std::int32_t ParseId(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    std::size_t digits = begin;
    if (digits < end && (text[digits] == '-' || text[digits] == '+'))
        ++digits;
    // Blank text, or a sign with nothing after it, has no digits and reads as 0.
    if (digits == end)
        return 0;
    std::int64_t value = 0;
    for (std::size_t i = digits; i < end; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
        // The limit is one more than the largest positive value so that -2147483648 can still be
        // read. Testing after each digit also keeps a long run of digits from overflowing the
        // 64-bit total.
        if (value > 2147483648LL)
            return 0;
    }
    if (text[begin] == '-')
        value = -value;
    // Tested after the sign is applied: "-2147483648" passes, while "2147483648" without a sign
    // gives 0.
    if (value > 2147483647LL)
        return 0;
    return static_cast<std::int32_t>(value);
}

std::string WithoutPrefix(std::string name)
{
    const std::string prefix = kCompiledMeshNamePrefix;
    // Removes each occurrence found, not just a leading one. The search resumes at the same
    // position because the erase has moved the following text there: "ModelledMesh-ModelledMesh-7"
    // becomes "ModelledMesh-7" and then "7".
    for (std::size_t at = name.find(prefix); at != std::string::npos; at = name.find(prefix, at))
        name.erase(at, prefix.size());
    return name;
}

float MaxOfThree(Vector3 v)
{
    return std::max(v.x, std::max(v.y, v.z));
}

float MaxOfVector2(RazezAraruz::Vector2 v)
{
    return std::max(v.x, v.y);
}
} // namespace

const char* MeshCheckResultName(MeshCheckResult result)
{
    switch (result)
    {
        case MeshCheckResult::Rebuilt:
            return "Rebuilt";
        case MeshCheckResult::IdMismatch:
            return "IdMismatch";
        case MeshCheckResult::MissingSecondaryUVs:
            return "MissingSecondaryUVs";
        case MeshCheckResult::Valid:
            return "Valid";
    }
    // Reached only by a number outside the enumeration. Leaving out a default case lets compilers
    // that check switches warn when a new result has no name here.
    return "?";
}

// Null covers both an empty filter and a shared object that is not a Mesh. A missing filter is
// different: FilterOf raises for it.
Mesh* ModelledMesh::GetMesh(EditableMesh& model)
{
    RazezAraruz::Object* shared = FilterOf(model).get_sharedMesh();
    if (!RazezAraruz::Object::op_Implicit(shared) ||
        !scripting::ClassIsSubclassOf(scripting::ObjectGetClass(shared), Mesh::ManagedClass(), false))
        return nullptr;
    return static_cast<Mesh*>(shared);
}

// Only the filter's reference changes; the mesh it held before is not destroyed here.
void ModelledMesh::SetMesh(EditableMesh& model, Mesh* mesh)
{
    FilterOf(model).set_sharedMesh(static_cast<RazezAraruz::Object*>(mesh));
}

void ModelledMesh::BuildEngineMesh(EditableMesh& model, MeshTopology preferred)
{
    EditableMeshData& data = model.Data();
    // Fetched before any work, so an object without a filter raises while the mesh is still
    // unchanged.
    RazezAraruz::MeshFilter& filter = FilterOf(model);
    CheckFaceIndexes(data);
    // The submeshes first: a topology other than triangles or quads raises before the mesh changes.
    std::vector<SubmeshRecord> submeshes;
    const std::int32_t count = BuildSubmeshes(data.faces, submeshes, preferred, DefaultMaterialId());

    Mesh* mesh = GetMesh(model);
    const auto vertexCount = static_cast<std::int32_t>(data.positions.size());
    // Old submesh indexes could point past a shorter vertex array, so a changed count clears the
    // mesh before the new positions go in: 24 vertices going to 20 are cleared, 24 staying at 24
    // are not.
    if (mesh == nullptr)
        mesh = NewMesh();
    else if (mesh->get_vertexCount() != vertexCount)
        mesh->Clear();
    // Positions go in first because they set the vertex count that the UVs and the submesh indexes
    // are measured against.
    mesh->set_vertices(modelarrays::ArrayOf<Vector3>(data.positions));
    // A UV0 of another length than the positions is left out rather than refused by the mesh.
    if (!data.uv0.empty() && data.uv0.size() == data.positions.size())
        mesh->set_uv(modelarrays::ArrayOf<Vector2>(data.uv0));
    // Lightmap UVs made for the old shape are dropped on each build, even when the vertex count is
    // unchanged. CheckMesh therefore answers MissingSecondaryUVs for a newly built mesh until a
    // secondary set is written again.
    mesh->set_uv2(modelarrays::ArrayOf<Vector2>(std::span<const Vector2>()));
    // The submesh slots must exist before SetIndices can fill them by number.
    mesh->set_subMeshCount(count);
    for (std::int32_t i = 0; i < mesh->get_subMeshCount() && static_cast<std::size_t>(i) < submeshes.size();
         ++i)
        mesh->SetIndices(
            modelarrays::ArrayOf<std::int32_t>(submeshes[static_cast<std::size_t>(i)].m_Indexes),
            static_cast<RazezAraruz::MeshTopology>(submeshes[static_cast<std::size_t>(i)].m_Topology), i,
            true);
    // CheckMesh reads the ID back out of this name, so the two must agree on the format. ID -12
    // gives "ModelledMesh--12", where the second dash is the minus sign.
    const std::string name = kCompiledMeshNamePrefix + std::to_string(model.get_id());
    mesh->set_name(scripting::StringNew(name.c_str()));

    filter.set_sharedMesh(static_cast<RazezAraruz::Object*>(mesh));
    RazezAraruz::MeshRenderer& renderer = RendererOf(model);
    // Material slot i draws submesh i, so the array follows the submesh order and has the same
    // length. An ID that resolves to no material leaves a null in its slot, which keeps the later
    // slots aligned.
    scripting::Array* materials =
        scripting::collections::NewStorage(RazezAraruz::Material::ManagedClass(), submeshes.size());
    for (std::size_t i = 0; i < submeshes.size(); ++i)
        scripting::ArraySetReference(materials, i, MaterialOf(submeshes[i].m_Material));
    renderer.set_materials(materials);
}

// Tangents depend on both UVs and normals, so they come after those two steps. Each bit is tested
// on its own: StepUVs alone leaves the existing normals and tangents as they were, and None does
// nothing.
void ModelledMesh::UpdateMeshData(EditableMesh& model, MeshDataSteps steps)
{
    if (Has(steps, MeshDataSteps::StepUVs))
        ProjectUVs(model);
    if (Has(steps, MeshDataSteps::StepColors))
        UpdateColors(model);
    if (Has(steps, MeshDataSteps::StepNormals))
        UpdateNormals(model);
    if (Has(steps, MeshDataSteps::StepTangents))
        UpdateTangents(model);
    if (Has(steps, MeshDataSteps::StepColliders))
        UpdateColliders(model);
}

void ModelledMesh::UpdateColors(EditableMesh& model)
{
    Mesh& mesh = MeshOrRaise(model);
    EditableMeshData& data = model.Data();
    // The replacement is stored in the model, so the old colours are gone after a change of vertex
    // count: 24 colours with 28 positions become 28 whites.
    if (data.colors.size() != data.positions.size())
        data.colors.assign(data.positions.size(), Color{1.0f, 1.0f, 1.0f, 1.0f});
    mesh.set_colors(modelarrays::ArrayOf<Color>(data.colors));
}

void ModelledMesh::UpdateNormals(EditableMesh& model)
{
    Mesh& mesh = MeshOrRaise(model);
    // The engine averages normals only where triangles share a vertex index. Vertices that merely
    // lie at the same place keep separate normals, which is why the smoothing pass follows on a
    // copy that is then written back.
    mesh.RecalculateNormals();
    std::vector<Vector3> normals = modelarrays::VectorOf<Vector3>(mesh.get_normals());
    // Gives smoothing exactly one normal per model position; missing ones are filled with zero
    // vectors and extra ones dropped.
    normals.resize(model.Data().positions.size(), Vector3{0.0f, 0.0f, 0.0f});
    MeshCompiler::SmoothNormals(model, normals);
    mesh.set_normals(modelarrays::ArrayOf<Vector3>(normals));
}

void ModelledMesh::UpdateTangents(EditableMesh& model)
{
    Mesh& mesh = MeshOrRaise(model);
    const EditableMeshData& data = model.Data();
    if (!data.tangents.empty() && data.tangents.size() == data.positions.size())
        mesh.set_tangents(modelarrays::ArrayOf<Vector4>(data.tangents));
    else
        MeshCompiler::GenerateTangents(&mesh);
}

void ModelledMesh::UpdateColliders(EditableMesh& model)
{
    Mesh& mesh = MeshOrRaise(model);
    // Done before the early returns, so the bounds are renewed for objects with manual colliders
    // or with none.
    mesh.RecalculateBounds();
    if (model.ManualColliders())
        return;
    RazezAraruz::GameObject& owner = OwnerOf(model);
    scripting::Array* colliders = owner.GetComponents<RazezAraruz::Collider>();
    const std::size_t count = colliders != nullptr ? scripting::ArrayLength(colliders) : 0;
    if (count == 0)
        return;
    const RazezAraruz::Bounds bounds = mesh.get_bounds();
    const Vector3 centre = bounds.get_center();
    const Vector3 extents = bounds.get_extents();
    // Extents are half sizes. For extents (1, 2, 0.5) the box gets size (2, 4, 1), a sphere or
    // wheel radius 2, and a capsule radius 1 with height 4.
    const Vector3 size = extents * 2.0f;
    for (std::size_t i = 0; i < count; ++i)
    {
        scripting::Object* collider = scripting::ArrayGetReference(colliders, i);
        if (collider == nullptr)
            continue;
        scripting::ClassRecord* type = scripting::ObjectGetClass(collider);
        if (type == RazezAraruz::BoxCollider::ManagedClass())
        {
            auto* box = static_cast<RazezAraruz::BoxCollider*>(collider);
            box->set_center(centre);
            box->set_size(size);
        }
        else if (type == RazezAraruz::SphereCollider::ManagedClass())
        {
            auto* sphere = static_cast<RazezAraruz::SphereCollider*>(collider);
            sphere->set_center(centre);
            sphere->set_radius(MaxOfThree(extents));
        }
        else if (type == RazezAraruz::CapsuleCollider::ManagedClass())
        {
            auto* capsule = static_cast<RazezAraruz::CapsuleCollider*>(collider);
            capsule->set_center(centre);
            // A capsule stands along y: its radius covers the footprint's larger half-extent.
            capsule->set_radius(MaxOfVector2(RazezAraruz::Vector2{extents.x, extents.z}));
            capsule->set_height(size.y);
        }
        else if (type == RazezAraruz::WheelCollider::ManagedClass())
        {
            auto* wheel = static_cast<RazezAraruz::WheelCollider*>(collider);
            wheel->set_center(centre);
            wheel->set_radius(MaxOfThree(extents));
        }
        else if (type == RazezAraruz::MeshCollider::ManagedClass())
        {
            auto* first = owner.GetComponent<RazezAraruz::MeshCollider>();
            if (RazezAraruz::Object::op_Implicit(first))
            {
                // Assigning the same mesh object again can pass as no change although its contents
                // differ. Clearing the reference first makes the collider take the new shape.
                first->set_sharedMesh(nullptr);
                first->set_sharedMesh(&mesh);
            }
        }
    }
}

std::vector<Vector3> ModelledMesh::NormalsForModel(EditableMesh& model)
{
    const EditableMeshData& data = model.Data();
    Mesh* mesh = GetMesh(model);
    if (mesh != nullptr && static_cast<std::size_t>(mesh->get_vertexCount()) == data.positions.size())
    {
        std::vector<Vector3> normals = modelarrays::VectorOf<Vector3>(mesh->get_normals());
        // A mesh can have the right vertex count and still hold no normals, so the array's own
        // length is tested before it is used; otherwise the normals are computed below.
        if (normals.size() == data.positions.size())
            return normals;
    }
    std::vector<Vector3> normals = MeshCompiler::CalculateNormals(model);
    MeshCompiler::SmoothNormals(model, normals);
    return normals;
}

void ModelledMesh::ProjectUVs(EditableMesh& model)
{
    EditableMeshData& data = model.Data();
    std::vector<MeshFace*> faces;
    faces.reserve(data.faces.size());
    // These pointers lead into the model's own face list and hold only while that list is not
    // resized or replaced.
    for (MeshFace& face : data.faces)
        faces.push_back(&face);
    ProjectUVs(model, faces);
}

void ModelledMesh::ProjectUVs(EditableMesh& model, std::span<MeshFace* const> faces)
{
    Mesh& mesh = MeshOrRaise(model);
    EditableMeshData& data = model.Data();
    const std::size_t count = data.positions.size();
    std::vector<MeshFace*> everyFace;
    std::vector<Vector2> working;
    if (data.uv0.size() == count)
        working = data.uv0;
    else
    {
        working = modelarrays::VectorOf<Vector2>(mesh.get_uv());
        if (working.size() != count)
        {
            // No usable UVs anywhere: locked faces have nothing to keep, so every face is projected.
            working.assign(count, Vector2{0.0f, 0.0f});
            for (MeshFace& face : data.faces)
            {
                face.m_UvIsManual = false;
                everyFace.push_back(&face);
            }
            // The span now views everyFace, which is declared at function level so that it
            // outlives this branch and can be read by the projection below.
            faces = everyFace;
        }
    }
    // The flag is true for a partial projection: 2 faces of a 6-face model give true, the whole
    // list gives false. After the fallback above the counts match, so the model is projected as a
    // whole.
    MeshCompiler::ProjectFaceGroups(model, faces, faces.size() != data.faces.size(), working);
    data.uv0 = std::move(working);
    mesh.set_uv(modelarrays::ArrayOf<Vector2>(data.uv0));
    // Engine UV sets count from 0, so set 2 holds the model's uv3 and set 3 its uv4. Each is
    // tested before it is dereferenced.
    if (MeshCompiler::HasUv2(model))
        mesh.SetUVs4(2, modelarrays::ListOf<Vector4>(*data.uv3));
    if (MeshCompiler::HasUv3(model))
        mesh.SetUVs4(3, modelarrays::ListOf<Vector4>(*data.uv4));
}

void ModelledMesh::VerifyOnLoad(EditableMesh& model)
{
    // A statically batched renderer draws a combined mesh that other objects share, so rebuilding
    // this model into it would be wrong.
    if (RendererOf(model).get_isPartOfStaticBatch())
        return;
    if (Mesh* mesh = GetMesh(model))
    {
        const std::vector<Vector3> normals = modelarrays::VectorOf<Vector3>(mesh->get_normals());
        const std::int32_t vertexCount = mesh->get_vertexCount();
        if (static_cast<std::int64_t>(normals.size()) == vertexCount)
        {
            // An empty mesh with no normals counts as valid, and returning here also keeps front()
            // below from being called on an empty list.
            if (vertexCount == 0)
                return;
            // Only the first normal is sampled. A unit normal gives 1 and the mesh is kept; a zero
            // normal gives 0, falls below the limit and leads to the rebuild.
            if (Vector3::Dot(normals.front(), normals.front()) >= kVectorEqualitySquared)
                return;
        }
    }
    BuildEngineMesh(model);
    UpdateMeshData(model, MeshDataSteps::AllSteps);
}

MeshCheckResult ModelledMesh::CheckMesh(EditableMesh& model)
{
    Mesh* mesh = GetMesh(model);
    if (mesh == nullptr)
    {
        BuildEngineMesh(model);
        UpdateMeshData(model, MeshDataSteps::AllSteps);
        return MeshCheckResult::Rebuilt;
    }
    std::string name;
    scripting::StringToUtf8(mesh->get_name(), name);
    // A name without a readable number parses as 0 and is compared like any other ID. On a
    // mismatch the mesh is only reported, not rebuilt, and its lightmap UVs are not looked at.
    if (ParseId(WithoutPrefix(name)) != model.get_id())
        return MeshCheckResult::IdMismatch;
    scripting::Array* secondary = mesh->get_uv2();
    return secondary != nullptr && scripting::ArrayLength(secondary) > 0
               ? MeshCheckResult::Valid
               : MeshCheckResult::MissingSecondaryUVs;
}

void ModelledMesh::DetachSharedData(EditableMesh& model)
{
    EditableMeshData& data = model.Data();
    std::vector<MeshFace> copies;
    copies.reserve(data.faces.size());
    for (const MeshFace& face : data.faces)
        copies.push_back(MeshFace::CopyOf(face));
    data.faces = std::move(copies);
    // The groups' arrays are kept (a new array of the same groups); the positions and a fitting UV0
    // are values of this component already.
    GroupArray groups = data.positionGroups;
    data.positionGroups = std::move(groups);
    // The new mesh must be in the filter before the build. BuildEngineMesh writes into whatever
    // mesh it finds there, and without this step it would overwrite one that another object may
    // still draw.
    SetMesh(model, NewMesh());
    BuildEngineMesh(model);
    UpdateMeshData(model, MeshDataSteps::AllSteps);
}

namespace
{
// The wake-up repair: a model on an object without a mesh filter or renderer has no engine mesh
// to repair (the explicit VerifyOnLoad still refuses such an object).
void RepairOnWake(EditableMesh& model)
{
    RazezAraruz::GameObject* owner = model.get_gameObject();
    if (!RazezAraruz::Object::op_Implicit(owner) ||
        !RazezAraruz::Object::op_Implicit(owner->GetComponent<RazezAraruz::MeshFilter>()) ||
        !RazezAraruz::Object::op_Implicit(owner->GetComponent<RazezAraruz::MeshRenderer>()))
        return;
    ModelledMesh::VerifyOnLoad(model);
}

// The comma expression makes the registration run as this constant is initialised. The value
// itself is not read, hence the attribute.
[[maybe_unused]] const bool g_WakeRepairInstalled = (EditableMesh::SetWakeRepair(&RepairOnWake), true);

// The normals smoothing by angle works from: the engine mesh's normals are dropped when a face lost
// its group (they were smoothed by it), then the model's normals are read or recomputed. A model
// on an object without a mesh filter has only computed normals.
std::vector<Vector3> NormalsAfterRegrouping(EditableMesh& model, bool hadGroups)
{
    RazezAraruz::GameObject* owner = model.get_gameObject();
    // Handled apart because GetMesh and NormalsForModel raise on an object without a filter.
    if (!RazezAraruz::Object::op_Implicit(owner) ||
        !RazezAraruz::Object::op_Implicit(owner->GetComponent<RazezAraruz::MeshFilter>()))
    {
        std::vector<Vector3> normals = MeshCompiler::CalculateNormals(model);
        MeshCompiler::SmoothNormals(model, normals);
        return normals;
    }
    // Emptying the mesh's normals makes the length test in NormalsForModel fail for a model with
    // vertices, so they are computed again from the faces. When no face had a group, the mesh's
    // normals can still be reused.
    if (hadGroups)
        if (Mesh* mesh = ModelledMesh::GetMesh(model))
            mesh->set_normals(modelarrays::ArrayOf<Vector3>(std::span<const Vector3>()));
    return ModelledMesh::NormalsForModel(model);
}

[[maybe_unused]] const bool g_ModelNormalsInstalled =
    (SmoothGrouping::SetModelNormals(&NormalsAfterRegrouping), true);
} // namespace

void ModelledMesh::OnDestroyHook(EditableMesh& model)
{
    if (model.KeepMeshOnDestroy())
        return;
    // The hook acts only inside the editor while it is not playing; a player never is there, so
    // the mesh stays for the engine to release with the scene.
}
} // namespace ZuvEvovado
