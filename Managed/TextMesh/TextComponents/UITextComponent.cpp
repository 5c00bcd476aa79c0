// The UI text's life cycle and its part in the canvas update cycle: waking, enabling and disabling,
// the dirty marks, the rebuild callback and the pre-render pass, the distance-field scale rewrite,
// the layout-input passes, the uploads and the mesh queries.

#include <algorithm>
#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/GraphicRegistry.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/ManagedString.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Vector3;
using RazezAraruz::UI::CanvasUpdateRegistry;
using RazezAraruz::UI::CanvasUpdateStage;

// Pointers to engine objects go through this test and not a plain null check, because an engine
// object can be destroyed while a pointer to it is still held.
bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

// The smaller of the two counts wins, so a walk over the buffers stays inside the array: with a
// materialCount of 3 and an array of 2 the result is 2. Missing text info or a missing array gives
// 0, and the callers' loops then do nothing.
std::int32_t BufferCountOf(TMP_TextInfo* info)
{
    if (info == nullptr || info->meshInfo == nullptr)
        return 0;
    return std::min(info->materialCount, static_cast<std::int32_t>(scripting::ArrayLength(info->meshInfo)));
}

bool ActiveInHierarchy(TMP_UIText* text)
{
    RazezAraruz::GameObject* object = text->get_gameObject();
    return object != nullptr && object->get_activeInHierarchy();
}

// Reading the flag does not clear it. Both layout-input passes and LateUpdate can therefore react
// to the same move; LateUpdate is the one that resets it.
bool TransformChanged(TMP_UIText* text)
{
    RazezAraruz::Transform* transform = text->get_transform();
    return Alive(transform) && transform->get_hasChanged();
}
} // namespace

// Slot 0 stands for the component's own mesh and gives null here, as do a slot past the end and a
// slot whose sub-mesh is dead. Callers that loop from 1 until null rely on this: with an array of
// 3, slots 1 and 2 are visited and slot 3 ends the walk.
TMP_SubMeshUI* TMP_UIText::SubMeshInSlot(std::int32_t k)
{
    // The test for k < 1 has to come before the cast, since a negative k would turn into a huge
    // unsigned number.
    if (m_SubMeshes == nullptr || k < 1 || static_cast<std::size_t>(k) >= scripting::ArrayLength(m_SubMeshes))
        return nullptr;
    TMP_SubMeshUI* sub = scripting::ArrayData<TMP_SubMeshUI*>(m_SubMeshes)[k];
    return Alive(sub) ? sub : nullptr;
}

// ---- Life cycle ----

void TMP_UIText::Awake()
{
    m_Canvas = get_canvas();
    m_Orthographic = true;
    RazezAraruz::GameObject* object = get_gameObject();
    if (object == nullptr)
        return;
    // An existing component is preferred, and one is added only when the object has none, so the
    // code after this can count on both the rect transform and the renderer.
    m_RectTransform = get_rectTransform();
    if (!Alive(m_RectTransform))
        m_RectTransform = object->AddComponent<RazezAraruz::RectTransform>();
    m_CanvasRenderer = object->GetComponent<RazezAraruz::CanvasRenderer>();
    if (!Alive(m_CanvasRenderer))
        m_CanvasRenderer = object->AddComponent<RazezAraruz::CanvasRenderer>();
    // Without a usable font m_IsAwake stays false, and that one flag keeps OnEnableOfUIText and
    // RunPreRenderPass from doing anything later.
    if (!WakeWithFont(m_InitialBufferSize))
        return;
    // Sub-mesh children made earlier go into the slots from 1 on; the slots grow for more than the
    // initial array holds.
    AdoptSubMeshChildren<TMP_SubMeshUI>(m_SubMeshes);
    // These marks make the first pre-render pass generate and the first layout pass measure, even
    // if no property is set after waking.
    m_PropertiesChanged = true;
    m_ParseRequired = true;
    m_LayoutInputDirty = true;
    m_IsAwake = true;
}

