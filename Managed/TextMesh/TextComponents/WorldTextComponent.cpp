// The world text's life cycle and its rebuild through the package's update manager: waking,
// enabling and disabling, the dirty marks, the rebuild callback and the pre-render pass, and the
// distance-field scale rewrite.

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Materials/TextMeshMaterialNames.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/TextComponents/UpdateQueues.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
// Cached pointers are tested with this and not only against null, so that a getter looks its
// component up again once the cached one no longer counts as alive.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

RazezAraruz::MeshFilter* MeshFilterOf(TMP_WorldText* text)
{
    RazezAraruz::MeshFilter* filter = text->GetMeshFilter();
    return Alive(filter) ? filter : nullptr;
}

// Hide flags of the components a world text keeps on its object (its mesh is hidden and not saved,
// as every sub-mesh's).
constexpr std::int32_t kOwnComponentHideFlags = 2;
} // namespace

// Returns the cached transform, fetching it again when the cached one is dead. The result is
// tested once more, so callers get either a live transform or null and a plain null test is enough
// for them.
RazezAraruz::Transform* TMP_WorldText::GetTransform()
{
    if (!Alive(m_Transform))
        m_Transform = get_transform();
    return Alive(m_Transform) ? m_Transform : nullptr;
}

RazezAraruz::Renderer* TMP_WorldText::GetMeshRenderer()
{
    if (!Alive(m_Renderer))
        m_Renderer = get_renderer();
    return Alive(m_Renderer) ? m_Renderer : nullptr;
}

RazezAraruz::MeshFilter* TMP_WorldText::GetMeshFilter()
{
    if (!Alive(m_MeshFilter))
    {
        RazezAraruz::GameObject* object = get_gameObject();
        m_MeshFilter = object != nullptr ? object->GetComponent<RazezAraruz::MeshFilter>() : nullptr;
    }
    return Alive(m_MeshFilter) ? m_MeshFilter : nullptr;
}

// Makes the mesh on first use, or a new one when the old one was destroyed, and hands a new mesh
// to the mesh filter if there is one. Without a filter the mesh is still made and kept in m_Mesh,
// to be attached later by OnEnableOfWorldText.
RazezAraruz::Mesh* TMP_WorldText::GetMesh()
{
    if (Alive(m_Mesh))
        return m_Mesh;
    m_Mesh = NewSubMeshMesh();
    if (RazezAraruz::MeshFilter* filter = GetMeshFilter())
        filter->set_sharedMesh(m_Mesh);
    return m_Mesh;
}

// Slot 0 stands for the component's own mesh, so valid slots run from 1 to the array length minus
// 1; anything else, an empty slot or a dead sub-mesh gives null. Loops that walk from 1 until null
// end at the first such slot, while the loops over mesh buffers skip it and go on.
TMP_SubMesh* TMP_WorldText::SubMeshInSlot(std::int32_t k)
{
    if (m_SubMeshes == nullptr || k < 1 || static_cast<std::size_t>(k) >= scripting::ArrayLength(m_SubMeshes))
        return nullptr;
    TMP_SubMesh* sub = scripting::ArrayData<TMP_SubMesh*>(m_SubMeshes)[k];
    return Alive(sub) ? sub : nullptr;
}

