// TMP_SubMesh, the world-space text's sub-mesh object, and the helpers both sub-meshes share
// (see SubMesh.h).

#include "Managed/TextMesh/TextComponents/SubMesh.h"

#include <algorithm>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/TextMesh/Materials/MaterialManager.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Material;
using RazezAraruz::Object;

// Builds and maintains the child object that draws the part of a world-space text using another
// material, and supplies material, naming and mesh helpers for sub-meshes. Create makes the
// object, places it under its owner and copies the reference's font, sprites and material.
// Material changes then run through one sequence: store the material, recompute the padding from
// it, and hand it to the renderer; changes made through the material property also mark the owner
// dirty. Renderer, filter, mesh and collider are looked up or made on first use and kept. The held
// fallback material is reference-counted, so it is released on disable and on destroy.
bool Alive(Object* object)
{
    return Object::IsAlive(object);
}
} // namespace

// A null or destroyed material leaves just the prefix and the suffix, since its name is not read.
scripting::String* SubMeshObjectName(const char* prefix, Material* material)
{
    std::string name = prefix;
    if (Alive(material))
    {
        std::string materialName;
        scripting::StringToUtf8(material->get_name(), materialName);
        name += materialName;
    }
    name += kSubMeshNameSuffix;
    return scripting::StringNew(name.c_str());
}

bool SwapFallbackMaterial(Material*& held, Material* material)
{
    // This test must come first: releasing and re-adding the same material could drop its last
    // reference in between.
    if (Object::op_Equality(material, held))
        return false;
    ReleaseHeldFallback(held);
    held = material;
    TMP_MaterialManager::AddFallbackMaterialReference(material);
    return true;
}

void ReleaseHeldFallback(Material*& held)
{
    // An empty slot is left alone, which makes a second call harmless: OnDestroy may follow an
    // OnDisable that already released the material.
    if (!Alive(held))
        return;
    TMP_MaterialManager::ReleaseFallbackMaterial(held);
    held = nullptr;
}

bool NeedsMaterialCopy(Material* instance, Material* material)
{
    // The copy is reused while its ID equals that of the material asked for, which is the case
    // once the copy itself has become the shared material.
    return !Alive(instance) ||
           instance->GetInstanceID() != (material != nullptr ? material->GetInstanceID() : 0);
}

RazezAraruz::GameObject* NewObjectWithComponent(scripting::String* name, scripting::ClassRecord* component)
{
    scripting::SystemType* type = scripting::ClassGetSystemType(component);
    // The array's element class is taken from the type object itself, so the array can hold it.
    scripting::Array* types = scripting::ArrayNew(scripting::ObjectGetClass(type), 1, nullptr);
    scripting::ArraySetReference(types, 0, type);
    // ObjectNew only allocates; the constructor call below names the object and attaches the
    // component.
    auto* gameObject =
        static_cast<RazezAraruz::GameObject*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    gameObject->ConstructWithComponents(name, types);
    return gameObject;
}

RazezAraruz::Mesh* NewSubMeshMesh()
{
    auto* mesh = static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
    mesh->Construct();
    // The mesh is kept out of saved scenes, and its owner has to destroy it, as OnDestroy does.
    mesh->set_hideFlags(RazezAraruz::HideFlags::HideAndDontSave);
    return mesh;
}

// The owner must be live, as its transform and game object are used unchecked. The result is null
// when the new object does not carry the component.
TMP_SubMesh* TMP_SubMesh::Create(TMP_WorldText* owner, const MaterialReference& reference)
{
    RazezAraruz::GameObject* gameObject = NewObjectWithComponent(
        SubMeshObjectName(kSubMeshNamePrefix, reference.material), TMP_SubMesh::ManagedClass());
    auto* subMesh = gameObject->GetComponent<TMP_SubMesh>();
    if (subMesh == nullptr)
        return nullptr;
    RazezAraruz::Transform* transform = gameObject->get_transform();
    // With a neutral local position, rotation and scale under the owner, the sub-mesh's vertices
    // can be given in the owner's local space.
    transform->SetParent(owner->get_transform(), false);
    transform->set_localPosition(RazezAraruz::Vector3{0.0f, 0.0f, 0.0f});
    transform->set_localRotation(RazezAraruz::Quaternion::get_identity());
    transform->set_localScale(RazezAraruz::Vector3{1.0f, 1.0f, 1.0f});
    gameObject->set_layer(owner->get_gameObject()->get_layer());

    // The owner, and the material set below, must be in place before ComputeOwnPadding, which
    // reads the owner's padding and bold flags.
    subMesh->m_OwnerText = owner;
    subMesh->m_MeshFilter = gameObject->GetComponent<RazezAraruz::MeshFilter>();
    subMesh->m_Font = reference.fontAsset;
    subMesh->m_SpriteSet = reference.spriteAsset;
    subMesh->m_IsDefaultMaterial = reference.isDefaultMaterial;
    subMesh->m_SharedMaterial = reference.material;
    subMesh->m_Padding = subMesh->ComputeOwnPadding();
    subMesh->PushMaterialToRenderer();

    // The owner's sorting, when it draws through a renderer of its own.
    auto* ownerRenderer = owner->GetComponent<RazezAraruz::Renderer>();
    RazezAraruz::Renderer* renderer = subMesh->get_renderer();
    if (Alive(ownerRenderer) && Alive(renderer))
    {
        renderer->set_sortingLayerID(ownerRenderer->get_sortingLayerID());
        renderer->set_sortingOrder(ownerRenderer->get_sortingOrder());
    }
    return subMesh;
}