// The walk begins at the text's own transform, so a canvas on the same object counts. Inactive
// objects and disabled canvases are passed over without ending the search: a text under a disabled
// canvas that itself sits under an enabled one gets the outer canvas.
RazezAraruz::Canvas* TMP_UIText::FindParentCanvas()
{
    for (RazezAraruz::Transform* t = get_transform(); Alive(t); t = t->get_parent())
    {
        RazezAraruz::GameObject* object = t->get_gameObject();
        if (object == nullptr || !object->get_activeInHierarchy())
            continue;
        auto* canvas = object->GetComponent<RazezAraruz::Canvas>();
        if (Alive(canvas) && canvas->get_isActiveAndEnabled())
            return canvas;
    }
    return nullptr;
}

void TMP_UIText::OnEnableOfUIText()
{
    if (!m_IsAwake)
        return;
    // The canvas is looked up again on each enabling, and before Register, which files the text
    // under it.
    m_Canvas = FindParentCanvas();
    SetSubMeshesEnabled(true);
    RazezAraruz::UI::GraphicRegistry::Register(m_Canvas, this);
    UpdateMarginSize();
    m_ShouldRecalculateStencil = true;
    // Disabling takes the text out of the rebuild registry but leaves these two flags alone. If
    // one were still set here, the mark methods would take the text for queued and return early,
    // and it would not be registered again.
    m_VerticesDirtyQueued = false;
    m_LayoutDirtyQueued = false;
    m_ParseRequired = true;
    MarkAllDirty();
    RecomputeClipping();
}

void TMP_UIText::OnDisableOfUIText()
{
    // A stencil material is counted by the material manager: it goes back even from a text that
    // never woke, so that no count stays held.
    OnDisableOfText();
    if (!m_IsAwake)
        return;
    RazezAraruz::UI::GraphicRegistry::Unregister(m_Canvas, this);
    // A rebuild that was still waiting is dropped, so a disabled text is not called back for it.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (Alive(m_CanvasRenderer))
        m_CanvasRenderer->Clear();
    SetSubMeshesEnabled(false);
    // The layout around the text has to be worked out again now that the text no longer takes
    // part.
    RazezAraruz::UI::LayoutRootRebuilder::MarkForRebuild(m_RectTransform);
    RecomputeClipping();
}

// ---- Dirty marks ----

void TMP_UIText::MarkVerticesDirtyOfText()
{
    // The flag stays set until RebuildForStage has run the pre-render pass, so ten property
    // changes before one rebuild register the text once and call the listeners once. Marks made
    // while the registry is rebuilding graphics are ignored.
    if (m_VerticesDirtyQueued || !Alive(this) || !IsOperational() ||
        CanvasUpdateRegistry::IsRebuildingGraphics())
        return;
    m_VerticesDirtyQueued = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    if (m_VerticesDirtyListeners != nullptr)
        m_VerticesDirtyListeners->Invoke();
}

void TMP_UIText::MarkLayoutDirtyOfText()
{
    // The cached preferred sizes are invalidated ahead of the guard, so a text that is inactive or
    // already queued still measures afresh the next time it is asked.
    m_PreferredWidthDirty = true;
    m_PreferredHeightDirty = true;
    if (m_LayoutDirtyQueued || !Alive(this) || !IsOperational())
        return;
    m_LayoutDirtyQueued = true;
    RazezAraruz::UI::LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
    // This lets the next pre-render pass through even when no property has changed, as the pass
    // regenerates on either flag.
    m_RectChanged = true;
    if (m_LayoutDirtyListeners != nullptr)
        m_LayoutDirtyListeners->Invoke();
}