// Collects or adds the components the text draws with, then the font, and sets m_IsAwake last.
// Every early return leaves m_IsAwake false, and enabling, disabling and the pre-render pass then
// do nothing.
void TMP_WorldText::Awake()
{
    RazezAraruz::GameObject* object = get_gameObject();
    if (object == nullptr)
        return;
    m_Renderer = get_renderer();
    if (!Alive(m_Renderer))
        m_Renderer = object->AddComponent<RazezAraruz::MeshRenderer>();
    RazezAraruz::CanvasRenderer* canvasRenderer = get_canvasRenderer();
    if (!Alive(canvasRenderer))
        canvasRenderer = object->AddComponent<RazezAraruz::CanvasRenderer>();
    if (Alive(canvasRenderer))
        canvasRenderer->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kOwnComponentHideFlags));
    m_RectTransform = get_rectTransform();
    m_Transform = GetTransform();
    m_MeshFilter = GetMeshFilter();
    // The filter has to exist before GetMesh runs below, because a new mesh is attached to the
    // filter at the moment it is made.
    if (m_MeshFilter == nullptr)
        m_MeshFilter = object->AddComponent<RazezAraruz::MeshFilter>();
    if (!Alive(m_Mesh))
        GetMesh();
    if (Alive(m_MeshFilter))
        m_MeshFilter->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kOwnComponentHideFlags));
    if (!WakeWithFont(m_InitialBufferSize))
        return;
    // Sub-mesh children made earlier go into the slots from 1 on; the slots grow for more than the
    // initial array holds.
    AdoptSubMeshChildren<TMP_SubMesh>(m_SubMeshes);
    // The first pre-render pass returns without work unless a change is marked, so a freshly woken
    // text marks its properties, its parse and its layout input as outdated.
    m_PropertiesChanged = true;
    m_ParseRequired = true;
    m_LayoutInputDirty = true;
    m_IsAwake = true;
}

void TMP_WorldText::OnEnableOfWorldText()
{
    if (!m_IsAwake)
        return;
    // Disabling took the mesh off the filter, so it is put back here; GetMesh replaces it if it
    // died in between.
    if (RazezAraruz::MeshFilter* filter = MeshFilterOf(this))
        filter->set_sharedMesh(GetMesh());
    SetSubMeshesEnabled(true);
    UpdateMarginSize();
    m_PropertiesChanged = true;
    m_ParseRequired = true;
    // Disabling unregisters the text but leaves this flag as it was. If it were still set,
    // MarkVerticesDirtyOfText would return before registering and the enabled text would not be
    // queued.
    m_VerticesDirtyQueued = false;
    MarkVerticesDirty();
}

// Takes the text out of the rebuild queue and off the screen without freeing anything: m_Mesh and
// the sub-meshes stay, so that enabling only has to attach and enable them again.
void TMP_WorldText::OnDisableOfWorldText()
{
    if (!m_IsAwake)
        return;
    TMP_UpdateManager::UnregisterForRebuild(this);
    if (RazezAraruz::MeshFilter* filter = MeshFilterOf(this))
        filter->set_sharedMesh(nullptr);
    SetSubMeshesEnabled(false);
}

void TMP_WorldText::OnDestroyOfWorldText()
{
    // Done without the m_IsAwake test the other life cycle methods have, so a text that never
    // finished waking is also taken out of the update manager.
    TMP_UpdateManager::UnregisterForRebuild(this);
    OnDestroyOfText();
}

// Queues the text once: the flag is set at registration and cleared by RebuildForStage after the
// pass, and calls in between return at once. Registering does not mark a change by itself; the
// pass regenerates only if m_PropertiesChanged or m_RectChanged is set, so callers must see to one
// of them.
void TMP_WorldText::MarkVerticesDirtyOfText()
{
    if (m_VerticesDirtyQueued || !Alive(this) || !IsOperational())
        return;
    TMP_UpdateManager::RegisterForGraphicRebuild(this);
    m_VerticesDirtyQueued = true;
}

void TMP_WorldText::MarkLayoutDirtyOfText()
{
    // Set ahead of the early return, so the preferred sizes count as outdated even for an inactive
    // text or one whose layout mark is already queued.
    m_PreferredWidthDirty = true;
    m_PreferredHeightDirty = true;
    if (m_LayoutDirtyQueued || !Alive(this) || !IsOperational())
        return;
    // Nothing is registered here. The mark takes effect in the next pre-render pass, which
    // m_RectChanged lets through its change test.
    m_RectChanged = true;
    m_LayoutDirtyQueued = true;
}

void TMP_WorldText::MarkMaterialDirtyOfText()
{
    UpdateRendererMaterial();
}

void TMP_WorldText::UpdateRendererMaterial()
{
    if (!Alive(m_SharedMaterial))
        return;
    if (!Alive(m_Renderer))
        m_Renderer = get_renderer();
    if (!Alive(m_Renderer))
        return;
    Material* current = m_Renderer->get_sharedMaterial();
    // Compared by instance id so that the renderer is written only when its material really
    // differs.
    if (!Alive(current) || current->GetInstanceID() != m_SharedMaterial->GetInstanceID())
        m_Renderer->set_sharedMaterial(m_SharedMaterial);
}