Material* TMP_SubMesh::CopyMaterial(Material* source)
{
    return CopyMaterialWithKeywords(source);
}

void TMP_SubMesh::set_material(Material* value)
{
    // Without a drawn material any value counts as a change.
    if (Alive(m_SharedMaterial) && value != nullptr &&
        m_SharedMaterial->GetInstanceID() == value->GetInstanceID())
        return;
    // Both fields take the value, so a later get_material finds a matching ID and returns this
    // very material instead of copying it.
    m_SharedMaterial = m_MaterialInstance = value;
    AdoptMaterial();
}

void TMP_SubMesh::set_fallbackMaterial(Material* value)
{
    // An unchanged fallback skips the renderer update along with the reference counting.
    if (!SwapFallbackMaterial(m_FallbackMaterial, value))
        return;
    ApplySharedMaterial(value);
}

RazezAraruz::Renderer* TMP_SubMesh::get_renderer()
{
    if (!Alive(m_Renderer))
        m_Renderer = GetComponent<RazezAraruz::Renderer>();
    return m_Renderer;
}

RazezAraruz::MeshFilter* TMP_SubMesh::get_meshFilter()
{
    if (!Alive(m_MeshFilter))
        m_MeshFilter = GetComponent<RazezAraruz::MeshFilter>();
    return m_MeshFilter;
}

// Made on first use or after the old mesh was destroyed. A missing filter does not prevent
// creation; OnEnable attaches the mesh when there is one.
RazezAraruz::Mesh* TMP_SubMesh::get_mesh()
{
    if (!Alive(m_Mesh))
    {
        m_Mesh = NewSubMeshMesh();
        if (RazezAraruz::MeshFilter* filter = get_meshFilter(); Alive(filter))
            filter->set_mesh(m_Mesh);
    }
    return m_Mesh;
}

Material* TMP_SubMesh::EnsureMaterialInstance(Material* material)
{
    get_renderer();
    // For example, the first get_material copies shared material A into B and makes B shared. The
    // next call compares B with B and makes no copy, but still runs AdoptMaterial, so reading the
    // material marks the owner dirty each time while this component is enabled.
    if (NeedsMaterialCopy(m_MaterialInstance, material))
        m_MaterialInstance = CopyMaterial(material);
    m_SharedMaterial = m_MaterialInstance;
    AdoptMaterial();
    return m_SharedMaterial;
}

// Unlike ApplySharedMaterial, this also tells the owner to rebuild, so it serves changes that
// start at the sub-mesh.
void TMP_SubMesh::AdoptMaterial()
{
    m_Padding = ComputeOwnPadding();
    MarkOwnerDirty();
    PushMaterialToRenderer();
}

Material* TMP_SubMesh::ReadRendererMaterial()
{
    RazezAraruz::Renderer* renderer = get_renderer();
    return Alive(renderer) ? renderer->get_sharedMaterial() : nullptr;
}

void TMP_SubMesh::ApplySharedMaterial(Material* material)
{
    m_SharedMaterial = material;
    m_Padding = ComputeOwnPadding();
    PushMaterialToRenderer();
}

float TMP_SubMesh::ComputeOwnPadding()
{
    // Without a live owner there are no flags to read, so the padding is that of plain text.
    if (!Alive(m_OwnerText))
        return TMP_ShaderUtilities::GetMaterialPadding(m_SharedMaterial, false, false);
    return TMP_ShaderUtilities::GetMaterialPadding(m_SharedMaterial, m_OwnerText->m_ExtraPadding,
                                                   m_OwnerText->m_UsesBold);
}

void TMP_SubMesh::UpdatePadding(bool extraPadding, bool bold)
{
    // Uses the caller's flags rather than the owner's; the next material change computes the
    // padding from the owner again.
    m_Padding = TMP_ShaderUtilities::GetMaterialPadding(m_SharedMaterial, extraPadding, bold);
}

void TMP_SubMesh::MarkOwnerDirty()
{
    // A disabled sub-mesh leaves its owner alone.
    if (!get_enabled() || !Alive(m_OwnerText))
        return;
    m_OwnerText->set_propertiesChanged(true);
    m_OwnerText->MarkVerticesDirty();
}

