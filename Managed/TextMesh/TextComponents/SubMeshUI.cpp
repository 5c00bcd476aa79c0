// TMP_SubMeshUI, the UI text's sub-mesh graphic (see SubMeshUI.h).

#include "Managed/TextMesh/TextComponents/SubMeshUI.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/TextMesh/Materials/MaterialManager.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/UpdateQueues.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Material;
using RazezAraruz::Object;
using RazezAraruz::Vector2;

bool Alive(Object* object)
{
    return Object::IsAlive(object);
}
} // namespace

// Builds the object from the outside in: parent and layer, rectangle, graphic, then the graphic's
// fields. The fields must all be set before the closing MarkMaterialDirty, because that call
// pushes m_SharedMaterial to the canvas renderer at once. Returns null when the component can't be
// added.
TMP_SubMeshUI* TMP_SubMeshUI::Create(TMP_UIText* owner, const MaterialReference& reference)
{
    RazezAraruz::GameObject* gameObject =
        NewObjectWithComponent(SubMeshObjectName(kSubMeshUINamePrefix, reference.material),
                               RazezAraruz::RectTransform::ManagedClass());
    gameObject->get_transform()->SetParent(owner->get_transform(), false);
    gameObject->set_layer(owner->get_gameObject()->get_layer());
    if (auto* rect = gameObject->GetComponent<RazezAraruz::RectTransform>(); Alive(rect))
    {
        // Anchors at the parent's two corners with a size delta of zero make the rectangle equal
        // to the parent's: under a 200 by 50 owner it is 200 by 50, and it follows later size
        // changes.
        rect->set_anchorMin(Vector2{0.0f, 0.0f});
        rect->set_anchorMax(Vector2{1.0f, 1.0f});
        rect->set_sizeDelta(Vector2{0.0f, 0.0f});
        if (RazezAraruz::RectTransform* ownerRect = owner->get_rectTransform())
            rect->set_pivot(ownerRect->get_pivot());
    }

    auto* subMesh = gameObject->AddComponent<TMP_SubMeshUI>();
    if (subMesh == nullptr)
        return nullptr;
    // Looked up after AddComponent, since it is the graphic's component requirement (see the class
    // record below) that brings the canvas renderer to the object.
    subMesh->m_CanvasRenderer = gameObject->GetComponent<RazezAraruz::CanvasRenderer>();
    subMesh->m_OwnerText = owner;
    subMesh->m_MaterialIndex = reference.index;
    subMesh->m_Font = reference.fontAsset;
    subMesh->m_SpriteSet = reference.spriteAsset;
    subMesh->m_IsDefaultMaterial = reference.isDefaultMaterial;
    subMesh->m_Material = subMesh->m_SharedMaterial = reference.material;
    // Needs m_OwnerText and m_SharedMaterial from the lines above: the owner supplies the
    // extra-padding and bold flags, the material the rest.
    subMesh->m_Padding = subMesh->ComputeOwnPadding();
    subMesh->MarkMaterialDirty();
    return subMesh;
}

Material* TMP_SubMeshUI::CopyMaterial(Material* source)
{
    return CopyMaterialWithKeywords(source);
}

RazezAraruz::Texture* TMP_SubMeshUI::get_mainTextureOfSubMesh()
{
    if (!Alive(m_SharedMaterial))
        return nullptr;
    // The property ids must be set up before MainTextureId is read on the next line.
    TMP_ShaderUtilities::InitializePropertyIds();
    return m_SharedMaterial->GetTexture(TMP_ShaderUtilities::MainTextureId);
}

// Takes the value as this graphic's own instance as well, so a later get_material finds matching
// ids and returns it without a copy. Setting a material with the id already drawn changes nothing;
// a null value gets past that test and clears both fields.
void TMP_SubMeshUI::set_material(Material* value)
{
    if (Alive(m_SharedMaterial) && value != nullptr &&
        m_SharedMaterial->GetInstanceID() == value->GetInstanceID())
        return;
    m_SharedMaterial = m_MaterialInstance = value;
    m_Padding = ComputeOwnPadding();
    MarkVerticesDirty();
    MarkMaterialDirty();
}

// Only a real change goes on to the renderer. SwapFallbackMaterial does the counting, so
// m_FallbackMaterial must not be assigned directly.
void TMP_SubMeshUI::set_fallbackMaterial(Material* value)
{
    if (!SwapFallbackMaterial(m_FallbackMaterial, value))
        return;
    ApplySharedMaterial(value);
}