void TMP_WorldText::RebuildForStage(RazezAraruz::UI::CanvasUpdateStage stage)
{
    if (!Alive(this))
        return;
    if (stage == RazezAraruz::UI::CanvasUpdateStage::BeforeRender)
    {
        // The queued flag is cleared only after the pass, so a vertex mark made while the text is
        // being generated does not queue it again.
        RunPreRenderPass();
        m_VerticesDirtyQueued = false;
    }
    else if (stage == RazezAraruz::UI::CanvasUpdateStage::BeforeLayout)
    {
        RazezAraruz::RectTransform* rect = get_rectTransform();
        // The container takes the size the text asks for without bounds, not one derived from its
        // current rect. m_AutoSizeContainer is read at this point, so switching it off before the
        // queued rebuild leaves the rect alone.
        if (m_AutoSizeContainer && Alive(rect))
            rect->set_sizeDelta(GetPreferredSize(INFINITY, INFINITY));
    }
}

// Regenerates the text if it is awake, operational and marked as changed; m_IgnoreActiveState
// lifts only the operational test. The rebuild queue, the forced rebuilds and LateUpdate all come
// through here.
void TMP_WorldText::RunPreRenderPass()
{
    if (!m_IsAwake || (!IsOperational() && !m_IgnoreActiveState))
        return;
    m_GenerationPassCount = 0;
    if (!m_PropertiesChanged && !m_RectChanged)
        return;
    // The mask material is settled before the geometry is generated. A pass that returned at the
    // change test above leaves the request pending for a later one.
    if (m_MaskUpdateRequired)
    {
        EnsureMaskMaterial();
        m_MaskUpdateRequired = false;
    }
    RegenerateChanged();
}

// Rebuilds at once, without waiting for the update manager. If the text is not awake or not
// operational the pass returns early, and the change mark stays for a later pass.
void TMP_WorldText::ForceRebuildOfText()
{
    m_PropertiesChanged = true;
    RunPreRenderPass();
}

void TMP_WorldText::ForceRebuildIgnoringActiveState()
{
    m_IgnoreActiveState = true;
    m_PropertiesChanged = true;
    RunPreRenderPass();
}

void TMP_WorldText::LateUpdate()
{
    // The transform's changed flag stays set for the engine's other readers.
    const float y = LossyScaleToRewrite();
    // NaN is the answer for "no rewrite needed". It has to be tested with isnan, since NaN
    // compares unequal even to itself.
    if (!std::isnan(y))
    {
        RewriteDistanceFieldScale(y);
        m_LastLossyScaleY = y;
    }
    if (m_RebuildEveryFrame)
    {
        m_PropertiesChanged = true;
        RunPreRenderPass();
    }
}

// Brings the texts' distance-field scale in line with a new world scale without parsing or laying
// out again: the scales are rewritten in the second texture coordinate arrays, and only that
// stream is uploaded.
void TMP_WorldText::RewriteDistanceFieldScale(float lossyScaleY)
{
    if (m_TextInfo == nullptr || m_TextInfo->meshInfo == nullptr)
        return;
    const auto buffers = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->meshInfo));
    WriteDistanceFieldScales(lossyScaleY, buffers);
    TMP_MeshInfo* meshes = m_TextInfo->MeshBuffers();
    for (std::int32_t k = 0; k < buffers; ++k)
    {
        TMP_SubMesh* sub = k == 0 ? nullptr : SubMeshInSlot(k);
        // Buffer 0 belongs to the component's own mesh and buffer k to the sub-mesh in slot k. A
        // missing sub-mesh gives a null mesh, which the test below skips.
        RazezAraruz::Mesh* mesh = k == 0 ? m_Mesh : (sub != nullptr ? sub->get_mesh() : nullptr);
        if (Alive(mesh) && meshes[k].texCoords1 != nullptr)
            mesh->set_uv2(meshes[k].texCoords1);
    }
}