void TMP_SubMesh::PushMaterialToRenderer()
{
    if (RazezAraruz::Renderer* renderer = get_renderer(); Alive(renderer))
        renderer->set_sharedMaterial(m_SharedMaterial);
}

RazezAraruz::BoxCollider* TMP_SubMesh::get_collider()
{
    if (Alive(m_Collider))
        return m_Collider;
    RazezAraruz::GameObject* object = get_gameObject();
    // A collider already on the object is adopted as it is. The rigidbody is added only together
    // with a new collider.
    m_Collider = object->GetComponent<RazezAraruz::BoxCollider>();
    if (!Alive(m_Collider))
    {
        m_Collider = object->AddComponent<RazezAraruz::BoxCollider>();
        object->AddComponent<RazezAraruz::Rigidbody>();
    }
    return m_Collider;
}

void TMP_SubMesh::FitCollider(std::int32_t vertexCount)
{
    // Does not create a collider: until get_collider has been called, there is nothing to fit.
    if (!Alive(m_Collider) || !Alive(m_Mesh))
        return;
    scripting::Array* vertices = m_Mesh->get_vertices();
    // Limits the fit to the vertices in use, so spare entries at the end of the array do not
    // count. A negative count becomes 0 before the unsigned conversion could make it huge.
    const std::size_t count = std::min<std::size_t>(scripting::ArrayLength(vertices),
                                                    vertexCount > 0 ? std::size_t(vertexCount) : 0);
    // No vertex to fit would make a box of negative size: the collider keeps its shape.
    if (count == 0)
        return;
    // The bounds start inverted so that the first vertex within this range replaces both.
    RazezAraruz::Vector2 min{32767.0f, 32767.0f};
    RazezAraruz::Vector2 max{-32767.0f, -32767.0f};
    const auto* positions = scripting::ArrayData<RazezAraruz::Vector3>(vertices);
    for (std::size_t i = 0; i < count; ++i)
    {
        min.x = std::min(min.x, positions[i].x);
        min.y = std::min(min.y, positions[i].y);
        max.x = std::max(max.x, positions[i].x);
        max.y = std::max(max.y, positions[i].y);
    }
    // Corners (0, 0) and (4, 2) give the center (2, 1) and the size (4, 2, 0.1). Depth is fixed,
    // as z is not measured.
    m_Collider->set_center(RazezAraruz::Vector3{(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f, 0.0f});
    m_Collider->set_size(RazezAraruz::Vector3{max.x - min.x, max.y - min.y, 0.1f});
}

void TMP_SubMesh::DestroyDelayed()
{
    Object::Destroy(get_gameObject(), kSubMeshDestroyDelay);
}

void TMP_SubMesh::OnEnable()
{
    // OnDisable takes the mesh off the filter but keeps it in m_Mesh, so enabling again attaches
    // the same mesh.
    if (RazezAraruz::MeshFilter* filter = get_meshFilter(); Alive(filter))
        filter->set_sharedMesh(get_mesh());
    if (Alive(m_SharedMaterial))
    {
        // The property IDs must be set up before ClipRectId is used.
        TMP_ShaderUtilities::InitializePropertyIds();
        m_SharedMaterial->SetVector(TMP_ShaderUtilities::ClipRectId, kUnclippedRect);
    }
}

void TMP_SubMesh::OnDisable()
{
    // A filter lost since creation is looked up again; without one there is no mesh to take away.
    if (RazezAraruz::MeshFilter* filter = get_meshFilter(); Alive(filter))
        filter->set_sharedMesh(nullptr);
    ReleaseHeldFallback(m_FallbackMaterial);
}

void TMP_SubMesh::OnDestroy()
{
    // The mesh was created by get_mesh for this sub-mesh, so it is destroyed along with it.
    if (Alive(m_Mesh))
        Object::DestroyImmediate(m_Mesh);
    ReleaseHeldFallback(m_FallbackMaterial);
}
} // namespace TextMesh

using TextMesh::TMP_SubMesh;

namespace TextMesh
{
TMP_SubMesh::Material* TMP_SubMesh::get_material()
{
    return EnsureMaterialInstance(m_SharedMaterial);
}

#define SCRIPTING_MEMBERS_DEFINE TMP_SubMesh
#include "Managed/TextMesh/TextComponents/TMP_SubMesh.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_SubMesh, TextMesh::kTextMeshNamespace, "TMP_SubMesh", TextMesh::kTextMeshFileName)
{
    // Adding the component gives its object the renderer and the filter it draws through.
    builder.Attribute<RazezAraruz::RequiresComponents>(RazezAraruz::MeshRenderer::ManagedClass(),
                                                       RazezAraruz::MeshFilter::ManagedClass());
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_SubMesh.members.inc"
}