Material* TMP_SubMeshUI::get_renderMaterial()
{
    return TMP_MaterialManager::GetMaterialForRendering(this, m_SharedMaterial);
}

RazezAraruz::Mesh* TMP_SubMeshUI::get_mesh()
{
    if (!Alive(m_Mesh))
        m_Mesh = NewSubMeshMesh();
    return m_Mesh;
}

// Makes the drawn material a private copy. Since m_SharedMaterial then is the copy, calling this
// again with it finds the same instance id and copies nothing. get_material goes through here, so
// even reading that property can create a copy and mark the owner's text for regeneration.
Material* TMP_SubMeshUI::EnsureMaterialInstance(Material* material)
{
    if (NeedsMaterialCopy(m_MaterialInstance, material))
        m_MaterialInstance = CopyMaterial(material);
    m_SharedMaterial = m_MaterialInstance;
    m_Padding = ComputeOwnPadding();
    MarkVerticesDirty();
    MarkMaterialDirty();
    return m_SharedMaterial;
}

// Without a live owner the padding is computed as for plain text: no extra padding, not bold.
float TMP_SubMeshUI::ComputeOwnPadding(Material* material)
{
    if (!Alive(m_OwnerText))
        return TMP_ShaderUtilities::GetMaterialPadding(material, false, false);
    return TMP_ShaderUtilities::GetMaterialPadding(material, m_OwnerText->m_ExtraPadding,
                                                   m_OwnerText->m_UsesBold);
}

// Takes the flags from the caller instead of the owner's fields, and marks nothing dirty; the
// caller has to bring the geometry up to date.
void TMP_SubMeshUI::UpdatePadding(bool extraPadding, bool bold)
{
    m_Padding = TMP_ShaderUtilities::GetMaterialPadding(m_SharedMaterial, extraPadding, bold);
}

Material* TMP_SubMeshUI::ReadRendererMaterial()
{
    RazezAraruz::CanvasRenderer* renderer = get_canvasRenderer();
    return renderer != nullptr && renderer->get_materialCount() > 0 ? renderer->GetMaterial(0) : nullptr;
}

// Sets the base graphic's m_Material together with m_SharedMaterial so that both name the same
// material. m_MaterialInstance is left alone, so the next get_material copies this material unless
// the instance already has its id. Unlike set_material, it leaves the vertices unmarked.
void TMP_SubMeshUI::ApplySharedMaterial(Material* material)
{
    m_Material = material;
    m_SharedMaterial = material;
    m_Padding = ComputeOwnPadding();
    MarkMaterialDirty();
}

void TMP_SubMeshUI::SyncPivot()
{
    if (!IsOperational() || !Alive(m_OwnerText))
        return;
    RazezAraruz::RectTransform* rect = get_rectTransform();
    RazezAraruz::RectTransform* ownerRect = m_OwnerText->get_rectTransform();
    if (rect != nullptr && ownerRect != nullptr)
        rect->set_pivot(ownerRect->get_pivot());
}

// The mesh comes from the owner's generation pass, so the request is passed up to the owner; a
// sub-mesh that isn't operational or has lost its owner drops it.
void TMP_SubMeshUI::MarkVerticesDirty()
{
    if (!IsOperational() || !Alive(m_OwnerText))
        return;
    m_OwnerText->set_propertiesChanged(true);
    m_OwnerText->MarkVerticesDirty();
}

// The pending flag stays set after the push made here. It is RebuildForStage that clears it, after
// pushing a second time. Listeners run last, when the renderer already has the new material.
void TMP_SubMeshUI::MarkMaterialDirty()
{
    m_MaterialUpdatePending = true;
    UpdateRendererMaterial();
    if (m_MaterialDirtyListeners != nullptr)
        m_MaterialDirtyListeners->Invoke();
}

// Other stages return without touching the flag, so a pending update waits for BeforeRender.
void TMP_SubMeshUI::RebuildForStage(RazezAraruz::UI::CanvasUpdateStage stage)
{
    if (stage != RazezAraruz::UI::CanvasUpdateStage::BeforeRender || !m_MaterialUpdatePending)
        return;
    UpdateRendererMaterial();
    m_MaterialUpdatePending = false;
}

void TMP_SubMeshUI::UpdateRendererMaterial()
{
    if (!Alive(m_CanvasRenderer))
        m_CanvasRenderer = GetComponent<RazezAraruz::CanvasRenderer>();
    if (!Alive(m_CanvasRenderer))
        return;
    // The slot count comes first, because the next line writes slot 0.
    m_CanvasRenderer->set_materialCount(1);
    m_CanvasRenderer->SetMaterial(get_renderMaterial(), 0);
    m_CanvasRenderer->SetTexture(get_mainTextureOfSubMesh());
}