void TMP_UIText::MarkMaterialDirtyOfText()
{
    // There is no queued flag here, unlike for vertices and layout: each call that passes the
    // guard registers again and notifies the listeners again. The flag m_MaterialDirty only tells
    // RebuildForStage to hand the material over.
    if (!Alive(this) || !IsOperational() || CanvasUpdateRegistry::IsRebuildingGraphics())
        return;
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    if (m_MaterialDirtyListeners != nullptr)
        m_MaterialDirtyListeners->Invoke();
}

void TMP_UIText::UpdateRendererMaterial()
{
    if (!Alive(m_SharedMaterial))
        return;
    RazezAraruz::CanvasRenderer* renderer = GetCanvasRenderer();
    if (!Alive(renderer))
        return;
    // The slot count is set first because the material goes into slot 0. The shared material is
    // only tested for being alive; what is drawn comes from get_renderMaterial.
    renderer->set_materialCount(1);
    renderer->SetMaterial(get_renderMaterial(), 0);
}

void TMP_UIText::RebuildForStage(CanvasUpdateStage stage)
{
    // An element can be destroyed while it waits in the registry, so this is checked before any
    // member is used.
    if (!Alive(this) || WasDestroyedOfElement())
        return;
    if (stage == CanvasUpdateStage::BeforeRender)
    {
        RunPreRenderPass();
        // Cleared after the pass, so a vertices mark made from inside the pass finds the flag
        // still set and does not queue the text a second time.
        m_VerticesDirtyQueued = false;
        if (m_MaterialDirty)
        {
            UpdateRendererMaterial();
            m_MaterialDirty = false;
        }
    }
    else if (stage == CanvasUpdateStage::BeforeLayout)
    {
        // Both limits are infinite, so the container takes the size the text wants and not one
        // bounded by its present rect.
        if (m_AutoSizeContainer && Alive(m_RectTransform))
            m_RectTransform->set_sizeDelta(GetPreferredSize(INFINITY, INFINITY));
    }
}

void TMP_UIText::RunPreRenderPass()
{
    // m_IgnoreActiveState lets an inactive text through, but nothing lets through a text that has
    // not woken.
    if (!m_IsAwake || (!IsOperational() && !m_IgnoreActiveState))
        return;
    // When no canvas is found the change flags stay set, so the regeneration is put off to a later
    // pass and not lost.
    if (!Alive(m_Canvas))
    {
        m_Canvas = get_canvas();
        if (!Alive(m_Canvas))
            return;
    }
    m_GenerationPassCount = 0;
    if (!m_PropertiesChanged && !m_RectChanged)
        return;
    RegenerateChanged();
}

void TMP_UIText::ForceRebuildOfText()
{
    // Without this flag the pass would return early for a text with no recorded change.
    m_PropertiesChanged = true;
    RunPreRenderPass();
}

void TMP_UIText::ForceRebuildIgnoringActiveState()
{
    // Set before the pass, which reads it in its first guard.
    m_IgnoreActiveState = true;
    m_PropertiesChanged = true;
    RunPreRenderPass();
}

TMP_TextInfo* TMP_UIText::ComputeTextInfo(scripting::String* text)
{
    StringToCodes(text);
    // The arrays are sized from the codes, so the string has to be converted first.
    SizeTextArrays(m_CharCodes);
    // The mode is switched only around the build and put back to drawing below; left as it is
    // here, later passes would also run as layout only. The result is the component's own text
    // info and not a copy, so it describes the text only until the next generation.
    m_RenderMode = kRenderModeLayoutOnly;
    UpdateMarginSize();
    if (!Alive(m_Canvas))
        m_Canvas = get_canvas();
    BuildTextGeometry();
    m_RenderMode = kRenderModeDraw;
    return m_TextInfo;
}

// ---- The distance-field scale rewrite ----

