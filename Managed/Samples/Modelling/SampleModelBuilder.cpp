// Samples.ModelBuilder: modelled objects built through the package's factories (see
// SampleModelBuilder.h).
#include "Managed/Samples/Modelling/SampleModelBuilder.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/Samples/Samples.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Topology/SmoothGrouping.h"
#include "Managed/ZuvEvovado/Vertices/VertexTransfer.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
using RA::Vector3;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::MeshDataSteps;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelConstruction;
using ZuvEvovado::ModelledMesh;

// Gives an empty string for a missing object or a null name, so callers can pass a reference
// without testing it first.
std::string NameOf(RA::Object* object)
{
    std::string name;
    if (RA::Object::op_Implicit(object))
        if (scripting::String* text = object->get_name())
            scripting::StringToUtf8(text, name);
    return name;
}

void Log(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(line.c_str()));
}

void Warn(const std::string& line)
{
    RA::Debug::LogWarning(scripting::StringNew(line.c_str()));
}

// The 24 quad points of a box about the origin, four a side, each side's two triangles facing out.
std::vector<Vector3> BoxPoints(Vector3 extents)
{
    // The sides come out in the order +x, -x, +y, -y, +z, -z, with four consecutive points to a
    // side.
    std::vector<Vector3> points;
    const float half[3] = {extents.x, extents.y, extents.z};
    for (int axis = 0; axis < 3; ++axis)
        for (const float sign : {1.0f, -1.0f})
        {
            // u and v are the two axes that span the side, taken in cyclic order: axis 0 gives 1
            // and 2, axis 2 gives 0 and 1. Keeping that order makes u cross v point along the
            // axis.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            const float us[4] = {-1, 1, -1, 1};
            const float vs[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k)
            {
                float c[3];
                c[axis] = sign * half[axis];
                // Mirroring u by the sign turns the winding round on the negative side, so the
                // same index order faces outward on both. With half sizes h, side +x starts (h,
                // -h, -h), (h, h, -h), while side -x starts (-h, h, -h), (-h, -h, -h). Without the
                // sign here, the three negative sides would face inward.
                c[u] = us[k] * sign * half[u];
                c[v] = vs[k] * half[v];
                points.push_back({c[0], c[1], c[2]});
            }
        }
    return points;
}

// A null name leaves the object's current name alone, as is done for the copy. Each placed object
// gets the same rotation; just the position differs.
void Place(EditableMesh& model, const char* name, Vector3 position)
{
    RA::GameObject* object = model.get_gameObject();
    if (name != nullptr)
        object->set_name(scripting::StringNew(name));
    RA::Transform* transform = object->get_transform();
    transform->set_position(position);
    transform->set_rotation(RA::Quaternion::Euler(-25.0f, 35.0f, 0.0f));
}

// The pointers refer to the model's own faces, so a material or smoothing group set through them
// changes the model. They hold only while the model's face list keeps its elements in place, so
// collect them again after anything that adds or removes faces.
std::vector<MeshFace*> AllFaces(EditableMesh& model)
{
    std::vector<MeshFace*> faces;
    for (MeshFace& face : model.Faces())
        faces.push_back(&face);
    return faces;
}

std::string Counts(EditableMesh& model)
{
    return "ModelBuilder '" + NameOf(model.get_gameObject()) + "' faces " +
           std::to_string(ModelConstruction::CountFaces(model)) + " vertices " +
           std::to_string(model.get_vertexCount());
}

// The submesh count is read from the engine mesh and not from the faces, so call this after the
// engine mesh has been built. A model without one reports 0.
std::string Submeshes(EditableMesh& model)
{
    RA::Mesh* mesh = ModelledMesh::GetMesh(model);
    return Counts(model) + " submeshes " + std::to_string(mesh != nullptr ? mesh->get_subMeshCount() : 0);
}

// Faces carry a material's instance ID and not a reference to it. An unset material becomes
// kNoMaterial, so the model is still built.
ZuvEvovado::MaterialId IdOf(RA::Material* material)
{
    return RA::Object::op_Implicit(material) ? material->GetInstanceID() : ZuvEvovado::kNoMaterial;
}
} // namespace