void TMP_SubMeshUI::UpdateGeometryOfSubMesh()
{
    RazezAraruz::Debug::Log(scripting::StringNew(kSubMeshUIGeometryMessage));
}

void TMP_SubMeshUI::CullByClipRect(RazezAraruz::Rect clipRect, bool validRect)
{
    if (Alive(m_OwnerText) && m_OwnerText->m_IgnoreMaskCulling)
        return;
    Cull(clipRect, validRect);
}

void TMP_SubMeshUI::RecomputeMasking()
{
    // Set before the material is pushed, so that a ModifyMaterialForMask call made during the push
    // reads the stencil value afresh.
    m_ShouldRecalculateStencil = true;
    MarkMaterialDirty();
}

// The stencil value is looked up once and kept until m_ShouldRecalculateStencil is set again. A
// value of 0 or less means no mask applies, and the base material is returned as it is.
Material* TMP_SubMeshUI::ModifyMaterialForMask(Material* baseMaterial)
{
    if (m_ShouldRecalculateStencil)
    {
        m_StencilValue = TMP_MaterialManager::GetStencilId(get_gameObject());
        m_ShouldRecalculateStencil = false;
    }
    if (m_StencilValue <= 0)
        return baseMaterial;
    // The new one is taken before the old one is let go, so a shared stencil material never
    // reaches a count of 0 in between.
    Material* stencilMaterial = TMP_MaterialManager::GetStencilMaterial(baseMaterial, m_StencilValue);
    // With an unchanged base and stencil value the count of the shared material goes from 1 to 2
    // and back to 1.
    if (Alive(m_MaskMaterial))
        TMP_MaterialManager::ReleaseStencilMaterial(m_MaskMaterial);
    m_MaskMaterial = stencilMaterial;
    return m_MaskMaterial;
}

void TMP_SubMeshUI::OnEnableOfSubMesh()
{
    m_ShouldRecalculateStencil = true;
    RecomputeClipping();
    RecomputeMasking();
}

// A new parent can bring other masks and clip rectangles, so both are worked out again as on
// enabling.
void TMP_SubMeshUI::OnTransformParentChangedOfSubMesh()
{
    if (!IsOperational())
        return;
    OnEnableOfSubMesh();
}

// Used by both disabling and destroying. The held pointers are cleared along with their release,
// so the second of the two calls finds nothing and no count is lowered twice.
void TMP_SubMeshUI::ResetMaskState()
{
    if (Alive(m_MaskMaterial))
        TMP_MaterialManager::ReleaseStencilMaterial(m_MaskMaterial);
    m_MaskMaterial = nullptr;
    ReleaseHeldFallback(m_FallbackMaterial);
}

void TMP_SubMeshUI::OnDisableOfSubMesh()
{
    TMP_UpdateRegistry::UnregisterForRebuild(this);
    // Released here, so the graphic's own disable finds no mask material of its cache to remove.
    ResetMaskState();
    OnDisableOfMaskable();
}

void TMP_SubMeshUI::OnDestroyOfSubMesh()
{
    // The mesh goes with the component, including one handed over through set_mesh.
    if (Alive(m_Mesh))
        Object::DestroyImmediate(m_Mesh);
    ResetMaskState();
    RecomputeClipping();
}
} // namespace TextMesh

using TextMesh::TMP_SubMeshUI;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::UIComponentVirtuals;

namespace TextMesh
{
void TMP_SubMeshUI::RefreshMaterial()
{
    UpdateRendererMaterial();
}

void TMP_SubMeshUI::RecomputeClipping()
{
    RecalculateClipping();
}

// The members list is included three times, each under another macro: in the class body to
// declare, here to define, and in the class record below to register. A member added to the list
// therefore reaches all three.
#define SCRIPTING_MEMBERS_DEFINE TMP_SubMeshUI
#include "Managed/TextMesh/TextComponents/TMP_SubMeshUI.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_SubMeshUI, TextMesh::kTextMeshNamespace, "TMP_SubMeshUI", TextMesh::kTextMeshFileName)
{
    // Adding the graphic gives its object the canvas renderer it draws through.
    builder.Attribute<RazezAraruz::RequiresComponents>(RazezAraruz::CanvasRenderer::ManagedClass());
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_SubMeshUI.members.inc"
}
