// RazezAraruz.Canvas, RazezAraruz.CanvasGroup, RazezAraruz.CanvasRenderer and
// RazezAraruz.UISystemProfilerApi: one internal call per member (see UIModule.h), and the canvas's
// willRenderCanvases event.

#include "Managed/RazezAraruz.UIModule/UIModule.h"

#include "ScriptingRuntime/VirtualTables.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Definitions/CanvasCalls.h"
#include "Runtime/Definitions/CanvasGroupCalls.h"
#include "Runtime/Definitions/CanvasRendererCalls.h"
#include "Runtime/Definitions/RectTransformUtilityCalls.h"
#include "Runtime/Definitions/UISystemProfilerCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_CanvasGetRenderMode, icall::Canvas::get_renderMode, RenderMode(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasSetRenderMode, icall::Canvas::set_renderMode, void(Canvas*, RenderMode));
SCRIPTING_INTERNAL_CALL(g_CanvasIsRoot, icall::Canvas::get_isRootCanvas, bool(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasGetScale, icall::Canvas::get_scaleFactor, float(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasSetScale, icall::Canvas::set_scaleFactor, void(Canvas*, float));
SCRIPTING_INTERNAL_CALL(g_CanvasGetPixelsPerUnit, icall::Canvas::get_referencePixelsPerUnit, float(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasSetPixelsPerUnit, icall::Canvas::set_referencePixelsPerUnit,
                        void(Canvas*, float));
SCRIPTING_INTERNAL_CALL(g_CanvasGetPixelPerfect, icall::Canvas::get_pixelPerfect, bool(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasGetRenderOrder, icall::Canvas::get_renderOrder, std::int32_t(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasGetOverrideSorting, icall::Canvas::get_overrideSorting, bool(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasSetOverrideSorting, icall::Canvas::set_overrideSorting, void(Canvas*, bool));
SCRIPTING_INTERNAL_CALL(g_CanvasGetSortingOrder, icall::Canvas::get_sortingOrder, std::int32_t(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasSetSortingOrder, icall::Canvas::set_sortingOrder,
                        void(Canvas*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_CanvasGetTargetDisplay, icall::Canvas::get_targetDisplay, std::int32_t(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasGetSortingLayer, icall::Canvas::get_sortingLayerID, std::int32_t(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasSetSortingLayer, icall::Canvas::set_sortingLayerID,
                        void(Canvas*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_CanvasGetChannels, icall::Canvas::get_additionalShaderChannels,
                        AdditionalCanvasShaderChannels(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasSetChannels, icall::Canvas::set_additionalShaderChannels,
                        void(Canvas*, AdditionalCanvasShaderChannels));
SCRIPTING_INTERNAL_CALL(g_CanvasGetRoot, icall::Canvas::get_rootCanvas, Canvas*(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasGetCamera, icall::Canvas::get_worldCamera, Camera*(Canvas*));
SCRIPTING_INTERNAL_CALL(g_CanvasDefaultMaterial, icall::Canvas::GetDefaultCanvasMaterial, Material*());
SCRIPTING_INTERNAL_CALL(g_CanvasETC1Material, icall::Canvas::GetETC1SupportedCanvasMaterial, Material*());
SCRIPTING_INTERNAL_CALL(g_GetAlpha, icall::CanvasGroup::get_alpha, float(CanvasGroup*));
SCRIPTING_INTERNAL_CALL(g_SetAlpha, icall::CanvasGroup::set_alpha, void(CanvasGroup*, float));
SCRIPTING_INTERNAL_CALL(g_GetInteractable, icall::CanvasGroup::get_interactable, bool(CanvasGroup*));
SCRIPTING_INTERNAL_CALL(g_SetInteractable, icall::CanvasGroup::set_interactable, void(CanvasGroup*, bool));
SCRIPTING_INTERNAL_CALL(g_GetBlocksRaycasts, icall::CanvasGroup::get_blocksRaycasts, bool(CanvasGroup*));
SCRIPTING_INTERNAL_CALL(g_SetBlocksRaycasts, icall::CanvasGroup::set_blocksRaycasts,
                        void(CanvasGroup*, bool));
SCRIPTING_INTERNAL_CALL(g_GetIgnoreParentGroups, icall::CanvasGroup::get_ignoreParentGroups,
                        bool(CanvasGroup*));
SCRIPTING_INTERNAL_CALL(g_SetColor, icall::CanvasRenderer::SetColor_Injected, void(CanvasRenderer*, Color*));
SCRIPTING_INTERNAL_CALL(g_GetColor, icall::CanvasRenderer::GetColor_Injected, void(CanvasRenderer*, Color*));
SCRIPTING_INTERNAL_CALL(g_EnableRectClipping, icall::CanvasRenderer::EnableRectClipping_Injected,
                        void(CanvasRenderer*, Rect*));
SCRIPTING_INTERNAL_CALL(g_DisableRectClipping, icall::CanvasRenderer::DisableRectClipping,
                        void(CanvasRenderer*));
SCRIPTING_INTERNAL_CALL(g_SetHasPopInstruction, icall::CanvasRenderer::set_hasPopInstruction,
                        void(CanvasRenderer*, bool));
SCRIPTING_INTERNAL_CALL(g_GetMaterialCount, icall::CanvasRenderer::get_materialCount,
                        std::int32_t(CanvasRenderer*));
SCRIPTING_INTERNAL_CALL(g_SetMaterialCount, icall::CanvasRenderer::set_materialCount,
                        void(CanvasRenderer*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SetPopMaterialCount, icall::CanvasRenderer::set_popMaterialCount,
                        void(CanvasRenderer*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetAbsoluteDepth, icall::CanvasRenderer::get_absoluteDepth,
                        std::int32_t(CanvasRenderer*));
SCRIPTING_INTERNAL_CALL(g_GetHasMoved, icall::CanvasRenderer::get_hasMoved, bool(CanvasRenderer*));
SCRIPTING_INTERNAL_CALL(g_GetCull, icall::CanvasRenderer::get_cull, bool(CanvasRenderer*));
SCRIPTING_INTERNAL_CALL(g_SetCull, icall::CanvasRenderer::set_cull, void(CanvasRenderer*, bool));
SCRIPTING_INTERNAL_CALL(g_SetMaterial, icall::CanvasRenderer::SetMaterial,
                        void(CanvasRenderer*, Material*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SetPopMaterial, icall::CanvasRenderer::SetPopMaterial,
                        void(CanvasRenderer*, Material*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetMaterial, icall::CanvasRenderer::GetMaterial,
                        Material*(CanvasRenderer*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SetTexture, icall::CanvasRenderer::SetTexture, void(CanvasRenderer*, Texture*));
SCRIPTING_INTERNAL_CALL(g_SetAlphaTexture, icall::CanvasRenderer::SetAlphaTexture,
                        void(CanvasRenderer*, Texture*));
SCRIPTING_INTERNAL_CALL(g_SetMesh, icall::CanvasRenderer::SetMesh, void(CanvasRenderer*, Mesh*));
SCRIPTING_INTERNAL_CALL(g_Clear, icall::CanvasRenderer::Clear, void(CanvasRenderer*));
using O = scripting::Object*;
SCRIPTING_INTERNAL_CALL(g_SplitUIVertexStreams, icall::CanvasRenderer::SplitUIVertexStreamsInternal,
                        void(O, O, O, O, O, O, O, O, O));
SCRIPTING_INTERNAL_CALL(g_SplitIndicesStreams, icall::CanvasRenderer::SplitIndicesStreamsInternal,
                        void(O, O));
SCRIPTING_INTERNAL_CALL(g_CreateUIVertexStream, icall::CanvasRenderer::CreateUIVertexStreamInternal,
                        void(O, O, O, O, O, O, O, O, O, O));
SCRIPTING_INTERNAL_CALL(g_PixelAdjustPoint, icall::RectTransformUtility::PixelAdjustPoint_Injected,
                        void(Vector2*, Transform*, Canvas*, Vector2*));
SCRIPTING_INTERNAL_CALL(g_PixelAdjustRect, icall::RectTransformUtility::PixelAdjustRect_Injected,
                        void(RectTransform*, Canvas*, Rect*));
SCRIPTING_INTERNAL_CALL(g_PointInRectangle, icall::RectTransformUtility::PointInRectangle_Injected,
                        bool(Vector2*, RectTransform*, Camera*));
SCRIPTING_INTERNAL_CALL(g_BeginSample, icall::UISystemProfilerApi::BeginSample, void(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EndSample, icall::UISystemProfilerApi::EndSample, void(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_AddMarker, icall::UISystemProfilerApi::AddMarker,
                        void(scripting::String*, RazezAraruz::Object*));
} // namespace

namespace
{
struct CanvasStatics
{
    Canvas::WillRenderCanvases* willRenderCanvases;
};

CanvasStatics* CanvasStaticsOf()
{
    return scripting::StaticsOf<Canvas, CanvasStatics>();
}
} // namespace

void Canvas::WillRenderCanvases::Invoke()
{
    scripting::DelegateInvoke(this, nullptr, 0, nullptr);
}

RenderMode Canvas::get_renderMode()
{
    return g_CanvasGetRenderMode(this);
}
void Canvas::set_renderMode(RenderMode value)
{
    g_CanvasSetRenderMode(this, value);
}
bool Canvas::get_isRootCanvas()
{
    return g_CanvasIsRoot(this);
}
float Canvas::get_scaleFactor()
{
    return g_CanvasGetScale(this);
}
void Canvas::set_scaleFactor(float value)
{
    g_CanvasSetScale(this, value);
}
float Canvas::get_referencePixelsPerUnit()
{
    return g_CanvasGetPixelsPerUnit(this);
}
void Canvas::set_referencePixelsPerUnit(float value)
{
    g_CanvasSetPixelsPerUnit(this, value);
}
bool Canvas::get_pixelPerfect()
{
    return g_CanvasGetPixelPerfect(this);
}
std::int32_t Canvas::get_renderOrder()
{
    return g_CanvasGetRenderOrder(this);
}
bool Canvas::get_overrideSorting()
{
    return g_CanvasGetOverrideSorting(this);
}
void Canvas::set_overrideSorting(bool value)
{
    g_CanvasSetOverrideSorting(this, value);
}
std::int32_t Canvas::get_sortingOrder()
{
    return g_CanvasGetSortingOrder(this);
}
void Canvas::set_sortingOrder(std::int32_t value)
{
    g_CanvasSetSortingOrder(this, value);
}
std::int32_t Canvas::get_targetDisplay()
{
    return g_CanvasGetTargetDisplay(this);
}
std::int32_t Canvas::get_sortingLayerID()
{
    return g_CanvasGetSortingLayer(this);
}
void Canvas::set_sortingLayerID(std::int32_t value)
{
    g_CanvasSetSortingLayer(this, value);
}
AdditionalCanvasShaderChannels Canvas::get_additionalShaderChannels()
{
    return g_CanvasGetChannels(this);
}
void Canvas::set_additionalShaderChannels(AdditionalCanvasShaderChannels value)
{
    g_CanvasSetChannels(this, value);
}
Canvas* Canvas::get_rootCanvas()
{
    return g_CanvasGetRoot(this);
}
Camera* Canvas::get_worldCamera()
{
    return g_CanvasGetCamera(this);
}
Material* Canvas::GetDefaultCanvasMaterial()
{
    return g_CanvasDefaultMaterial();
}
Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return g_CanvasETC1Material();
}
void Canvas::add_willRenderCanvases(scripting::Delegate* handler)
{
    if (handler == nullptr)
        return;
    scripting::ObjectCastChecked(handler, WillRenderCanvases::ManagedClass(), nullptr);
    CanvasStatics* statics = CanvasStaticsOf();
    statics->willRenderCanvases = static_cast<WillRenderCanvases*>(
        scripting::DelegateCombine(statics->willRenderCanvases, handler, nullptr));
}
void Canvas::remove_willRenderCanvases(scripting::Delegate* handler)
{
    if (handler == nullptr)
        return;
    CanvasStatics* statics = CanvasStaticsOf();
    statics->willRenderCanvases =
        static_cast<WillRenderCanvases*>(scripting::DelegateRemove(statics->willRenderCanvases, handler));
}
void Canvas::SendWillRenderCanvases()
{
    if (WillRenderCanvases* handler = CanvasStaticsOf()->willRenderCanvases)
        handler->Invoke();
}
void Canvas::ForceUpdateCanvases()
{
    SendWillRenderCanvases();
}

float CanvasGroup::get_alpha()
{
    return g_GetAlpha(this);
}
void CanvasGroup::set_alpha(float value)
{
    g_SetAlpha(this, value);
}
bool CanvasGroup::get_interactable()
{
    return g_GetInteractable(this);
}
void CanvasGroup::set_interactable(bool value)
{
    g_SetInteractable(this, value);
}
bool CanvasGroup::get_blocksRaycasts()
{
    return g_GetBlocksRaycasts(this);
}
void CanvasGroup::set_blocksRaycasts(bool value)
{
    g_SetBlocksRaycasts(this, value);
}
bool CanvasGroup::get_ignoreParentGroups()
{
    return g_GetIgnoreParentGroups(this);
}

UIVertex UIVertex::get_simpleVert()
{
    UIVertex v{};
    v.normal = Vector3{0.0f, 0.0f, -1.0f};
    v.tangent = Vector4{1.0f, 0.0f, 0.0f, -1.0f};
    v.color = Color32{255, 255, 255, 255};
    return v;
}

void CanvasRenderer::SetColor(Color color)
{
    g_SetColor(this, &color);
}
Color CanvasRenderer::GetColor()
{
    Color value{};
    g_GetColor(this, &value);
    return value;
}
void CanvasRenderer::EnableRectClipping(Rect rect)
{
    g_EnableRectClipping(this, &rect);
}
void CanvasRenderer::DisableRectClipping()
{
    g_DisableRectClipping(this);
}
void CanvasRenderer::set_hasPopInstruction(bool value)
{
    g_SetHasPopInstruction(this, value);
}
std::int32_t CanvasRenderer::get_materialCount()
{
    return g_GetMaterialCount(this);
}
void CanvasRenderer::set_materialCount(std::int32_t value)
{
    g_SetMaterialCount(this, value);
}
void CanvasRenderer::set_popMaterialCount(std::int32_t value)
{
    g_SetPopMaterialCount(this, value);
}
std::int32_t CanvasRenderer::get_absoluteDepth()
{
    return g_GetAbsoluteDepth(this);
}
bool CanvasRenderer::get_hasMoved()
{
    return g_GetHasMoved(this);
}
bool CanvasRenderer::get_cull()
{
    return g_GetCull(this);
}
void CanvasRenderer::set_cull(bool value)
{
    g_SetCull(this, value);
}
void CanvasRenderer::SetMaterial(Material* material, std::int32_t index)
{
    g_SetMaterial(this, material, index);
}
void CanvasRenderer::SetPopMaterial(Material* material, std::int32_t index)
{
    g_SetPopMaterial(this, material, index);
}
Material* CanvasRenderer::GetMaterial(std::int32_t index)
{
    return g_GetMaterial(this, index);
}
void CanvasRenderer::SetTexture(Texture* texture)
{
    g_SetTexture(this, texture);
}
void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    g_SetAlphaTexture(this, texture);
}
void CanvasRenderer::SetMesh(Mesh* mesh)
{
    g_SetMesh(this, mesh);
}
void CanvasRenderer::Clear()
{
    g_Clear(this);
}
void CanvasRenderer::SplitUIVertexStreams(VertexList* verts, scripting::List<Vector3>* positions,
                                          scripting::List<Color32>* colors, scripting::List<Vector2>* uv0S,
                                          scripting::List<Vector2>* uv1S, scripting::List<Vector2>* uv2S,
                                          scripting::List<Vector2>* uv3S, scripting::List<Vector3>* normals,
                                          scripting::List<Vector4>* tangents)
{
    g_SplitUIVertexStreams(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
}
void CanvasRenderer::SplitIndicesStreams(VertexList* verts, scripting::List<std::int32_t>* indices)
{
    g_SplitIndicesStreams(verts, indices);
}
void CanvasRenderer::SplitUIVertexStreams(VertexList* verts, scripting::List<Vector3>* positions,
                                          scripting::List<Color32>* colors, scripting::List<Vector2>* uv0S,
                                          scripting::List<Vector2>* uv1S, scripting::List<Vector2>* uv2S,
                                          scripting::List<Vector2>* uv3S, scripting::List<Vector3>* normals,
                                          scripting::List<Vector4>* tangents,
                                          scripting::List<std::int32_t>* indices)
{
    g_SplitUIVertexStreams(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
    g_SplitIndicesStreams(verts, indices);
}
void CanvasRenderer::CreateUIVertexStream(VertexList* verts, scripting::List<Vector3>* positions,
                                          scripting::List<Color32>* colors, scripting::List<Vector2>* uv0S,
                                          scripting::List<Vector2>* uv1S, scripting::List<Vector2>* uv2S,
                                          scripting::List<Vector2>* uv3S, scripting::List<Vector3>* normals,
                                          scripting::List<Vector4>* tangents,
                                          scripting::List<std::int32_t>* indices)
{
    g_CreateUIVertexStream(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents, indices);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
{
    Vector2 out{};
    g_PixelAdjustPoint(&point, elementTransform, canvas, &out);
    return out;
}
Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    Rect out{};
    g_PixelAdjustRect(rectTransform, canvas, &out);
    return out;
}
bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam)
{
    return g_PointInRectangle(&screenPoint, rect, cam);
}
bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint,
                                                              Camera* cam, Vector3& worldPoint)
{
    // How far in front of the plane a ray without a camera starts.
    constexpr float kOverlayRayStart = 100.0f;
    worldPoint = Vector3{0.0f, 0.0f, 0.0f};
    if (!RazezAraruz::Object::op_Implicit(rect))
        return false;
    Ray ray{};
    if (RazezAraruz::Object::op_Implicit(cam))
        ray = cam->ScreenPointToRay(screenPoint, Camera::kMonoEye);
    else
        ray.Construct(Vector3{screenPoint.x, screenPoint.y, rect->get_position().z - kOverlayRayStart},
                      Vector3{0.0f, 0.0f, 1.0f});
    Plane plane{};
    plane.Construct(-rect->get_forward(), rect->get_position());
    float enter = 0.0f;
    if (!plane.Raycast(ray, enter))
        return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint,
                                                              Camera* cam, Vector2& localPoint)
{
    localPoint = Vector2{0.0f, 0.0f};
    Vector3 world{};
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world))
        return false;
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2{local.x, local.y};
    return true;
}

namespace
{
// The child's rect transform, or null when the child is a plain transform.
RectTransform* ChildRect(RectTransform* rect, std::int32_t index)
{
    return static_cast<RectTransform*>(
        scripting::ObjectIsInstance(rect->GetChild(index), RectTransform::ManagedClass()));
}
Vector2 Swapped(Vector2 v)
{
    return Vector2{v.y, v.x};
}
float& OnAxis(Vector2& v, std::int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    if (!RazezAraruz::Object::op_Implicit(rect))
        return;
    if (recursive)
        for (std::int32_t i = 0; i < rect->get_childCount(); ++i)
            FlipLayoutAxes(ChildRect(rect, i), false, true);
    rect->set_pivot(Swapped(rect->get_pivot()));
    rect->set_sizeDelta(Swapped(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(Swapped(rect->get_anchoredPosition()));
    rect->set_anchorMin(Swapped(rect->get_anchorMin()));
    rect->set_anchorMax(Swapped(rect->get_anchorMax()));
}

void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, std::int32_t axis, bool keepPositioning,
                                            bool recursive)
{
    if (!RazezAraruz::Object::op_Implicit(rect) || axis < 0 || axis > 1)
        return;
    if (recursive)
        for (std::int32_t i = 0; i < rect->get_childCount(); ++i)
            FlipLayoutOnAxis(ChildRect(rect, i), axis, false, true);
    Vector2 pivot = rect->get_pivot();
    OnAxis(pivot, axis) = 1.0f - OnAxis(pivot, axis);
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    OnAxis(position, axis) = -OnAxis(position, axis);
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    const float oldMin = OnAxis(anchorMin, axis);
    OnAxis(anchorMin, axis) = 1.0f - OnAxis(anchorMax, axis);
    OnAxis(anchorMax, axis) = 1.0f - oldMin;
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void UISystemProfilerApi::BeginSample(std::int32_t type)
{
    g_BeginSample(type);
}
void UISystemProfilerApi::EndSample(std::int32_t type)
{
    g_EndSample(type);
}
void UISystemProfilerApi::AddMarker(scripting::String* name, RazezAraruz::Object* obj)
{
    g_AddMarker(name, obj);
}
} // namespace RazezAraruz

using RazezAraruz::Canvas;
using RazezAraruz::CanvasGroup;
using RazezAraruz::CanvasRenderer;
using RazezAraruz::UISystemProfilerApi;
namespace RazezAraruz
{
bool FilterAcceptsRaycast(scripting::Object* filter, Vector2 screenPoint, Camera* eventCamera)
{
    const RaycastFilterVirtuals& ops = scripting::VirtualsOf<RaycastFilterVirtuals>(filter);
    return ops.AcceptsRaycast == nullptr || ops.AcceptsRaycast(filter, screenPoint, eventCamera);
}
} // namespace RazezAraruz

using RazezAraruz::UIVertex;

SCRIPTING_IMAGE(RazezAraruz::kUIModuleFileName)

SCRIPTING_INTERFACE(RazezAraruz::IRaycastFilter, "RazezAraruz", "IRaycastFilter",
                    RazezAraruz::kUIModuleFileName)
{
    builder.AbstractMethod<bool(RazezAraruz::Vector2, RazezAraruz::Camera*)>("AcceptsRaycast");
}

SCRIPTING_CLASS(CanvasGroup, "RazezAraruz", "CanvasGroup", RazezAraruz::kUIModuleFileName)
{
    builder.Implements<RazezAraruz::IRaycastFilter>();
    SCRIPTING_OVERRIDE(RazezAraruz::RaycastFilterVirtuals, AcceptsRaycast, AcceptsRaycast);
    SCRIPTING_METHOD(get_alpha);
    SCRIPTING_METHOD(set_alpha);
    SCRIPTING_METHOD(get_interactable);
    SCRIPTING_METHOD(set_interactable);
    SCRIPTING_METHOD(get_blocksRaycasts);
    SCRIPTING_METHOD(set_blocksRaycasts);
    SCRIPTING_METHOD(get_ignoreParentGroups);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::RenderMode, "RazezAraruz", "RenderMode", RazezAraruz::kUIModuleFileName) {}
SCRIPTING_VALUE_TYPE(RazezAraruz::AdditionalCanvasShaderChannels, "RazezAraruz",
                     "AdditionalCanvasShaderChannels", RazezAraruz::kUIModuleFileName)
{
}
SCRIPTING_CLASS(Canvas, "RazezAraruz", "Canvas", RazezAraruz::kUIModuleFileName)
{
    scripting::StaticField<&RazezAraruz::CanvasStatics::willRenderCanvases>(builder, "willRenderCanvases",
                                                                            scripting::kFieldPrivate);
    SCRIPTING_METHOD(get_renderMode);
    SCRIPTING_METHOD(set_renderMode);
    SCRIPTING_METHOD(get_isRootCanvas);
    SCRIPTING_METHOD(get_scaleFactor);
    SCRIPTING_METHOD(set_scaleFactor);
    SCRIPTING_METHOD(get_referencePixelsPerUnit);
    SCRIPTING_METHOD(set_referencePixelsPerUnit);
    SCRIPTING_METHOD(get_pixelPerfect);
    SCRIPTING_METHOD(get_renderOrder);
    SCRIPTING_METHOD(get_overrideSorting);
    SCRIPTING_METHOD(set_overrideSorting);
    SCRIPTING_METHOD(get_sortingOrder);
    SCRIPTING_METHOD(set_sortingOrder);
    SCRIPTING_METHOD(get_targetDisplay);
    SCRIPTING_METHOD(get_sortingLayerID);
    SCRIPTING_METHOD(set_sortingLayerID);
    SCRIPTING_METHOD(get_additionalShaderChannels);
    SCRIPTING_METHOD(set_additionalShaderChannels);
    SCRIPTING_METHOD(get_rootCanvas);
    SCRIPTING_METHOD(get_worldCamera);
    SCRIPTING_METHOD(GetDefaultCanvasMaterial);
    SCRIPTING_METHOD(GetETC1SupportedCanvasMaterial);
    SCRIPTING_METHOD(add_willRenderCanvases);
    SCRIPTING_METHOD(remove_willRenderCanvases);
    SCRIPTING_METHOD(SendWillRenderCanvases);
    SCRIPTING_METHOD(ForceUpdateCanvases);
}
SCRIPTING_NESTED_CLASS(Canvas::WillRenderCanvases, Canvas, "WillRenderCanvases")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
    SCRIPTING_METHOD(Invoke, scripting::kMethodPublic | scripting::kMethodVirtual);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::UIVertex, "RazezAraruz", "UIVertex", RazezAraruz::kUIModuleFileName)
{
    SCRIPTING_FIELD(position);
    SCRIPTING_FIELD(normal);
    SCRIPTING_FIELD(tangent);
    SCRIPTING_FIELD(color);
    SCRIPTING_FIELD(uv0);
    SCRIPTING_FIELD(uv1);
    SCRIPTING_FIELD(uv2);
    SCRIPTING_FIELD(uv3);
    SCRIPTING_METHOD(get_simpleVert);
}
SCRIPTING_CLASS(CanvasRenderer, "RazezAraruz", "CanvasRenderer", RazezAraruz::kUIModuleFileName)
{
    SCRIPTING_METHOD(SetColor);
    SCRIPTING_METHOD(GetColor);
    SCRIPTING_METHOD(EnableRectClipping);
    SCRIPTING_METHOD(DisableRectClipping);
    SCRIPTING_METHOD(set_hasPopInstruction);
    SCRIPTING_METHOD(get_materialCount);
    SCRIPTING_METHOD(set_materialCount);
    SCRIPTING_METHOD(set_popMaterialCount);
    SCRIPTING_METHOD(get_absoluteDepth);
    SCRIPTING_METHOD(get_hasMoved);
    SCRIPTING_METHOD(get_cull);
    SCRIPTING_METHOD(set_cull);
    SCRIPTING_METHOD(SetMaterial);
    SCRIPTING_METHOD(SetPopMaterial);
    SCRIPTING_METHOD(GetMaterial);
    SCRIPTING_METHOD(SetTexture);
    SCRIPTING_METHOD(SetAlphaTexture);
    SCRIPTING_METHOD(SetMesh);
    SCRIPTING_METHOD(Clear);
    SCRIPTING_OVERLOAD(SplitUIVertexStreams,
                       void(RazezAraruz::CanvasRenderer::VertexList*, scripting::List<RazezAraruz::Vector3>*,
                            scripting::List<RazezAraruz::Color32>*, scripting::List<RazezAraruz::Vector2>*,
                            scripting::List<RazezAraruz::Vector2>*, scripting::List<RazezAraruz::Vector2>*,
                            scripting::List<RazezAraruz::Vector2>*, scripting::List<RazezAraruz::Vector3>*,
                            scripting::List<RazezAraruz::Vector4>*, scripting::List<std::int32_t>*));
    SCRIPTING_METHOD(CreateUIVertexStream);
}
SCRIPTING_CLASS(RazezAraruz::RectTransformUtility, "RazezAraruz", "RectTransformUtility",
                RazezAraruz::kUIModuleFileName)
{
    SCRIPTING_METHOD(PixelAdjustPoint);
    SCRIPTING_METHOD(PixelAdjustRect);
    SCRIPTING_METHOD(RectangleContainsScreenPoint);
    SCRIPTING_METHOD(ScreenPointToWorldPointInRectangle);
    SCRIPTING_METHOD(ScreenPointToLocalPointInRectangle);
}
SCRIPTING_CLASS(UISystemProfilerApi, "RazezAraruz", "UISystemProfilerApi", RazezAraruz::kUIModuleFileName)
{
    SCRIPTING_METHOD(BeginSample);
    SCRIPTING_METHOD(EndSample);
    SCRIPTING_METHOD(AddMarker);
}
