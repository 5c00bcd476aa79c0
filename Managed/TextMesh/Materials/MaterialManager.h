#pragma once
// TMP_MaterialManager: the shared material instances texts derive from their assets' materials.
//
// - Stencil materials: one copy of a base material per stencil reference (comparison "equal"),
//   shared by every text under masks of that depth and counted; the release that brings the count
//   to 0 destroys the copy.
// - Fallback materials: the current material with a fallback font's atlas and atlas metrics, one per
//   (source material, atlas texture), counted, and destroyed only by a clean-up that runs before
//   rendering after a release asked for one; so a material released and taken again within a frame
//   survives. A record queued twice is destroyed once: a queued record whose key no longer maps to
//   it is skipped.
//
// - Masks: a text's stencil reference is one bit per active mask above it, up to the nearest
//   sorting-override canvas (or the outermost canvas), 255 at most; 0 on the object that carries that
//   canvas. Its material for rendering is the base after the graphic's material modifiers.
//
// TMP_Math: the package's float comparison (within 0.0001, both bounds strict) and its two "not set"
// extents.
//
// All state is the class's managed statics (collector roots). Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::UI
{
struct MaskableGraphic;
}

namespace TextMesh
{
struct TMP_MaskingMaterial : scripting::Object
{
    SCRIPTING_OBJECT(TMP_MaskingMaterial, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Materials/TMP_MaskingMaterial.members.inc"
};

struct TMP_FallbackMaterial : scripting::Object
{
    SCRIPTING_OBJECT(TMP_FallbackMaterial, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Materials/TMP_FallbackMaterial.members.inc"
};

// Hidden, never saved: the flags of every derived material.
inline constexpr std::int32_t kDerivedMaterialHideFlags = 61;
// Stencil comparisons: "equal" under a mask, "always" for reference 0.
inline constexpr float kStencilCompareEqual = 4.0f;
inline constexpr float kStencilCompareAlways = 8.0f;

// A static class: its managed statics hold the registries. Their first use subscribes the pre-render
// hooks to every camera's pre-render callback and to the canvases' will-render event.
struct TMP_MaterialManager : scripting::Object
{
    SCRIPTING_OBJECT(TMP_MaterialManager, scripting::Object)

    static RazezAraruz::Material* GetStencilMaterial(RazezAraruz::Material* baseMaterial,
                                                     std::int32_t stencilId);
    static void ReleaseStencilMaterial(RazezAraruz::Material* stencilMaterial);
    static RazezAraruz::Material* GetBaseMaterial(RazezAraruz::Material* stencilMaterial);
    static RazezAraruz::Material* SetStencil(RazezAraruz::Material* material, std::int32_t stencilId);
    static void AddMaskingMaterial(RazezAraruz::Material* baseMaterial,
                                   RazezAraruz::Material* stencilMaterial, std::int32_t stencilId);
    static void RemoveStencilMaterial(RazezAraruz::Material* stencilMaterial);
    static void ReleaseBaseMaterial(RazezAraruz::Material* baseMaterial);
    static void ClearMaterials();
    // The stencil reference of an interface object: 2^masks - 1, at most 255 (0 for null).
    static std::int32_t GetStencilId(RazezAraruz::GameObject* object);
    // The nearest sorting-override canvas on the transform or above it, else the outermost canvas;
    // null without a canvas.
    static RazezAraruz::Transform* FindRootSortOverrideCanvas(RazezAraruz::Transform* transform);
    // Null without a base material; the base itself without a graphic.
    static RazezAraruz::Material* GetMaterialForRendering(RazezAraruz::UI::MaskableGraphic* graphic,
                                                          RazezAraruz::Material* baseMaterial);
    // The registered stencil materials and the users of the one of a stencil material (0 when none).
    static std::int32_t MaskingMaterialCount();
    static std::int32_t StencilReferenceCount(RazezAraruz::Material* stencilMaterial);

    static RazezAraruz::Material* GetFallbackMaterial(RazezAraruz::Material* sourceMaterial,
                                                      RazezAraruz::Material* targetMaterial);
    static void AddFallbackMaterialReference(RazezAraruz::Material* fallbackMaterial);
    static void RemoveFallbackMaterialReference(RazezAraruz::Material* fallbackMaterial);
    static void ReleaseFallbackMaterial(RazezAraruz::Material* fallbackMaterial);
    static void CleanupFallbackMaterials();

    // Source's properties and keywords onto destination, keeping destination's atlas and atlas
    // metrics; nothing unless both have a gradient scale.
    static void CopyMaterialPresetProperties(RazezAraruz::Material* source,
                                             RazezAraruz::Material* destination);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Materials/TMP_MaterialManager.members.inc"
};

struct TMP_Math
{
    static constexpr RazezAraruz::Vector2 MAX_16BIT{32767.0f, 32767.0f};
    static constexpr RazezAraruz::Vector2 MIN_16BIT{-32767.0f, -32767.0f};

    static bool Approximately(float a, float b) { return b - 0.0001f < a && a < b + 0.0001f; }
};
} // namespace TextMesh
