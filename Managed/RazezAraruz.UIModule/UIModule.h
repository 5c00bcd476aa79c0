#pragma once
// The managed UI module, "RazezAraruz.UIModule.dll": Canvas, CanvasGroup and CanvasRenderer, the
// scripting faces of the engine's canvas, canvas group and canvas renderer (Runtime/UI), and the
// UIVertex record the renderer's stream helpers fill. Canvas.willRenderCanvases is the one piece of
// managed state: the engine calls SendWillRenderCanvases once a frame before the canvases update. It keeps no
// state of its own: every property is one internal call (signatures in
// Runtime/Definitions/CanvasGroupCalls.h); a destroyed group raises NullReferenceException from the native
// side. UISystemProfilerApi's samples and markers are internal calls too
// (Runtime/Definitions/UISystemProfilerCalls.h), which the player answers without effect.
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
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz
{
inline constexpr const char* kUIModuleFileName = "RazezAraruz.UIModule.dll";

struct Camera;

enum class RenderMode : std::int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

enum class AdditionalCanvasShaderChannels : std::int32_t
{
    None = 0,
    TexCoord1 = 1,
    TexCoord2 = 2,
    TexCoord3 = 4,
    Normal = 8,
    Tangent = 16,
};

struct Canvas : Behaviour
{
    SCRIPTING_OBJECT(Canvas, Behaviour)

    // Canvas.WillRenderCanvases ().
    struct WillRenderCanvases : scripting::MulticastDelegate
    {
        SCRIPTING_OBJECT(WillRenderCanvases, scripting::MulticastDelegate)
        void Invoke();
    };

    RenderMode get_renderMode();
    void set_renderMode(RenderMode value);
    bool get_isRootCanvas();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    std::int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    std::int32_t get_sortingOrder();
    void set_sortingOrder(std::int32_t value);
    std::int32_t get_targetDisplay();
    std::int32_t get_sortingLayerID();
    void set_sortingLayerID(std::int32_t value);
    AdditionalCanvasShaderChannels get_additionalShaderChannels();
    void set_additionalShaderChannels(AdditionalCanvasShaderChannels value);
    Canvas* get_rootCanvas();
    Camera* get_worldCamera();
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();

    static void add_willRenderCanvases(scripting::Delegate* handler);
    static void remove_willRenderCanvases(scripting::Delegate* handler);
    // Called by the engine once a frame, before the canvases update.
    static void SendWillRenderCanvases();
    static void ForceUpdateCanvases();
};

// Components that decide whether a raycast at a screen point may hit the interface under them
// (canvas groups, masks, images with an alpha test). Implementing classes fill the table.
struct IRaycastFilter : scripting::Object
{
    SCRIPTING_OBJECT(IRaycastFilter, scripting::Object)
};
struct RaycastFilterVirtuals
{
    bool (*AcceptsRaycast)(scripting::Object*, Vector2, Camera*);
};
// The filter's answer; true for a class that does not fill the slot.
bool FilterAcceptsRaycast(scripting::Object* filter, Vector2 screenPoint, Camera* eventCamera);

struct CanvasGroup : Behaviour
{
    SCRIPTING_OBJECT(CanvasGroup, Behaviour)

    // A group lets raycasts through while it blocks them (the hit lands on its interface).
    bool AcceptsRaycast(Vector2, Camera*) { return get_blocksRaycasts(); }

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
    // The records into the eight streams, each made exactly as long as the record list.
    static void SplitUIVertexStreams(VertexList* verts, scripting::List<Vector3>* positions,
                                     scripting::List<Color32>* colors, scripting::List<Vector2>* uv0S,
                                     scripting::List<Vector2>* uv1S, scripting::List<Vector2>* uv2S,
                                     scripting::List<Vector2>* uv3S, scripting::List<Vector3>* normals,
                                     scripting::List<Vector4>* tangents);
    // The indices 0 .. n - 1 for the n records (consecutive triangles).
    static void SplitIndicesStreams(VertexList* verts, scripting::List<std::int32_t>* indices);
    // Both of the above.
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

struct RectTransform;

// Pixel snapping and the point test of the canvas code.
struct RectTransformUtility : scripting::Object
{
    SCRIPTING_OBJECT(RectTransformUtility, scripting::Object)

    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas);
    static Rect PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
    // False for a null or destroyed rect; with a camera the ray through the point decides.
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam);
    // The screen point on the rect's plane: the camera's ray through it (without a camera, a ray
    // along +z through the point, as overlay canvases are laid out in screen units). False, with
    // the point zero, for a null or destroyed rect or a ray that misses the plane.
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                   Vector3& worldPoint);
    // The same point in the rect's own space (x and y).
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                   Vector2& localPoint);
    // Swaps x and y of the pivot and size delta (and, unless keepPositioning, of the anchored
    // position and both anchors). Recursive first flips every child rect transform, which never
    // keeps positioning. Nothing for a null or destroyed rect.
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
    // Mirrors the rect on one axis (0 x, 1 y): the pivot becomes 1 - pivot and, unless
    // keepPositioning, the anchored position is negated and the anchors become 1 - max and 1 - min.
    // Recursive first mirrors every child rect transform (recursively, never keeping positioning).
    // Nothing for a null or destroyed rect or an axis other than 0 and 1.
    static void FlipLayoutOnAxis(RectTransform* rect, std::int32_t axis, bool keepPositioning,
                                 bool recursive);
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
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::RenderMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::AdditionalCanvasShaderChannels)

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