void TMP_UIText::LateUpdate()
{
    if (TransformChanged(this))
    {
        const float y = LossyScaleToRewrite();
        // NaN is the signal that no rewrite is needed. It needs isnan, because NaN compares
        // unequal even to itself.
        if (!std::isnan(y))
        {
            RewriteDistanceFieldScale(y);
            m_LastLossyScaleY = y;
        }
        // Cleared even when nothing was rewritten, or this branch would run again on every frame.
        get_transform()->set_hasChanged(false);
    }
    if (m_RebuildEveryFrame)
    {
        m_PropertiesChanged = true;
        RunPreRenderPass();
    }
}

void TMP_UIText::RewriteDistanceFieldScale(float lossyScaleY)
{
    if (!Alive(m_Canvas))
        m_Canvas = FindParentCanvas();
    if (!Alive(m_Canvas) || m_TextInfo == nullptr || m_TextInfo->characterInfo == nullptr)
        return;
    // A zero scale is replaced by 1. In overlay mode the canvas's own factor is divided out: a
    // lossy scale of 3 on a canvas scaled by 2 gives 1.5. In camera mode without a camera the
    // factor is 1, and in the remaining cases the lossy scale is used as it is.
    float factor = lossyScaleY == 0.0f ? 1.0f : lossyScaleY;
    const RazezAraruz::RenderMode mode = m_Canvas->get_renderMode();
    if (mode == RazezAraruz::RenderMode::ScreenSpaceOverlay)
    {
        const float canvasScale = m_Canvas->get_scaleFactor();
        if (canvasScale != 0.0f)
            factor /= canvasScale;
    }
    else if (mode == RazezAraruz::RenderMode::ScreenSpaceCamera && !Alive(m_Canvas->get_worldCamera()))
        factor = 1.0f;
    const std::int32_t buffers = BufferCountOf(m_TextInfo);
    WriteDistanceFieldScales(factor, buffers);
    TMP_MeshInfo* meshes = m_TextInfo->MeshBuffers();
    for (std::int32_t k = 0; k < buffers; ++k)
    {
        TMP_SubMeshUI* sub = k == 0 ? nullptr : SubMeshInSlot(k);
        RazezAraruz::Mesh* mesh = k == 0 ? m_Mesh : (sub != nullptr ? sub->get_mesh() : nullptr);
        if (!Alive(mesh))
            continue;
        // Only the second UV set is sent, since the scales are all that changed. The mesh must
        // then be handed to the renderer again for the change to be drawn.
        mesh->set_uv2(meshes[k].texCoords1);
        // For k above 0, sub cannot be null here: a missing sub-mesh leaves mesh null, and the
        // loop has already moved on.
        RazezAraruz::CanvasRenderer* renderer = k == 0 ? GetCanvasRenderer() : sub->get_canvasRenderer();
        if (Alive(renderer))
            renderer->SetMesh(mesh);
    }
}

// ---- Layout input ----

void TMP_UIText::ComputeHorizontalLayoutInput()
{
    // The dirty flag is read but not cleared, because the vertical pass, which the layout system
    // runs afterwards, still needs it.
    if (!ActiveInHierarchy(this) || (!m_LayoutInputDirty && !TransformChanged(this)))
        return;
    m_PreferredWidth = ComputePreferredWidth();
    UpdateMarginSize();
    m_RectChanged = true;
}

void TMP_UIText::ComputeVerticalLayoutInput()
{
    if (!ActiveInHierarchy(this))
        return;
    if (m_LayoutInputDirty || TransformChanged(this))
    {
        m_PreferredHeight = ComputePreferredHeight();
        UpdateMarginSize();
        m_RectChanged = true;
    }
    // Cleared only here, once both axes have had their turn.
    m_LayoutInputDirty = false;
}

// ---- Reactions ----

