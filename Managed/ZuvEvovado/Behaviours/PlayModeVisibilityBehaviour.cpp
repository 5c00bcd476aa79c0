/*
 * Puts one material on a whole object and gives derived behaviours checked access to their game
 * object and renderer. SetMaterial takes one of two routes: an object with a live EditableMesh
 * gets the material through its faces and a rebuild, any other object through its renderer.
 * OwnerObject does the game object check for both routes, and LiveRenderer relies on it too.
 */
#include "Managed/ZuvEvovado/Behaviours/PlayModeVisibilityBehaviour.h"

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
void PlayModeVisibilityBehaviour::Construct()
{
    m_ManageVisibility = true;
}

RazezAraruz::GameObject& PlayModeVisibilityBehaviour::OwnerObject()
{
    RazezAraruz::GameObject* object = get_gameObject();
    if (!RazezAraruz::Object::op_Implicit(object))
        RaiseMissingObject();
    return *object;
}

RazezAraruz::Renderer* PlayModeVisibilityBehaviour::LiveRenderer()
{
    auto* renderer = OwnerObject().GetComponent<RazezAraruz::Renderer>();
    return RazezAraruz::Object::op_Implicit(renderer) ? renderer : nullptr;
}

void PlayModeVisibilityBehaviour::SetMaterial(RazezAraruz::Material* material)
{
    RazezAraruz::GameObject& object = OwnerObject();
    // A destroyed material can still be a non-null pointer, so it is turned into null once and
    // both routes below need only a plain null test.
    if (!RazezAraruz::Object::op_Implicit(material))
        material = nullptr;
    if (EditableMesh* model = object.GetComponent<EditableMesh>(); RazezAraruz::Object::op_Implicit(model))
    {
        std::vector<MeshFace*> faces;
        faces.reserve(model->Faces().size());
        // Addresses of the model's own faces are collected, not copies, so the assignment changes
        // the model itself. They hold only while the face list is not resized.
        for (MeshFace& face : model->Faces())
            faces.push_back(&face);
        // Faces take the material as an instance id, with kNoMaterial standing for none.
        ModelConstruction::AssignFaceMaterial(faces,
                                              material != nullptr ? material->GetInstanceID() : kNoMaterial);
        // The faces must have their material before this point, since the engine mesh is built
        // from them; the derived data is refreshed after that.
        ModelledMesh::BuildEngineMesh(*model);
        ModelledMesh::UpdateMeshData(*model, MeshDataSteps::AllSteps);
        return;
    }
    RazezAraruz::Renderer* renderer = LiveRenderer();
    // LiveRenderer reports a destroyed renderer as null, so that case also gets a new one, even
    // when the material is none.
    if (renderer == nullptr)
        renderer = object.AddComponent<RazezAraruz::MeshRenderer>();
    if (renderer != nullptr)
        renderer->set_sharedMaterial(material);
}

namespace
{
// A stored private field with its inspector help text.
scripting::FieldRecord& StoredWithHelp(scripting::FieldRecord& field, const char* help)
{
    scripting::AddAttribute<RazezAraruz::SerializeField>(field);
    return scripting::AddAttribute<RazezAraruz::FieldTooltipAttribute>(field, help);
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE PlayModeVisibilityBehaviour
#include "Managed/ZuvEvovado/Behaviours/PlayModeVisibilityBehaviour.members.inc"
} // namespace ZuvEvovado

using ZuvEvovado::PlayModeVisibilityBehaviour;

SCRIPTING_CLASS(PlayModeVisibilityBehaviour, ZuvEvovado::kZuvEvovadoNamespace, "PlayModeVisibilityBehaviour",
                ZuvEvovado::kZuvEvovadoFileName)
{
    // Registered as abstract to the runtime, so only derived roles can be put on an object.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Behaviours/PlayModeVisibilityBehaviour.members.inc"
}
