/*
 * Draws a mesh immediately from an object that owns it, and keeps a point list with tool settings
 * beside a cached mesh component. Create and CreateEmpty fill the fields that Render later reads;
 * destroying the object leads to OnDestroy, which releases the mesh. References are tested for
 * liveness at the time of use, because the engine objects behind them may be destroyed in between.
 */
#include "Managed/ZuvEvovado/Behaviours/ImmediateRenderable.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGraphics.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
namespace RA = RazezAraruz;

void ImmediateRenderable::Construct()
{
    ScriptableObject::Construct();
    mesh = nullptr;
    material = nullptr;
    transform = nullptr;
}

ImmediateRenderable* ImmediateRenderable::Create(RA::Mesh* m, RA::Material* mat, RA::Transform* t)
{
    auto* object = RA::ScriptableObject::CreateInstance<ImmediateRenderable>();
    // The mesh passes into the object's ownership, so one mesh must not be given to two
    // renderables: destroying the first would take it from the second.
    object->mesh = m;
    object->material = mat;
    object->transform = t;
    return object;
}

ImmediateRenderable* ImmediateRenderable::CreateEmpty()
{
    // ObjectNew only allocates; the constructor is run separately below, once the null check has
    // passed.
    auto* m = static_cast<RA::Mesh*>(scripting::ObjectNew(RA::Mesh::ManagedClass()));
    if (m == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    m->Construct();
    // With no material yet, Render draws nothing until one is assigned; the transform may stay
    // null.
    ImmediateRenderable* object = Create(m, nullptr, nullptr);
    m->set_name(scripting::StringNew(kPreviewMeshName));
    m->set_hideFlags(static_cast<RA::HideFlags>(kPreviewHideFlags));
    // Tells the engine to expect frequent changes to the mesh data.
    m->MarkDynamic();
    // The flags are set on the object as well, since those on the mesh cover the mesh alone.
    object->set_hideFlags(static_cast<RA::HideFlags>(kPreviewHideFlags));
    return object;
}

void ImmediateRenderable::DestroyRenderable(ImmediateRenderable* object)
{
    RA::Object::DestroyImmediate(object);
}

void ImmediateRenderable::OnDestroy()
{
    // A mesh already destroyed elsewhere is skipped. Material and transform are only borrowed and
    // are left alone.
    if (RA::Object::op_Implicit(mesh))
        RA::Object::DestroyImmediate(mesh);
}

void ImmediateRenderable::Render()
{
    if (!RA::Object::op_Implicit(mesh))
        return;
    const std::int32_t count = mesh->get_subMeshCount();
    for (std::int32_t s = 0; s < count; ++s)
    {
        if (!RA::Object::op_Implicit(material))
            continue;
        // DrawMeshNow uses whichever pass is current, so the pass must be set before each draw.
        if (!material->SetPass(0))
            continue;
        const RA::Matrix4x4 matrix =
            RA::Object::op_Implicit(transform) ? transform->get_localToWorldMatrix() : RA::Matrix4x4::get_identity();
        RA::Graphics::DrawMeshNow(mesh, matrix, s);
    }
}

void PointListComponent::Construct()
{
    m_CachedMesh = nullptr;
    points = PointList::New();
    amount = 0.0f;
    mode = 0;
    flagA = false;
    flagB = true;
}

EditableMesh* PointListComponent::GetCachedMesh()
{
    // The test also fails for a destroyed component, so a stale reference is looked up afresh. If
    // the object has none, null is returned and the next call searches again.
    if (!RA::Object::op_Implicit(m_CachedMesh))
        m_CachedMesh = get_gameObject()->GetComponent<EditableMesh>();
    return m_CachedMesh;
}

void PointListComponent::SetCachedMesh(EditableMesh* component)
{
    // Stored unchecked: a live component from another object is returned as it is, and null makes
    // the next GetCachedMesh search.
    m_CachedMesh = component;
}

bool PointListComponent::GetFlagB()
{
    return flagB;
}

#define SCRIPTING_MEMBERS_DEFINE ImmediateRenderable
#include "Managed/ZuvEvovado/Behaviours/ImmediateRenderable.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PointListComponent
#include "Managed/ZuvEvovado/Behaviours/PointListComponent.members.inc"
} // namespace ZuvEvovado

using ZuvEvovado::ImmediateRenderable;
using ZuvEvovado::PointListComponent;

SCRIPTING_CLASS(ImmediateRenderable, ZuvEvovado::kZuvEvovadoNamespace, "ImmediateRenderable",
                ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Behaviours/ImmediateRenderable.members.inc"
}

SCRIPTING_CLASS(PointListComponent, ZuvEvovado::kZuvEvovadoNamespace, "PointListComponent",
                ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Behaviours/PointListComponent.members.inc"
}