void TMP_UIText::OnRectTransformDimensionsChangeOfText()
{
    if (!ActiveInHierarchy(this))
        return;
    UpdateMarginSize();
    SyncSubMeshPivots();
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_UIText::OnTransformParentChangedOfText()
{
    OnTransformParentChangedOfMaskable();
    m_Canvas = get_canvas();
    UpdateMarginSize();
    // The new parent may bring another canvas or scale. This only sets the flag and does not
    // itself queue a rebuild.
    m_PropertiesChanged = true;
}

void TMP_UIText::OnCanvasHierarchyChangedOfText()
{
    OnCanvasHierarchyChangedOfMaskable();
    m_Canvas = get_canvas();
}

void TMP_UIText::OnDidApplyAnimationPropertiesOfText()
{
    // Animation writes values straight into the fields, past the setters that would have marked
    // them, so everything is marked here.
    m_PropertiesChanged = true;
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_UIText::UpdateMarginSizeOfText()
{
    UpdateMarginSizeFromRect(m_LocalCorners);
}

scripting::Array* TMP_UIText::GetLocalRectCornersOfText()
{
    return LocalRectCorners(m_LocalCorners);
}

// ---- Meshes ----

RazezAraruz::CanvasRenderer* TMP_UIText::GetCanvasRenderer()
{
    // The renderer is fetched again if the cached one has died. A dead one is returned as null,
    // which is why some callers can use a plain pointer test.
    if (!Alive(m_CanvasRenderer))
        m_CanvasRenderer = get_canvasRenderer();
    return Alive(m_CanvasRenderer) ? m_CanvasRenderer : nullptr;
}

RazezAraruz::Bounds TMP_UIText::GetCombinedBoundsOfText()
{
    return CombineSubMeshBounds<TMP_SubMeshUI>(m_SubMeshes);
}

void TMP_UIText::SetSubMeshesEnabledOfText(bool enabled)
{
    // The walk stops at the first empty slot, so slots must be filled without gaps for each
    // sub-mesh to be reached. The comparison avoids switching a component to the state it already
    // has.
    for (std::int32_t k = 1; TMP_SubMeshUI* sub = SubMeshInSlot(k); ++k)
        if (sub->get_enabled() != enabled)
            sub->set_enabled(enabled);
}

void TMP_UIText::SyncSubMeshPivots()
{
    if (m_TextInfo == nullptr)
        return;
    for (std::int32_t k = 1; TMP_SubMeshUI* sub = SubMeshInSlot(k); ++k)
        sub->SyncPivot();
}

void TMP_UIText::ClearMeshesOfText()
{
    if (RazezAraruz::CanvasRenderer* renderer = GetCanvasRenderer())
        renderer->SetMesh(nullptr);
    for (std::int32_t k = 1; TMP_SubMeshUI* sub = SubMeshInSlot(k); ++k)
        if (Alive(sub->m_CanvasRenderer))
            sub->m_CanvasRenderer->SetMesh(nullptr);
}

void TMP_UIText::UploadVertexStreams(std::int32_t flags)
{
    const std::int32_t buffers = BufferCountOf(m_TextInfo);
    TMP_MeshInfo* meshes = buffers > 0 ? m_TextInfo->MeshBuffers() : nullptr;
    for (std::int32_t k = 0; k < buffers; ++k)
    {
        TMP_SubMeshUI* sub = k == 0 ? nullptr : SubMeshInSlot(k);
        RazezAraruz::Mesh* mesh = k == 0 ? m_Mesh : (sub != nullptr ? sub->get_mesh() : nullptr);
        if (!Alive(mesh))
            continue;
        // The streams are chosen by bit, so a caller that changed only colours can leave the other
        // arrays alone. Bounds are recomputed and the mesh is handed over whatever the flags are.
        if ((flags & kStreamVertices) != 0)
            mesh->set_vertices(meshes[k].vertices);
        if ((flags & kStreamTexCoords0) != 0)
            mesh->set_uv(meshes[k].texCoords0);
        if ((flags & kStreamTexCoords1) != 0)
            mesh->set_uv2(meshes[k].texCoords1);
        if ((flags & kStreamColors) != 0)
            mesh->set_colors32(meshes[k].vertexColors);
        mesh->RecalculateBounds();
        RazezAraruz::CanvasRenderer* renderer = k == 0 ? GetCanvasRenderer() : sub->get_canvasRenderer();
        if (Alive(renderer))
            renderer->SetMesh(mesh);
    }
}

void TMP_UIText::UploadGeometryOfText(RazezAraruz::Mesh* mesh, std::int32_t bufferIndex)
{
    // The caller has already filled the mesh; this only refreshes its bounds and gives it to the
    // renderer of that buffer. An index without a living sub-mesh ends up with no renderer and
    // uploads nothing.
    if (!Alive(mesh))
        return;
    mesh->RecalculateBounds();
    RazezAraruz::CanvasRenderer* renderer = nullptr;
    if (bufferIndex == 0)
        renderer = GetCanvasRenderer();
    else if (TMP_SubMeshUI* sub = SubMeshInSlot(bufferIndex))
        renderer = sub->get_canvasRenderer();
    if (Alive(renderer))
        renderer->SetMesh(mesh);
}

void TMP_UIText::UploadAllVertexDataOfText()
{
    const std::int32_t buffers = BufferCountOf(m_TextInfo);
    // This has to come before the upload, which sends the position arrays as they stand. Buffer 0
    // is not touched here.
    for (std::int32_t k = 1; k < buffers; ++k)
        m_TextInfo->MeshBuffers()[k].ZeroUnusedPositions();
    UploadVertexStreams(kAllStreams);
}

void TMP_UIText::ResizeFirstMeshBuffer(std::int32_t characterCount)
{
    // What counts is that the array has a first entry, not materialCount: with a count of 0 and an
    // allocated array the resize still goes ahead.
    if (BufferCountOf(m_TextInfo) < 1 && (m_TextInfo == nullptr || m_TextInfo->meshInfo == nullptr ||
                                          scripting::ArrayLength(m_TextInfo->meshInfo) == 0))
        return;
    m_TextInfo->MeshBuffers()[0].Resize(std::max(characterCount, 0));
    if (RazezAraruz::CanvasRenderer* renderer = GetCanvasRenderer())
        renderer->SetMesh(m_TextInfo->MeshBuffers()[0].mesh);
}

// ---- Properties and cross-fades ----

void TMP_UIText::set_fitContainerToTextOfText(bool value)
{
    if (m_AutoSizeContainer == value)
        return;
    m_AutoSizeContainer = value;
    if (!value)
        return;
    // The container is resized in the before-layout stage of RebuildForStage, so switching this on
    // has to register for a layout rebuild. Switching it off leaves the rect at its last size.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
    MarkLayoutDirty();
}

void TMP_UIText::set_maskInset(Vector4 value)
{
    m_MaskInset = value;
    UpdateClipRect();
    m_PropertiesChanged = true;
}

void TMP_UIText::TweenColorOfText(Color target, float duration, bool ignoreTimeScale, bool useAlpha)
{
    // Only the sub-meshes are faded here, and with fewer than two materials there are none. An
    // empty slot is skipped and does not end the loop, unlike in the walks that stop at null.
    if (m_TextInfo == nullptr || m_TextInfo->materialCount < 2)
        return;
    for (std::int32_t k = 1; k < m_TextInfo->materialCount; ++k)
        if (TMP_SubMeshUI* sub = SubMeshInSlot(k))
            sub->CrossFadeColor4(target, duration, ignoreTimeScale, useAlpha);
}

void TMP_UIText::TweenAlphaOfText(float alpha, float duration, bool ignoreTimeScale)
{
    if (m_TextInfo == nullptr || m_TextInfo->materialCount < 2)
        return;
    for (std::int32_t k = 1; k < m_TextInfo->materialCount; ++k)
        if (TMP_SubMeshUI* sub = SubMeshInSlot(k))
            sub->CrossFadeAlpha(alpha, duration, ignoreTimeScale);
}
} // namespace TextMesh
