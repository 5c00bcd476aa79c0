// Samples.ModelledMeshes: modelled meshes compiled and picked (see SampleModelledMeshes.h).
#include "Managed/Samples/Modelling/SampleModelledMeshes.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/Samples/Samples.h"
#include "Managed/ZuvEvovado/Behaviours/ColliderVolumeBehaviour.h"
#include "Managed/ZuvEvovado/Behaviours/SplineTubeShape.h"
#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Compile/MeshPicking.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
using ZuvEvovado::ColliderVolumeBehaviour;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::MaterialId;
using ZuvEvovado::MeshCompiler;
using ZuvEvovado::MeshPicking;
using ZuvEvovado::MeshRayHit;
using ZuvEvovado::SplineTubeShape;

// Gives an empty string for a missing object or a null name; the collider volume line relies on
// this when there is no material to name.
std::string NameOf(RA::Object* object)
{
    std::string name;
    if (RA::Object::op_Implicit(object))
        if (scripting::String* text = object->get_name())
            scripting::StringToUtf8(text, name);
    return name;
}

// The model's editable mesh compiled into its mesh filter's mesh (a new one the first time), the
// renderer given the submeshes' materials.
void CompileInto(EditableMesh& model, RA::MeshFilter& filter)
{
    // An existing shared mesh is refilled in place, so a filter that shares it shows the new
    // content too. This is also how the second compile of the picked model reuses the mesh made by
    // the first.
    auto* mesh = static_cast<RA::Mesh*>(filter.get_sharedMesh());
    if (!RA::Object::op_Implicit(mesh))
    {
        // ObjectNew makes the managed object and Construct then runs as a separate step; both come
        // before the mesh is handed to the filter.
        mesh = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
        mesh->Construct();
        filter.set_sharedMesh(mesh);
    }
    std::vector<MaterialId> materials;
    // Compile fills materials by reference, and the list's order is what ties each material to its
    // submesh on the renderer.
    MeshCompiler::Compile(model, mesh, materials, ZuvEvovado::MeshTopology::Triangles);
    RA::Renderer* renderer = filter.get_gameObject()->GetComponent<RA::MeshRenderer>();
    // Without a mesh renderer the mesh is still compiled, and just the material list is skipped.
    if (!RA::Object::op_Implicit(renderer))
        return;
    scripting::Array* shared = scripting::collections::NewStorage(RA::Material::ManagedClass(), materials.size());
    for (std::size_t i = 0; i < materials.size(); ++i)
    {
        // Only a live material goes into the renderer's list (a face's ID could name anything).
        RA::Object* material = RA::Object::FindObjectFromInstanceID(materials[i]);
        // An ID that resolves to nothing, or to an object that is not a material, leaves its slot
        // unset but does not shorten the array. The IDs A, stale, C give A, null, C, so C stays
        // with the third submesh. Closing the gap would shift the later materials onto the wrong
        // submeshes.
        if (RA::Object::op_Implicit(material) &&
            scripting::ClassIsSubclassOf(scripting::ObjectGetClass(material), RA::Material::ManagedClass(), false))
            scripting::ArraySetReference(shared, i, material);
    }
    renderer->set_sharedMaterials(shared);
}

void Log(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(line.c_str()));
}

void Warn(const std::string& line)
{
    RA::Debug::LogWarning(scripting::StringNew(("ModelledMeshes: " + line).c_str()));
}

// The live game objects of a scene-reference array.
std::vector<RA::GameObject*> ObjectsOf(scripting::Array* objects)
{
    // A null array gives an empty list, and dead entries are dropped while the rest keep their
    // order. Positions in the result therefore need not match those in the array.
    std::vector<RA::GameObject*> live;
    const std::size_t count = objects != nullptr ? scripting::ArrayLength(objects) : 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* object = *static_cast<RA::GameObject**>(scripting::ArrayElementAddress(objects, i));
        if (RA::Object::op_Implicit(object))
            live.push_back(object);
    }
    return live;
}

void BuildTubes(scripting::Array* tubes)
{
    for (RA::GameObject* object : ObjectsOf(tubes))
    {
        auto* tube = object->GetComponent<SplineTubeShape>();
        if (!RA::Object::op_Implicit(tube))
        {
            Warn("'" + NameOf(object) + "' has no spline tube");
            continue;
        }
        // The tube is refreshed before its mesh is fetched, so the logged face count is that of
        // the rebuilt tube. A tube without a mesh logs 0 faces.
        tube->Refresh();
        EditableMesh* mesh = tube->get_Mesh();
        const std::size_t faces = RA::Object::op_Implicit(mesh) ? mesh->Faces().size() : 0;
        Log(FormatText("tube '%s': %zu faces", NameOf(object).c_str(), faces));
    }
}