void TMP_WorldText::ClearMeshesOfText(bool upload)
{
    if (m_TextInfo == nullptr || m_TextInfo->meshInfo == nullptr ||
        scripting::ArrayLength(m_TextInfo->meshInfo) == 0)
        return;
    TMP_MeshInfo& first = m_TextInfo->MeshBuffers()[0];
    // Buffer 0 must refer to a live mesh before the buffers are cleared, so GetMesh supplies one,
    // making it if necessary.
    if (!Alive(first.mesh))
        first.mesh = GetMesh();
    m_TextInfo->ClearMeshBuffers(upload);
}

void TMP_WorldText::UploadGeometryOfText(RazezAraruz::Mesh* mesh, std::int32_t /*bufferIndex*/)
{
    if (Alive(mesh))
        mesh->RecalculateBounds();
}

// Sends the streams picked by the flag bits to the meshes, one buffer per mesh, without generating
// anything.
void TMP_WorldText::UploadVertexStreams(std::int32_t flags)
{
    if (m_TextInfo == nullptr || m_TextInfo->meshInfo == nullptr)
        return;
    // The buffer array can be longer than the number of materials in use, and must not be overrun
    // if it is shorter. With 2 materials and 4 buffers only buffers 0 and 1 are sent; with 5
    // materials and 4 buffers the loop stops after buffer 3.
    const std::int32_t buffers = std::min(
        m_TextInfo->materialCount, static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->meshInfo)));
    TMP_MeshInfo* meshes = m_TextInfo->MeshBuffers();
    for (std::int32_t k = 0; k < buffers; ++k)
    {
        TMP_SubMesh* sub = k == 0 ? nullptr : SubMeshInSlot(k);
        RazezAraruz::Mesh* mesh = k == 0 ? m_Mesh : (sub != nullptr ? sub->get_mesh() : nullptr);
        if (!Alive(mesh))
            continue;
        if ((flags & kStreamVertices) != 0)
            mesh->set_vertices(meshes[k].vertices);
        if ((flags & kStreamTexCoords0) != 0)
            mesh->set_uv(meshes[k].texCoords0);
        if ((flags & kStreamTexCoords1) != 0)
            mesh->set_uv2(meshes[k].texCoords1);
        if ((flags & kStreamColors) != 0)
            mesh->set_colors32(meshes[k].vertexColors);
        mesh->RecalculateBounds();
    }
}

void TMP_WorldText::UploadAllVertexDataOfText()
{
    if (m_TextInfo != nullptr && m_TextInfo->meshInfo != nullptr)
    {
        const std::int32_t buffers =
            std::min(m_TextInfo->materialCount,
                     static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->meshInfo)));
        // Runs before the upload because the meshes are handed the whole position arrays,
        // including the part the current text does not use.
        for (std::int32_t k = 1; k < buffers; ++k)
            m_TextInfo->MeshBuffers()[k].ZeroUnusedPositions();
    }
    UploadVertexStreams(kAllStreams);
}

// Switching on queues a layout rebuild, where RebuildForStage sizes the rect. Switching off only
// stores the flag, so the rect keeps its last size.
void TMP_WorldText::set_fitContainerToTextOfText(bool value)
{
    if (m_AutoSizeContainer == value)
        return;
    m_AutoSizeContainer = value;
    if (!value)
        return;
    TMP_UpdateManager::RegisterForLayoutRebuild(this);
    MarkLayoutDirty();
}

// ---- Reactions and the rect ----