void ModelBuilder::Start()
{
    // The stored model: repaired when it woke, then checked.
    EditableMesh* kept = RA::Object::op_Implicit(stored) ? stored->GetComponent<EditableMesh>() : nullptr;
    // A missing stored object and a stored object without an editable mesh both leave kept null
    // and end in the same warning.
    if (RA::Object::op_Implicit(kept))
        Log(Counts(*kept) + " check " + ZuvEvovado::MeshCheckResultName(ModelledMesh::CheckMesh(*kept)));
    else
        Warn("ModelBuilder: no stored model");

    // Half extents of 0.6 give a cube with sides of 1.2. The one point list serves all three boxes
    // below, each call receiving it by const pointer.
    const std::vector<Vector3> box = BoxPoints({0.6f, 0.6f, 0.6f});

    // A box painted face by face.
    if (EditableMesh* painted = ModelConstruction::CreateFromQuadPoints(&box))
    {
        const RA::Color colours[6] = {{0.9f, 0.2f, 0.2f, 1},   {0.2f, 0.8f, 0.3f, 1},
                                      {0.25f, 0.4f, 0.95f, 1}, {0.95f, 0.85f, 0.2f, 1},
                                      {0.8f, 0.3f, 0.85f, 1},  {0.2f, 0.85f, 0.85f, 1}};
        // The second bound keeps f inside the colours array, and the first keeps it inside the
        // face list, so a model with fewer or more than six faces is still handled.
        for (std::size_t f = 0; f < painted->Faces().size() && f < 6; ++f)
            ModelConstruction::PaintFace(*painted, painted->Faces()[f], colours[f]);
        const std::vector<MeshFace*> faces = AllFaces(*painted);
        // Colours and materials are set on the faces before the engine mesh is built from them.
        // Changing a face after these calls would need another build to show.
        ModelConstruction::AssignFaceMaterial(faces, IdOf(paint));
        ModelledMesh::BuildEngineMesh(*painted);
        ModelledMesh::UpdateMeshData(*painted, MeshDataSteps::AllSteps);
        Place(*painted, "Painted", {1.0f, 2.3f, 0.0f});
        Log(Submeshes(*painted));
    }

    // A box of two materials, and its copy moved aside.
    if (EditableMesh* two = ModelConstruction::CreateFromQuadPoints(&box))
    {
        std::vector<MeshFace*> faces = AllFaces(*two);
        // Both span calls need at least three entries. Six faces split into 0 to 2 with the first
        // material and 3 to 5 with the second.
        ModelConstruction::AssignFaceMaterial(std::span<MeshFace* const>(faces).first(3), IdOf(first));
        ModelConstruction::AssignFaceMaterial(std::span<MeshFace* const>(faces).subspan(3), IdOf(second));
        ModelledMesh::BuildEngineMesh(*two);
        ModelledMesh::UpdateMeshData(*two, MeshDataSteps::AllSteps);
        Place(*two, "Two Materials", {-1.0f, 0.0f, 0.0f});
        Log(Submeshes(*two));
        // The copy is taken after the original is built and placed, and Place then moves it to the
        // other side at the same height. Its own line reports the submesh count of its own mesh.
        if (EditableMesh* copy = ModelConstruction::CreateCopy(*two))
        {
            Place(*copy, nullptr, {1.0f, 0.0f, 0.0f});
            Log(Submeshes(*copy));
        }
    }

    // An object from the vertex records of a described mesh, one face a triangle.
    RA::MeshFilter* filter =
        RA::Object::op_Implicit(described) ? described->GetComponent<RA::MeshFilter>() : nullptr;
    RA::Mesh* source =
        RA::Object::op_Implicit(filter) ? static_cast<RA::Mesh*>(filter->get_sharedMesh()) : nullptr;
    // A missing object, mesh filter or mesh each makes the next link null, so the whole chain
    // needs just this one test and one warning.
    if (RA::Object::op_Implicit(source))
    {
        const std::optional<std::vector<ZuvEvovado::ModelVertex>> records = ZuvEvovado::FromMesh(source);
        // One list collects the triangles of every submesh. The indices count into the source
        // mesh's vertices, so records must keep the order of those vertices for the faces to fit.
        std::vector<MeshFace> faces;
        for (std::int32_t s = 0; s < source->get_subMeshCount(); ++s)
        {
            scripting::Array* triangles = source->GetTriangles(s);
            // A null array counts as length 0, so the loop below does not run and the null data
            // pointer is not read.
            const std::size_t count = triangles != nullptr ? scripting::ArrayLength(triangles) : 0;
            const std::int32_t* data =
                triangles != nullptr ? scripting::ArrayData<std::int32_t>(triangles) : nullptr;
            // Testing t + 2 keeps all three reads in range and drops an incomplete last triangle:
            // with 7 indices the loop runs for t = 0 and t = 3 and leaves index 6 out.
            for (std::size_t t = 0; t + 2 < count; t += 3)
                faces.emplace_back(std::make_shared<ZuvEvovado::IndexList>(
                                       ZuvEvovado::IndexList{data[t], data[t + 1], data[t + 2]}),
                                   IdOf(second));
        }
        if (records.has_value())
            if (EditableMesh* rebuilt = ModelConstruction::CreateFromVertexRecords(*records, faces, nullptr))
            {
                Place(*rebuilt, "From Records", {-1.0f, -2.3f, 0.0f});
                Log(Submeshes(*rebuilt));
            }
        // The described object is hidden even when no records came back or nothing was built from
        // them.
        described->SetActive(false);
    }
    else
        Warn("ModelBuilder: no described mesh");

    // A box smoothed at 30 degrees (every edge of a box is sharper, so each face stays hard) with a
    // box collider fitted to its bounds.
    if (EditableMesh* smoothed = ModelConstruction::CreateFromQuadPoints(&box))
    {
        // The collider goes on before the engine mesh is built, and its size is read after the
        // build, so the logged size is the one the build steps left.
        auto* collider = smoothed->get_gameObject()->AddComponent<RA::BoxCollider>();
        const std::vector<MeshFace*> faces = AllFaces(*smoothed);
        // Smoothing groups are stored on the faces, so they are assigned before the engine mesh is
        // built from those faces.
        ZuvEvovado::SmoothGrouping::SmoothFacesByAngle(*smoothed, faces, 30.0f, nullptr);
        ModelConstruction::AssignFaceMaterial(faces, IdOf(first));
        ModelledMesh::BuildEngineMesh(*smoothed);
        ModelledMesh::UpdateMeshData(*smoothed, MeshDataSteps::AllSteps);
        Place(*smoothed, "Smoothed", {1.0f, -2.3f, 0.0f});
        // A set counts distinct group numbers, not faces: six faces that all carry the same number
        // give groups 1.
        std::set<std::int32_t> groups;
        for (const MeshFace& face : smoothed->Faces())
            groups.insert(face.SmoothGroup());
        std::string line = Counts(*smoothed) + " groups " + std::to_string(groups.size());
        if (RA::Object::op_Implicit(collider))
        {
            const Vector3 size = collider->get_size();
            // A collider that fits the box of half extents 0.6 prints as (1.20, 1.20, 1.20).
            line += FormatText(" collider (%.2f, %.2f, %.2f)", static_cast<double>(size.x),
                               static_cast<double>(size.y), static_cast<double>(size.z));
        }
        else
            line += " collider none";
        Log(line);
    }
}

#define SCRIPTING_MEMBERS_DEFINE ModelBuilder
#include "Managed/Samples/Modelling/ModelBuilder.members.inc"
} // namespace Samples

using Samples::ModelBuilder;

// Registers the class under the sample namespace and image; the member list included in the body
// is the one that also declares and defines the members.
SCRIPTING_CLASS(ModelBuilder, Samples::kSamplesNamespace, "ModelBuilder", Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Modelling/ModelBuilder.members.inc"
}
