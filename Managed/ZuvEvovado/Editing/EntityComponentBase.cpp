/*
 * Gives an object a material by one of two routes, depending on whether it carries an editable
 * mesh. With one, the faces store the material's ID and the engine mesh is rebuilt from them;
 * otherwise the renderer takes the material itself. The member list is included once to define the
 * members and once inside the class registration, with a different macro selecting each use.
 */
#include "Managed/ZuvEvovado/Editing/EntityComponentBase.h"

#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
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
void EntityComponentBase::Construct()
{
    m_IsEntity = true;
}

void EntityComponentBase::SetMaterial(RazezAraruz::Material* material)
{
    RazezAraruz::GameObject* object = get_gameObject();
    if (object == nullptr)
        RaiseMissingObject();
    // A null or destroyed material becomes kNoMaterial, so its ID is never asked for and the faces
    // can be cleared this way.
    const MaterialId id =
        RazezAraruz::Object::op_Implicit(material) ? material->GetInstanceID() : kNoMaterial;
    if (EditableMesh* model = object->GetComponent<EditableMesh>(); RazezAraruz::Object::op_Implicit(model))
    {
        // Pointers are collected so that the assignment reaches the model's own faces and not
        // copies.
        std::vector<MeshFace*> faces;
        for (MeshFace& face : model->Faces())
            faces.push_back(&face);
        ModelConstruction::AssignFaceMaterial(faces, id);
        // Runs after the assignment, so the build sees the new face materials.
        ModelledMesh::BuildEngineMesh(*model);
        ModelledMesh::UpdateMeshData(*model, MeshDataSteps::AllSteps);
        return;
    }
    // The lookup uses the base type, so an existing renderer of another kind is kept and no
    // MeshRenderer is added beside it.
    auto* renderer = object->GetComponent<RazezAraruz::Renderer>();
    if (!RazezAraruz::Object::op_Implicit(renderer))
        renderer = object->AddComponent<RazezAraruz::MeshRenderer>();
    if (renderer != nullptr)
        renderer->set_sharedMaterial(material);
}

#define SCRIPTING_MEMBERS_DEFINE EntityComponentBase
#include "Managed/ZuvEvovado/Editing/EntityComponentBase.members.inc"

namespace
{
scripting::FieldRecord& StoredEntityField(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace
} // namespace ZuvEvovado

using ZuvEvovado::EntityComponentBase;

SCRIPTING_CLASS(EntityComponentBase, ZuvEvovado::kZuvEvovadoNamespace, "EntityComponentBase",
                ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Editing/EntityComponentBase.members.inc"
}
