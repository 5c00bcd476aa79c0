// RazezAraruz.CanvasGroup, RazezAraruz.CanvasRenderer and RazezAraruz.UISystemProfilerApi: one
// internal call per member (see UIModule.h).

#include "Managed/RazezAraruz.UIModule/UIModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Runtime/Definitions/CanvasGroupCalls.h"
#include "Runtime/Definitions/CanvasRendererCalls.h"
#include "Runtime/Definitions/UISystemProfilerCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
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
SCRIPTING_INTERNAL_CALL(g_BeginSample, icall::UISystemProfilerApi::BeginSample, void(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EndSample, icall::UISystemProfilerApi::EndSample, void(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_AddMarker, icall::UISystemProfilerApi::AddMarker,
                        void(scripting::String*, RazezAraruz::Object*));
} // namespace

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

using RazezAraruz::CanvasGroup;
using RazezAraruz::CanvasRenderer;
using RazezAraruz::UISystemProfilerApi;
using RazezAraruz::UIVertex;

SCRIPTING_IMAGE(RazezAraruz::kUIModuleFileName)

SCRIPTING_CLASS(CanvasGroup, "RazezAraruz", "CanvasGroup", RazezAraruz::kUIModuleFileName)
{
    SCRIPTING_METHOD(get_alpha);
    SCRIPTING_METHOD(set_alpha);
    SCRIPTING_METHOD(get_interactable);
    SCRIPTING_METHOD(set_interactable);
    SCRIPTING_METHOD(get_blocksRaycasts);
    SCRIPTING_METHOD(set_blocksRaycasts);
    SCRIPTING_METHOD(get_ignoreParentGroups);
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
    SCRIPTING_METHOD(SplitUIVertexStreams);
    SCRIPTING_METHOD(CreateUIVertexStream);
}
SCRIPTING_CLASS(UISystemProfilerApi, "RazezAraruz", "UISystemProfilerApi", RazezAraruz::kUIModuleFileName)
{
    SCRIPTING_METHOD(BeginSample);
    SCRIPTING_METHOD(EndSample);
    SCRIPTING_METHOD(AddMarker);
}
