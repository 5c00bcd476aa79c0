#pragma once
// The managed UI module, "RazezAraruz.UIModule.dll": CanvasGroup and CanvasRenderer, the scripting
// faces of the engine's canvas group and canvas renderer (Runtime/UI), and the UIVertex record the
// renderer's stream helpers fill. It keeps no state of its own: every property is one internal
// call (signatures in Runtime/Definitions/CanvasGroupCalls.h); a destroyed group raises
// NullReferenceException from the native side. UISystemProfilerApi's samples and markers are internal
// calls too (Runtime/Definitions/UISystemProfilerCalls.h), which the player answers without effect.
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedUIModule`).
//
// Threads: the main thread (script code).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
inline constexpr const char* kUIModuleFileName = "RazezAraruz.UIModule.dll";

struct CanvasGroup : Behaviour
{
    SCRIPTING_OBJECT(CanvasGroup, Behaviour)

    // Within 0..1: the setter clamps.
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    void set_interactable(bool value);
    bool get_blocksRaycasts();
    void set_blocksRaycasts(bool value);
    bool get_ignoreParentGroups();
};

// One vertex of interface geometry, in the layout the native stream helpers read and write.
struct UIVertex
{
    Vector3 position;
    Vector3 normal;
    Vector4 tangent;
    Color32 color;
    Vector2 uv0, uv1, uv2, uv3;

    // Position 0, normal (0, 0, -1), tangent (1, 0, 0, -1), white, coordinates 0.
    static UIVertex get_simpleVert();
};

struct CanvasRenderer : Component
{
    SCRIPTING_OBJECT(CanvasRenderer, Component)

    void SetColor(Color color);
    Color GetColor();
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    void set_hasPopInstruction(bool value);
    std::int32_t get_materialCount();
    void set_materialCount(std::int32_t value);
    void set_popMaterialCount(std::int32_t value);
    std::int32_t get_absoluteDepth();
    bool get_hasMoved();
    bool get_cull();
    void set_cull(bool value);
    void SetMaterial(Material* material, std::int32_t index);
    void SetPopMaterial(Material* material, std::int32_t index);
    Material* GetMaterial(std::int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    void Clear();

    using VertexList = scripting::List<UIVertex>;
    static void SplitUIVertexStreams(VertexList* verts, scripting::List<Vector3>* positions,
                                     scripting::List<Color32>* colors, scripting::List<Vector2>* uv0S,
                                     scripting::List<Vector2>* uv1S, scripting::List<Vector2>* uv2S,
                                     scripting::List<Vector2>* uv3S, scripting::List<Vector3>* normals,
                                     scripting::List<Vector4>* tangents,
                                     scripting::List<std::int32_t>* indices);
    // Raises IndexOutOfRangeException (and leaves verts as it was) for an index outside the streams.
    static void CreateUIVertexStream(VertexList* verts, scripting::List<Vector3>* positions,
                                     scripting::List<Color32>* colors, scripting::List<Vector2>* uv0S,
                                     scripting::List<Vector2>* uv1S, scripting::List<Vector2>* uv2S,
                                     scripting::List<Vector2>* uv3S, scripting::List<Vector3>* normals,
                                     scripting::List<Vector4>* tangents,
                                     scripting::List<std::int32_t>* indices);
};

struct UISystemProfilerApi : scripting::Object
{
    SCRIPTING_OBJECT(UISystemProfilerApi, scripting::Object)

    // type: a UISystemProfilerApi.SampleType (0 layout, 1 render).
    static void BeginSample(std::int32_t type);
    static void EndSample(std::int32_t type);
    static void AddMarker(scripting::String* name, RazezAraruz::Object* obj);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UIVertex)

// A vertex list's IndexOf and Contains: the float members as floats (NaN equal to NaN), the colour
// by its bytes.
template <>
struct scripting::collections::EqualityComparer<RazezAraruz::UIVertex>
{
    static bool Equals(const RazezAraruz::UIVertex& a, const RazezAraruz::UIVertex& b)
    {
        using V3 = EqualityComparer<RazezAraruz::Vector3>;
        using V2 = EqualityComparer<RazezAraruz::Vector2>;
        return V3::Equals(a.position, b.position) && V3::Equals(a.normal, b.normal) &&
               EqualityComparer<RazezAraruz::Vector4>::Equals(a.tangent, b.tangent) &&
               a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b &&
               a.color.a == b.color.a && V2::Equals(a.uv0, b.uv0) && V2::Equals(a.uv1, b.uv1) &&
               V2::Equals(a.uv2, b.uv2) && V2::Equals(a.uv3, b.uv3);
    }
    static std::int32_t Hash(const RazezAraruz::UIVertex& value)
    {
        return EqualityComparer<RazezAraruz::Vector3>::Hash(value.position);
    }
};
