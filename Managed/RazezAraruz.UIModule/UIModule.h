#pragma once
// The managed UI module, "RazezAraruz.UIModule.dll": Canvas, CanvasGroup and CanvasRenderer, the
// scripting faces of the engine's canvas, canvas group and canvas renderer (Runtime/UI), and the
// UIVertex record the renderer's stream helpers fill. Canvas.willRenderCanvases is the one piece of
// managed state: the engine calls SendWillRenderCanvases once a frame before the canvases update. It
// keeps no state of its own: every property is one internal call, a row of its class's member table
// (<Class>.members.inc beside this header); a destroyed group raises NullReferenceException from the
// native side. UISystemProfilerApi's samples and markers are internal calls too, which the player
// answers without effect.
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
#include "Managed/RazezAraruz.UIModule/UIModuleManagedNames.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UIModule/WillRenderCanvases.members.inc"
    };

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UIModule/Canvas.members.inc"
};

// Components that decide whether a raycast at a screen point may hit the interface under them
// (canvas groups, masks, images with an alpha test). Implementing classes fill the table.
struct IRaycastFilter : scripting::Object
{
    SCRIPTING_OBJECT(IRaycastFilter, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UIModule/IRaycastFilter.members.inc"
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

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UIModule/CanvasGroup.members.inc"
};

// One vertex of interface geometry, in the layout the native stream helpers read and write.
struct UIVertex
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UIModule/UIVertex.members.inc"
};
// UIVertex's statics (see its table).
struct UIVertexStatics
{
    Color32 defaultColor;
    Vector4 defaultTangent;
    UIVertex defaultVertex;
};
UIVertexStatics* UIVertexStaticsOf();

struct CanvasRenderer : Component
{
    SCRIPTING_OBJECT(CanvasRenderer, Component)

    using VertexList = scripting::List<UIVertex>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UIModule/CanvasRenderer.members.inc"
};

struct RectTransform;

// Pixel snapping and the point test of the canvas code.
struct RectTransformUtility : scripting::Object
{
    SCRIPTING_OBJECT(RectTransformUtility, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UIModule/RectTransformUtility.members.inc"
};

struct UISystemProfilerApi : scripting::Object
{
    SCRIPTING_OBJECT(UISystemProfilerApi, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UIModule/UISystemProfilerApi.members.inc"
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