// The collider role given and, where the volume lets it, its play-time hiding applied, as the
// modelling tools do when a role is assigned and play starts.
void PlayColliderVolumes(scripting::Array* volumes)
{
    for (RA::GameObject* object : ObjectsOf(volumes))
    {
        auto* volume = object->GetComponent<ColliderVolumeBehaviour>();
        if (!RA::Object::op_Implicit(volume))
        {
            Warn("'" + NameOf(object) + "' has no collider volume");
            continue;
        }
        // Initialize comes first, since it gives the object its collider role; the play-time step
        // follows only if the volume manages its visibility.
        volume->Initialize();
        if (volume->ManageVisibility())
            volume->OnEnterPlayMode();
        // Collider and renderer are looked up after the role has been applied, so the line reports
        // the state those calls left.
        auto* collider = object->GetComponent<RA::Collider>();
        auto* renderer = object->GetComponent<RA::Renderer>();
        // A missing renderer reads as hidden. In the same way a missing collider reads as not
        // solid, as a trigger does, so an object without one logs "no collider, not solid".
        const bool shown = RA::Object::op_Implicit(renderer) && renderer->get_enabled();
        const bool solid = RA::Object::op_Implicit(collider) && !collider->get_isTrigger();
        // The name is that of the collider's actual class, although the lookup asks for the
        // Collider base type.
        const char* kind = RA::Object::op_Implicit(collider)
                               ? scripting::ClassGetName(scripting::ObjectGetClass(collider))
                               : "no collider";
        RA::Material* material = RA::Object::op_Implicit(renderer) ? renderer->get_sharedMaterial() : nullptr;
        Log(FormatText("collider volume '%s': %s, %s, material '%s', %s", NameOf(object).c_str(), kind,
                       solid ? "solid" : "not solid", NameOf(material).c_str(), shown ? "shown" : "hidden"));
    }
}
} // namespace

void ModelledMeshes::Start()
{
    BuildTubes(tubes);
    PlayColliderVolumes(volumes);

    // Pairs the two components that CompileInto needs, so that the picked model can be compiled
    // again without another lookup. The pointers do not own anything, and the list lasts as long
    // as Start runs.
    struct Model
    {
        EditableMesh* mesh;
        RA::MeshFilter* filter;
        std::string name;
    };
    std::vector<Model> compiled;
    const std::size_t count = models != nullptr ? scripting::ArrayLength(models) : 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* object = *static_cast<RA::GameObject**>(scripting::ArrayElementAddress(models, i));
        if (!RA::Object::op_Implicit(object))
            continue;
        auto* mesh = object->GetComponent<EditableMesh>();
        auto* filter = object->GetComponent<RA::MeshFilter>();
        // Both components are needed: the editable mesh supplies the faces and the filter receives
        // the result. A model that fails here is also left out of the picking below.
        if (!RA::Object::op_Implicit(mesh) || !RA::Object::op_Implicit(filter))
        {
            RA::Debug::LogWarning(scripting::StringNew(
                ("ModelledMeshes: '" + NameOf(object) + "' has no editable mesh or mesh filter").c_str()));
            continue;
        }
        CompileInto(*mesh, *filter);
        compiled.push_back({mesh, filter, NameOf(object)});
    }

    RA::Camera* camera = RA::Camera::get_main();
    // The models are compiled by now, so a scene without a main camera still shows them and loses
    // just the pick.
    if (!RA::Object::op_Implicit(camera))
    {
        Log("picked nothing");
        return;
    }
    // Screen positions are in pixels, so a 1920 by 1080 screen gives (960, 540).
    const RA::Vector3 centre{static_cast<float>(RA::Screen::get_width()) * 0.5f,
                             static_cast<float>(RA::Screen::get_height()) * 0.5f, 0.0f};
    const RA::Ray ray = camera->ScreenPointToRay(centre);
    const Model* nearest = nullptr;
    // The first hit is accepted only if a new MeshRayHit starts with a distance greater than that
    // hit's. A default of 0 would reject every hit.
    MeshRayHit best;
    for (const Model& model : compiled)
    {
        MeshRayHit hit;
        // Each model gets a fresh hit, and its distance is compared only when the ray met a face.
        // The strict comparison keeps the earlier model on a tie: distances 5, 3 and 3 pick the
        // second.
        if (MeshPicking::FaceRaycast(ray, *model.mesh, hit) && hit.distance < best.distance)
        {
            best = hit;
            // This points into the compiled list, so that list must not grow from here until the
            // last use of nearest.
            nearest = &model;
        }
    }
    if (nearest == nullptr)
    {
        Log("picked nothing");
        return;
    }
    if (RA::Object::op_Implicit(picked))
    {
        // The new material goes onto the editable face alone. Compiling again is what carries it
        // to the engine mesh and the renderer's list, and the submesh count can change with it.
        nearest->mesh->Faces()[static_cast<std::size_t>(best.face)].SetFaceMaterial(picked->GetInstanceID());
        CompileInto(*nearest->mesh, *nearest->filter);
    }
    // The line is logged even when no picked material is set; the face then keeps its own.
    Log(FormatText("picked face %d of '%s' at distance %.4f", best.face, nearest->name.c_str(),
                   static_cast<double>(best.distance)));
}

// Included here, the member list supplies the definitions for the members it declares inside the
// struct in the header.
#define SCRIPTING_MEMBERS_DEFINE ModelledMeshes
#include "Managed/Samples/Modelling/ModelledMeshes.members.inc"
} // namespace Samples

using Samples::ModelledMeshes;

SCRIPTING_CLASS(ModelledMeshes, Samples::kSamplesNamespace, "ModelledMeshes", Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Modelling/ModelledMeshes.members.inc"
}