void TMP_WorldText::OnRectTransformDimensionsChangeOfText()
{
    // The margins come first so that the rebuild marked below works with the new rect.
    // MarkLayoutDirty is needed besides the vertex mark, as it is what sets m_RectChanged.
    UpdateMarginSize();
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_WorldText::OnTransformParentChangedOfText()
{
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_WorldText::OnDidApplyAnimationPropertiesOfText()
{
    // The callback does not say which property was animated, so the mask and the text properties
    // are both taken as changed.
    m_MaskUpdateRequired = true;
    m_PropertiesChanged = true;
    MarkVerticesDirty();
}

void TMP_WorldText::UpdateMarginSizeOfText()
{
    UpdateMarginSizeFromRect(m_LocalCorners);
}

scripting::Array* TMP_WorldText::GetLocalRectCornersOfText()
{
    return LocalRectCorners(m_LocalCorners);
}

void TMP_WorldText::SetSubMeshesEnabledOfText(bool enabled)
{
    for (std::int32_t k = 1; TMP_SubMesh* sub = SubMeshInSlot(k); ++k)
        if (sub->get_enabled() != enabled)
            sub->set_enabled(enabled);
}

// ---- Layout input ----

namespace
{
bool ActiveInHierarchy(TMP_WorldText* text)
{
    RazezAraruz::GameObject* object = text->get_gameObject();
    return object != nullptr && object->get_activeInHierarchy();
}

// Reads the transform's flag without clearing it. While it stays set, both layout passes measure
// again even when m_LayoutInputDirty is false.
bool TransformChanged(TMP_WorldText* text)
{
    RazezAraruz::Transform* transform = text->get_transform();
    return Alive(transform) && transform->get_hasChanged();
}

// The unbounded margin the layout passes measure in.
constexpr float kUnboundedMargin = 32767.0f;
} // namespace

// Measures the text with unbounded margins and then restores the real ones. It must run before
// ComputeVerticalLayoutInput, which relies on the saved auto-size setting and is the one that
// clears m_LayoutInputDirty.
void TMP_WorldText::ComputeHorizontalLayoutInput()
{
    if (!ActiveInHierarchy(this))
        return;
    // Saved ahead of the early return, so the vertical pass finds a current value even when this
    // pass has nothing to measure.
    m_SavedAutoSizing = m_AutoSize;
    if (!m_LayoutInputDirty && !TransformChanged(this))
        return;
    m_FlexibleWidth = 0.0f;
    m_MinWidth = 0.0f;
    // With auto-sizing on, the measurement starts from the largest permitted font size.
    if (m_AutoSize)
        m_FontSize = m_MaxFontSize;
    m_MarginWidth = kUnboundedMargin;
    m_MarginHeight = kUnboundedMargin;
    if (m_ParseRequired || m_IsTruncated)
        ConvertInput();
    BuildTextGeometry();
    m_RenderMode = kRenderModeDraw;
    UpdateMarginSize();
    // The geometry just built used the unbounded margins, so the next pre-render pass must
    // generate it again with the margins of the rect.
    m_RectChanged = true;
}

// Measures the height with the width margin left as it is, normally the rect's width restored by
// the horizontal pass, so that lines break where they will when drawn. Only the height is
// unbounded.
void TMP_WorldText::ComputeVerticalLayoutInput()
{
    if (!ActiveInHierarchy(this))
        return;
    if (!m_LayoutInputDirty && !TransformChanged(this))
    {
        m_LayoutInputDirty = false;
        return;
    }
    m_FlexibleHeight = 0.0f;
    m_MinHeight = 0.0f;
    if (m_AutoSize)
    {
        // Auto-sizing is off for this one build and put back from m_SavedAutoSizing afterwards. If
        // it was already off, the restored value is the one the horizontal pass saved.
        m_AutoSize = false;
        m_SavedAutoSizing = true;
    }
    m_MarginHeight = kUnboundedMargin;
    BuildTextGeometry();
    m_RenderMode = kRenderModeDraw;
    m_AutoSize = m_SavedAutoSizing;
    UpdateMarginSize();
    m_RectChanged = true;
    m_LayoutInputDirty = false;
}

// ---- Sorting, masks and meshes ----

std::int32_t TMP_WorldText::get_sortingLayerID()
{
    // The sorting values live on the renderer alone. Without one the getters answer 0 and the
    // setters drop the value.
    RazezAraruz::Renderer* renderer = get_renderer();
    return renderer != nullptr ? renderer->get_sortingLayerID() : 0;
}

void TMP_WorldText::set_sortingLayerID(std::int32_t value)
{
    if (RazezAraruz::Renderer* renderer = get_renderer())
        renderer->set_sortingLayerID(value);
}

std::int32_t TMP_WorldText::get_sortingOrder()
{
    RazezAraruz::Renderer* renderer = get_renderer();
    return renderer != nullptr ? renderer->get_sortingOrder() : 0;
}

void TMP_WorldText::set_sortingOrder(std::int32_t value)
{
    if (RazezAraruz::Renderer* renderer = get_renderer())
        renderer->set_sortingOrder(value);
}

void TMP_WorldText::set_maskMode(std::int32_t value)
{
    m_MaskMode = value;
    ApplyMaskType(value);
}

// Mode 0 turns both mask keywords off, 1 turns on the hard one and 2 the soft one; the texture
// keyword is off in each case. Other modes leave the material as it is. The keywords are set on
// the shared material, so other texts drawing with it are affected too.
void TMP_WorldText::ApplyMaskType(std::int32_t mode)
{
    if (mode < 0 || mode > 2 || !Alive(m_SharedMaterial))
        return;
    auto keyword = [this](const char* name, bool on)
    {
        scripting::String* s = scripting::StringNew(name);
        if (on)
            m_SharedMaterial->EnableKeyword(s);
        else
            m_SharedMaterial->DisableKeyword(s);
    };
    keyword(kMaskSoftKeyword, mode == 2);
    keyword(kMaskHardKeyword, mode == 1);
    keyword(kMaskTextureKeyword, false);
}

void TMP_WorldText::ApplyMask(std::int32_t mode, Vector4 rectangle)
{
    ApplyMaskType(mode);
    SetMaskRect(rectangle);
}

void TMP_WorldText::ApplyMask(std::int32_t mode, Vector4 rectangle, float softnessX, float softnessY)
{
    ApplyMaskType(mode);
    SetMaskRect(rectangle, softnessX, softnessY);
}

void TMP_WorldText::SetMaskRect(Vector4 rectangle)
{
    if (Alive(m_SharedMaterial))
        m_SharedMaterial->SetVector(scripting::StringNew(kClipRectPropertyName), rectangle);
}

void TMP_WorldText::SetMaskRect(Vector4 rectangle, float softnessX, float softnessY)
{
    if (!Alive(m_SharedMaterial))
        return;
    // The overload checks the material for itself; the check above is for the two softness writes
    // that follow.
    SetMaskRect(rectangle);
    m_SharedMaterial->SetFloat(scripting::StringNew(kMaskSoftnessXPropertyName), softnessX);
    m_SharedMaterial->SetFloat(scripting::StringNew(kMaskSoftnessYPropertyName), softnessY);
}

// Detaching only clears the filters' references. The meshes stay with the text and its sub-meshes,
// so a later call with true shows them again.
void TMP_WorldText::AttachMeshesToFilters(bool attach)
{
    if (RazezAraruz::MeshFilter* filter = MeshFilterOf(this))
        filter->set_sharedMesh(attach ? m_Mesh : nullptr);
    for (std::int32_t k = 1; TMP_SubMesh* sub = SubMeshInSlot(k); ++k)
    {
        RazezAraruz::MeshFilter* filter = sub->get_meshFilter();
        if (Alive(filter))
            filter->set_sharedMesh(attach ? sub->get_mesh() : nullptr);
    }
}

void TMP_WorldText::DestroySubMeshesOfText()
{
    // The slots are not cleared here. Their pointers remain but no longer count as alive, so
    // SubMeshInSlot gives null for them and a second call ends at slot 1.
    for (std::int32_t k = 1; TMP_SubMesh* sub = SubMeshInSlot(k); ++k)
    {
        RazezAraruz::Debug::Log(
            scripting::StringNew((std::string(kDestroyingSubMeshMessage) + std::to_string(k)).c_str()));
        RazezAraruz::GameObject* object = sub->get_gameObject();
        // The whole object goes, not just the sub-mesh component on it; the component alone is
        // destroyed only when it has no object.
        if (object != nullptr)
            RazezAraruz::Object::DestroyImmediate(object);
        else
            RazezAraruz::Object::DestroyImmediate(sub);
    }
}
} // namespace TextMesh
